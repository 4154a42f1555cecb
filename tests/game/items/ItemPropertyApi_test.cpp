// The item-property functions as scripts call them: one table over the
// functions (their lookups, argument conversions and neutral answers), the
// fit of "SetItemMaxSize", numbers no pixel holds (in the game's calls that
// place items and the tip too), the class test of
// "MorphItemTexture", and the geometry and angle in read-back pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ItemApiTestSupport.h"
#include "tests/common/RenderTestSupport.h"
#include "core/foundation/FormatString.h"
#include "core/render/TTexture.h"
#include "game/items/ItemPropertyFunctions.h"
#include "game/items/TGameInventory.h"

using VK50::TString;
using VK50::TWindow;

namespace {

std::string Number(double value) { return VK50::FormatString("%.9g", value).Data(); }

// "Probe" (name, field): a field of the window of that name on the screen,
// as text.
int Probe(lua_State* state) {
  TWindow* window = TWindow::FindChild(VK50::TWindowManager::Get()->GetScreen(), lua_tostring(state, 1), -1);
  const std::string field = lua_tostring(state, 2);
  TGameItem* item = TGameItem::Cast(window);
  TGameItemEx* spline = TGameItemEx::Cast(window);
  std::string text = "?";
  if (field == "origin" && item != nullptr) {
    text = Number(item->GetOriginOffset().x) + "," + Number(item->GetOriginOffset().y);
  } else if (field == "angle" && item != nullptr) {
    text = Number(item->GetAngle());
  } else if (field == "zoom") {
    text = item != nullptr ? Number(item->GetZoom()) : spline != nullptr ? Number(spline->GetZoom()) : "?";
  } else if (field == "zoomXY" && item != nullptr) {
    text = Number(item->GetZoomX()) + "," + Number(item->GetZoomY());
  } else if (field == "skew" && item != nullptr) {
    text = Number(item->GetSkewX()) + "," + Number(item->GetSkewY());
  } else if (field == "flips" && item != nullptr) {
    text = std::string(item->GetHFlip() ? "true" : "false") + "," + (item->GetVFlip() ? "true" : "false");
  } else if (field == "color" && TWindowRGBA::Cast(window) != nullptr) {
    const VK50::TColor& c = TWindowRGBA::Cast(window)->GetColor();
    text = Number(c.r) + "," + Number(c.g) + "," + Number(c.b) + "," + Number(c.a);
  } else if (field == "hudFactor" && item != nullptr) {
    text = Number(item->GetHudImageFactor());
  } else if (field == "counts" && item != nullptr) {
    text = std::to_string(item->GetCount()) + "/" + std::to_string(item->GetMaxCount());
  }
  lua_pushstring(state, text.c_str());
  return 1;
}

class ItemPropertyApiTest : public ItemApiTest {
 protected:
  void SetUp() override {
    ItemApiTest::SetUp();
    lua_register(Lua(), "Probe", &Probe);
  }

  // A built scene at (100, 50) with items, a plain window, a plain colour
  // window ("tint") and a counter pair ("jar" counted by "jars").
  void BuildLevel() {
    ItemApiTest::BuildLevel(
        "ImageWindow { name = 'scene', show = true, x = 100, y = 50, w = 400, h = 300,"
        "  GameItem { name = 'door', x = 10, y = 20, w = 30, h = 40 },"
        "  GameItem { name = 'odd', x = 0, y = 0, w = 11, h = 7 },"
        "  GameItemEx { name = 'wheel', x = 300, y = 100, w = 8, h = 8 } },"
        "GameItem { name = 'crate', x = 0, y = 0, w = 20, h = 10 },"
        "GameItem { name = 'jar', countableName = 'jars', count = 1, maxcount = 2, x = 0, y = 0, w = 4, h = 4 },"
        "GameItem { name = 'jars', count = 3, maxcount = 5, x = 0, y = 0, w = 4, h = 4 },"
        "Window { name = 'plain', x = 600, y = 10, w = 20, h = 30 },"
        "Progress { name = 'tint', x = 700, y = 0, w = 10, h = 10 }",
        3);
  }
};

TEST_F(ItemPropertyApiTest, EachFunctionWithItsLookupConversionsAndNeutralAnswers) {
  const auto point = [](const char* function, const char* name) {
    return std::string("local p = {x = 9, y = 9} ") + function + "('" + name + "', p) return p.x .. ',' .. p.y";
  };
  const std::string points[][2] = {
      {point("GetItemPosPoint", "door"), "10,20"},
      {point("GetItemPosPoint", "nothing"), "0,0"},
      {"SetItemPos('wheel', 10.9, 20.5) " + point("GetItemPosPoint", "wheel"), "10,20"},
      {point("GetItemCenterPoint", "odd"), "105.5,53.5"},
      {point("GetItemSizePoint", "door"), "30,40"},
      {point("GetItemSizePoint", "outside"), "0,0"},
      {"SetItemPos('door', 1, 2) " + point("GetItemOriginalPos", "door"), "10,20"},
      {point("GetItemOriginalPos", "plain"), "600,10"},
      {point("GetItemHintPos", "door"), "125,90"},
      {point("GetItemHintPos", "plain"), "610,25"},
  };
  const TLuaCase rows[] = {
      // Positions: game lookup; the axis is an integer (0.9 is 0, x).
      {"return GetItemPos('door', 0)", "10"},
      {"return GetItemPos('scene:door', 1.7)", "20"},
      {"return GetItemPos('door', 0.9)", "10"},
      {"return GetItemPos('plain', 1)", "10"},
      {"SetItemPos('wheel', 10.9, 20.5) return GetItemPos('wheel', 0)", "10"},
      {"return GetItemPos('outside', 0)", "0"},
      {"return GetItemPos('nothing', 1)", "0"},
      // Centres and sizes: the screen rectangle.
      {"return GetItemCenter('odd', 0)", "105.5"},
      {"return GetItemCenter('odd', 1)", "53.5"},
      {"SetItemPos('wheel', 10.9, 20.5) return GetItemCenter('wheel', 1)", "20"},
      {"return GetItemCenter('nothing', 0)", "0"},
      {"return GetItemSize('odd', 0)", "11"},
      {"return GetItemSize('plain', 1)", "30"},
      {"return GetItemSize('nothing', 0)", "0"},
      // Setters: floats truncated into the rectangle; a spline item keeps
      // its float position.
      {"SetItemPos('door', 5.9, -3.9) return GetItemPos('door', 0) .. ',' .. GetItemPos('door', 1)", "5,-3"},
      {"SetWindowPosition('plain', 1.5, 2) return GetItemPos('plain', 0) .. ',' .. GetItemPos('plain', 1)", "1,2"},
      {"SetItemPosDelta('door', 1.5, 2.5) return GetItemPos('door', 0) .. ',' .. GetItemPos('door', 1)", "11,22"},
      {"SetItemCenter('crate', 50, 60) return GetItemCenter('crate', 0) .. ',' .. GetItemCenter('crate', 1)", "50,60"},
      {"SetItemPos('door', 300, 300) SetItemShift('door', 0, 0) return GetItemPos('door', 0) .. ',' .. GetItemPos('door', 1)", "10,20"},
      {"SetItemShift('door', 1.9, -1.9) return GetItemPos('door', 0) .. ',' .. GetItemPos('door', 1)", "11,18"},
      {"SetItemShift('plain', 1, 1) return GetItemPos('plain', 0)", "600"},
      // Origins: game-window lookup, no prefix.
      {"SetItemOrigin('door', 3, 4) MoveItemOrigin('door', 1.5, 1) return Probe('door', 'origin')", "4.5,5"},
      {"SetItemOrigin('scene:door', 3, 4) return Probe('door', 'origin')", "0,0"},
      // Angles in degrees with the float pi; 3D items are another class.
      {"SetItemAngle('door', 90) return GetItemAngle('door')", "90"},
      {"SetItemAngle('door', 90) return Probe('door', 'angle')", "1.57079637"},
      {"SetItemAngle('wheel', 45) return GetItemAngle('wheel')", "45"},
      {"SetItemAngle('plain', 45) return GetItemAngle('plain')", "0"},
      // Scale, zoom, skew, flips, colour.
      {"SetItemScale('door', 0.5) return GetItemScale('door')", "0.5"},
      {"return GetItemScale('plain')", "0"},
      {"SetItemZoom('door', 2) return Probe('door', 'zoom')", "2"},
      {"SetItemZoom('wheel', 3) return Probe('wheel', 'zoom')", "3"},
      {"SetItemZoomXY('door', 1.5, 0.1) return Probe('door', 'zoomXY')", "1.5,0.100000001"},
      {"SetItemSkew('door', 90, -45) return Probe('door', 'skew')", "1.57079637,-0.785398185"},
      {"SetItemHFlip('door', 0) return Probe('door', 'flips')", "true,false"},
      {"SetItemHFlip('door', 1) SetItemVFlip('door', nil) return Probe('door', 'flips')", "true,false"},
      {"SetItemColor('tint', 0.5, 0.25, 1) SetItemAlpha('tint', 0.5) return Probe('tint', 'color')", "0.5,0.25,1,0.5"},
      {"SetItemColor('door', 0, 0, 0) return Probe('door', 'color')", "0,0,0,1"},
      {"SetItemHudFactor('door', 0.5) return Probe('door', 'hudFactor')", "0"},
      // Images: the folder and extension of the current path are kept.
      {"SetItemImagePath('door', 'images/a/door.png') SetItemImage('door', 'key') return GetItemImagePath('door')", "images/a/key.png"},
      {"SetItemImageFullPath('door', 'img/b.c/lid.jpg') return GetItemImageName('door')", "lid"},
      {"SetItemImagePath('door', 'img/lid') return GetItemHudImage('door') .. '|' .. GetItemHudImagePath('scene:door')", "img/lid|img/lid"},
      {"return GetItemImagePath('plain') .. '|' .. GetItemImageName('nothing') .. '|' .. GetItemAnimationImagePath('door')", "||"},
      {"return GetItemCurrentFrame('door')", "-1"},
      // Counts through the countable name (game-window lookup).
      {"return SetItemCount('jar', 4.9)", "true"},
      {"SetItemCount('jar', 4.9) return Probe('jars', 'counts') .. ' ' .. Probe('jar', 'counts')", "4/5 1/2"},
      {"SetItemMaxCount('jar', 7) return GetItemMaxCount('jar') .. ',' .. GetItemMaxCount('jars')", "7,7"},
      {"return GetItemCount('jar') .. ',' .. GetItemCount('jars')", "3,3"},
      {"return SetItemCount('plain', 1)", "false"},
      {"return SetItemMaxCount('nothing', 1)", "false"},
      {"return GetItemCount('nothing') .. ',' .. GetItemMaxCount('plain')", "0,0"},
      {"return GetItemCountableName('jar') .. '|' .. GetItemCountableName('plain')", "jars|"},
      {"SetItemUseCount('door', 2.7) return GetItemUseCount('door') .. ',' .. GetItemUseCount('plain')", "2,0"},
  };
  for (const auto& row : points) {
    SCOPED_TRACE(row[0]);
    BuildLevel();
    EXPECT_EQ(Eval(row[0]), row[1]);
  }
  CheckCases(rows, [this] { BuildLevel(); });
}

TEST_F(ItemPropertyApiTest, MaxSizeFitsTheBoxKeepingTheRatioAndCentresTheItem) {
  struct Case {
    int w, h, maxW, maxH;
    int expectedW, expectedH;
  };
  const Case cases[] = {
      {400, 200, 100, 100, 100, 50},  // wide
      {50, 200, 100, 100, 25, 100},   // tall
      {60, 40, 100, 100, 60, 40},     // small: kept
      {300, 50, 100, 100, 100, 16},   // only too wide: 50 * 100 / 300
      {200, 400, 150, 100, 50, 100},  // both, the box wider than the item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    BuildLevel();
    TGameItem* crate = Item("crate");
    crate->SetSize(c.w, c.h);
    RunLua(VK50::FormatString("SetItemMaxSize('crate', %d, %d, 301, 200, true)", c.maxW, c.maxH).Data());
    EXPECT_EQ(crate->GetWidth(), c.expectedW);
    EXPECT_EQ(crate->GetHeight(), c.expectedH);
    EXPECT_EQ(crate->GetRect().left, 301 - c.expectedW / 2);
    EXPECT_EQ(crate->GetRect().top, 200 - c.expectedH / 2);
    // Without a HUD picture useHud counts as false: the drawing size stays.
    EXPECT_EQ(crate->GetHudDrawW(), 0);
  }
}

// Numbers from scripts that no pixel (or colour byte) holds: NaN is refused
// with a log line naming the function and changes nothing; infinities and
// huge values are held at the ends of the 32-bit range.
TEST_F(ItemPropertyApiTest, NumbersNoPixelHoldsAreRefusedOrHeldInRange) {
  struct Case {
    const char* chunk;
    const char* expected;
    const char* refusedBy;  // the function named in the log line for NaN
  };
  const Case cases[] = {
      {"SetItemPos('door', 0/0, 5) return Pos('door')", "10,20", "SetItemPos"},
      {"SetItemPos('door', 1/0, -1e300) return Pos('door')", "2147483648,-2147483648", nullptr},
      {"SetItemPos('wheel', 1, 0/0) return Pos('wheel')", "300,100", "SetItemPos"},
      {"SetItemPos('wheel', 1/0, -1/0) return Pos('wheel')", "2147483648,-2147483648", nullptr},
      {"SetWindowPosition('plain', 0/0, 1) return Pos('plain')", "600,10", "SetItemPos"},
      {"SetWindowPosition('plain', 1e300, -1/0) return Pos('plain')", "2147483648,-2147483648", nullptr},
      {"SetItemPosDelta('door', 0/0, 1) return Pos('door')", "10,20", "SetItemPosDelta"},
      {"SetItemPosDelta('door', 1e30, -1e30) return Pos('door')", "2147483648,-2147483648", nullptr},
      {"SetItemCenter('crate', 1, 0/0) return Pos('crate')", "0,0", "SetItemCenter"},
      {"SetItemCenter('crate', -1/0, 1/0) return Pos('crate')", "-2147483648,2147483648", nullptr},
      {"SetItemShift('door', 0/0, 0) return Pos('door')", "10,20", "SetItemShift"},
      {"SetItemShift('door', 1/0, -1/0) return Pos('door')", "2147483648,-2147483648", nullptr},
      {"SetItemScale('door', 0/0) return Size('door')", "30,40", "SetItemScale"},
      {"SetItemColor('door', 0.5, 0/0, 0) return Probe('door', 'color')", "1,1,1,1", "SetItemColor"},
      {"SetItemAlpha('door', 0/0) return Probe('door', 'color')", "1,1,1,1", "SetItemAlpha"},
      {"SetItemAlpha('tint', 0/0) return Probe('tint', 'color')", "1,1,1,1", "SetItemAlpha"},
      {"SetItemScaleXY('door', 2, 0/0) return Size('door')", "30,40", "SetItemScaleXY"},
      {"SetItemScale('door', 1e30) return Size('door')", "2147483646,2147483646", nullptr},
      {"SetItemScaleXY('door', -1/0, 1/0) SetItemScale('door', 1) return Size('door')", "30,40", nullptr},
      {"SetItemMaxSize('crate', 4, 4, -2147483648, 2147483647, false) return Pos('crate')", "-2147483648,2147483648",
       nullptr},
      {"SetItemScale('crate', 1e9) SetItemMaxSize('crate', 1000000000, 2147483647, 0, 0, false) return Size('crate')",
       "1000000000,1000000000", nullptr},
  };
  RunLua("function Pos(n) return GetItemPos(n, 0) .. ',' .. GetItemPos(n, 1) end "
         "function Size(n) return GetItemSize(n, 0) .. ',' .. GetItemSize(n, 1) end");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunk);
    BuildLevel();
    mLog.Take();
    EXPECT_EQ(Eval(c.chunk), c.expected);
    const std::vector<std::string> lines = mLog.Take();
    const std::string refusal =
        c.refusedBy != nullptr ? std::string("ERROR: ") + c.refusedBy + ": refused a value that is not a number" : "";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal), c.refusedBy != nullptr ? 1 : 0);
  }
}

// The game's calls that place items and the tip from script numbers: NaN is
// refused with a log line; an item put far off by infinities still reaches
// its inventory slot, and a tip shifted without end still lands on screen.
TEST_F(ItemPropertyApiTest, TheGameCallsTakeNumbersNoPixelHolds) {
  mScript->RegisterWindowType("GameInventory", &GameInventory);
  BuildLevel();
  Build(mField, "GameInventory { name = 'GameInventory', x = 100, y = 600, w = 520, h = 100 }");
  auto* inventory = TGameInventory::Cast(Find("GameInventory"));
  ASSERT_NE(inventory, nullptr);
  struct Case {
    const char* chunk;
    const char* refusedBy;
  };
  const Case refused[] = {
      {"ThrowItemTo('door', 0/0, 1, 1)", "ThrowItemTo"},
      {"ThrowItemToEx('door', 1, 1, 1, 0, 0/0, 1)", "ThrowItemToEx"},
      {"BeginMoveCenterToEx('door', 1, 0/0, 1, false, false)", "BeginMoveCenterToEx"},
      {"ChangeCursorTipShift(0/0, 1)", "ChangeCursorTipShift"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.chunk);
    mLog.Take();
    RunLua(c.chunk);
    EXPECT_TRUE(RefusedNotANumber(c.refusedBy));
    EXPECT_FALSE(Item("door")->IsMoving());
    EXPECT_FALSE(Item("door")->IsMoving2());
  }

  for (const char* place : {"-1/0, 1/0", "1e30, -1e30"}) {
    SCOPED_TRACE(place);
    BuildLevel();
    TGameItem* door = Item("door");
    RunLua(std::string("SetItemPos('door', ") + place + ")");
    EXPECT_TRUE(LuaBool("PutItemToInventory('door')"));
    EXPECT_EQ(door->GetParent(), inventory);
    EXPECT_EQ(TGameItem::GetScreenCentre(door), inventory->GetSlotPoint(door, 2));
    inventory->Clear();
  }
  BuildLevel();
  RunLua("ThrowItemToEx('door', 1/0, -1/0, 0.1, 0, 1e30, -1e30) BeginMoveCenterToEx('crate', -1e30, 1/0, 0.1, false, false)");
  for (int i = 0; i < 20; ++i) {
    Item("door")->UpdateAnimations(0.02f);
    Item("crate")->UpdateAnimations(0.02f);
  }
  EXPECT_EQ(TGameItem::GetScreenCentre(Item("crate")).y, 2147483647);

  Build(mStage, "Text { name = 'Tip', x = 0, y = 0, w = 200, h = 20 }");
  for (const char* shift : {"1/0, 1/0", "-1e30, -1/0"}) {
    SCOPED_TRACE(shift);
    RunLua(std::string("ChangeCursorTipShift(") + shift + ")");
    mField->SetTip("tip", 1, 1, 1, 1);
    mField->SetTipPosition({300, 200});
    mField->DrawTip();
    const VK50::TRect tip = Find("Tip")->GetRect();
    EXPECT_GE(tip.left, -(1 << 20));
    EXPECT_LE(tip.left, 1 << 20);
    EXPECT_GE(tip.top, -(1 << 20));
    EXPECT_LE(tip.top, 1 << 20);
  }
}

// A class derived from the item, with its own class name.
class TDerivedItem : public TGameItem {
 public:
  VK50::TString GetClassName() const override { return "TDerivedItem"; }
};

TEST_F(ItemPropertyApiTest, MorphItemTextureBrightensOnlyTheItemClassItself) {
  BuildLevel();
  auto* derived = new TDerivedItem;
  derived->SetName("derived");
  Find("level")->AddChild(derived, false);
  RunLua("MorphItemTexture('door', 7, 0.5) MorphItemTexture('derived', 7, 0.5)");
  // The brighten effect holds one use of the animation task.
  EXPECT_EQ(Item("door")->GetAnimUseCount(), 1);
  EXPECT_EQ(derived->GetAnimUseCount(), 0);
}

// The geometry as the player sees it.
class ItemPropertyPixelTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::CreateTexture(40, 20, true, 0);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch, 2));
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) pixels[y * pitch + x] = 0xffffffffu;
    texture->Unlock();
    mImage = texture;
    mAssets->RegisterAsset("img/white", false, texture);
    mGame = new TGame;
    mGame->SetName("GameField");
    mGame->SetSize(1024, 768);
    mGame->SetFlag(VK50::kWindowVisible | VK50::kWindowEnabled, true);
    mWindows->screen->AddChild(mGame, false);
    mItem = new TGameItem;
    mItem->SetName("white");
    mItem->SetFlag(VK50::kWindowVisible | VK50::kWindowEnabled, true);
    mGame->AddChild(mItem, false);
    mItem->SetImagePath("img/white");
  }
  void TearDown() override {
    mWindows.reset();
    mImage.reset();
    RenderTest::TearDown();
  }
  d3d9test::Pixels Draw() {
    return DrawFrame([&] { mItem->DrawTree(); });
  }
  TItemRef White() { return LookUpItem(kGameLookup, "white"); }

  std::unique_ptr<TestWindows> mWindows;
  std::shared_ptr<VK50::TTexture> mImage;
  TGame* mGame = nullptr;
  TGameItem* mItem = nullptr;
};

TEST_F(ItemPropertyPixelTest, FittedCentredAndTurnedItemsCoverTheirPixels) {
  ASSERT_EQ(mItem->GetWidth(), 40);
  // 40x20 into 20x20 about (300, 200): 20x10 from (290, 195).
  ItemApi::SetItemMaxSize(White(), 20, 20, 300, 200, false);
  auto pixels = Draw();
  EXPECT_EQ(pixels.At(290, 195), 0xffffffffu);
  EXPECT_EQ(pixels.At(309, 204), 0xffffffffu);
  EXPECT_EQ(pixels.At(289, 200), 0xff000000u);
  EXPECT_EQ(pixels.At(310, 200), 0xff000000u);
  EXPECT_EQ(pixels.At(300, 194), 0xff000000u);
  EXPECT_EQ(pixels.At(300, 205), 0xff000000u);

  // Centred on an odd point: the halves are truncated.
  ItemApi::SetItemCenter(White(), 101, 51);
  pixels = Draw();
  EXPECT_EQ(pixels.At(91, 46), 0xffffffffu);
  EXPECT_EQ(pixels.At(90, 46), 0xff000000u);
  EXPECT_EQ(pixels.At(110, 55), 0xffffffffu);
  EXPECT_EQ(pixels.At(111, 55), 0xff000000u);

  // Turned by 90 degrees about its centre: the 20x10 bar stands upright.
  // Pixels at the turned edges blend, so the checks keep 2 pixels away.
  ItemApi::SetItemAngle(White(), 90);
  pixels = Draw();
  EXPECT_EQ(pixels.At(101, 51 - 7), 0xffffffffu);
  EXPECT_EQ(pixels.At(101, 51 + 7), 0xffffffffu);
  EXPECT_EQ(pixels.At(101 - 8, 51), 0xff000000u);
  EXPECT_EQ(pixels.At(101 + 8, 51), 0xff000000u);
}

// Placed past every pixel by script numbers, the item draws nothing on the
// screen; scaled past every pixel, it stays around its centre and covers the
// whole screen; back in place and size it draws its own 40x20 again.
TEST_F(ItemPropertyPixelTest, AnItemPutPastEveryPixelDrawsNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  ItemApi::SetItemPos(White(), inf, -inf);
  EXPECT_EQ(Draw().At(5, 5), 0xff000000u);
  ItemApi::SetItemPos(White(), -1e30f, 1e30f);
  EXPECT_EQ(Draw().At(5, 5), 0xff000000u);
  ItemApi::SetItemPos(White(), 0, 0);
  const VK50::TPoint centre = mItem->GetCenter();
  ItemApi::SetItemScale(White(), 1e30f);
  // Halves held at 2^30 - 1 around the item's centre.
  constexpr std::int32_t kHalf = 0x3fffffff;
  EXPECT_EQ(mItem->GetRect(), (VK50::TRect{centre.x - kHalf, centre.y - kHalf, centre.x + kHalf, centre.y + kHalf}));
  const d3d9test::Pixels covered = Draw();
  for (const auto& [x, y] : {std::pair{0, 0}, {1023, 0}, {0, 767}, {1023, 767}, {512, 384}})
    EXPECT_EQ(covered.At(x, y), 0xffffffffu) << x << "," << y;
  ItemApi::SetItemScale(White(), 1);
  ItemApi::SetItemPos(White(), 0, 0);
  const d3d9test::Pixels own = Draw();
  EXPECT_EQ(own.At(39, 19), 0xffffffffu);
  EXPECT_EQ(own.At(40, 5), 0xff000000u);
  EXPECT_EQ(own.At(5, 20), 0xff000000u);
}

}  // namespace
