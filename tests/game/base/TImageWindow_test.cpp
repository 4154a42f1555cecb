// Scene and layer windows: triggers read from ScenesHierarchy, the scene
// names, the skip, the animation list in the saved record, the scene drawn
// into its render target as on screen, and presses passing through layers.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "AniTestSupport.h"
#include "tests/common/RenderTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TAni.h"
#include "game/base/TImageWindow.h"
#include "game/base/TLayerWindow.h"
#include "game/items/TGameItem.h"

using VK50::TWindow;

namespace {

// The three registrations let MakeDialog descriptions in Lua build these window types.
class ImageWindowTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    mScript->RegisterWindowType("ImageWindow", &ImageWindow);
    mScript->RegisterWindowType("LayerWindow", &LayerWindow);
    mScript->RegisterWindowType("GameItem", &GameItem);
  }
  // The fields text is spliced into the Lua table as is. For example, Make("hall2", "renderScene =
  // true") runs MakeDialog { ImageWindow { name = 'hall2', renderScene = true } }. With empty
  // fields the trailing comma is still valid Lua.
  TImageWindow* Make(const char* name, const std::string& fields = "", TWindow* parent = nullptr) {
    mManager->RunLuaWithWindow(parent != nullptr ? parent : mStage,
                               ("MakeDialog { ImageWindow { name = '" + std::string(name) + "', " + fields + " } }").c_str());
    return TImageWindow::Cast(TWindow::FindChild(parent != nullptr ? parent : mStage, name, 1));
  }
};

// Every row whose first value is a string gives a trigger, and the bare string 'not a row' gives
// none. Only a fourth value of 1, '1' or ' 1 ' makes the trigger available; 2, true or a missing
// value leave it present but unavailable.
TEST_F(ImageWindowTest, TriggersComeFromTheScenesRowsFourthValue) {
  RunLua("ScenesHierarchy = { hall = { { 'door', 'x', 'y', 1 }, { 'stairs', 'x', 'y', '1' }, { 'cellar', 'x', 'y', 2 }, "
         "{ 'attic', 'x', 'y', true }, { 'garden' }, 'not a row', { 'door2', 'x', 'y', ' 1 ' } } }");
  TImageWindow* hall = Make("hall");
  struct Case {
    const char* trigger;
    bool present;
    bool available;
  };
  const Case cases[] = {
      {"door", true, true},     {"stairs", true, true},   {"cellar", true, false}, {"attic", true, false},
      {"garden", true, false},  {"door2", true, true},    {"missing", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hall->GetFlagMap().count(c.trigger) == 1, c.present) << c.trigger;
    EXPECT_EQ(hall->GetTriggerAvailability(c.trigger), c.available) << c.trigger;
  }

  // Set changes only triggers that are already in the map, while Add inserts a missing one.
  hall->SetTriggerAvailability("missing", true);
  EXPECT_EQ(hall->GetFlagMap().count("missing"), 0u);
  EXPECT_FALSE(hall->GetTriggerAvailability("missing"));
  hall->SetTriggerAvailability("door", false);
  EXPECT_FALSE(hall->GetTriggerAvailability("door"));
  hall->AddTriggerAvailability("missing", true);
  EXPECT_TRUE(hall->GetTriggerAvailability("missing"));

  // 'cellar' is a trigger inside hall's rows but has no key of its own in ScenesHierarchy, so its
  // window gets no triggers.
  EXPECT_TRUE(Make("cellar")->GetFlagMap().empty()) << "a scene without an entry";
  RunLua("ScenesHierarchy = nil");
  EXPECT_TRUE(Make("hall2", "renderScene = true")->GetFlagMap().empty());
  EXPECT_EQ(TImageWindow::Cast(TWindow::FindChild(mStage, "hall2", 1))->GetRenderTarget(), nullptr)
      << "renderScene is read only with the table";
}

// Only image windows are listed, and the names LockLayer and WindowLayer are left out. Each name
// is followed by one space, so two scenes give "A B ".
TEST_F(ImageWindowTest, SceneNamesListTheSceneChildrenInChildOrder) {
  auto* main = Add<TWindow>(mStage, "main");
  Add<TImageWindow>(main, "B");
  Add<TImageWindow>(main, "LockLayer");
  Add<TWindow>(main, "plain");
  Add<TImageWindow>(main, "A");
  Add<TImageWindow>(main, "WindowLayer");
  // The front of the child list comes first: the last added.
  EXPECT_STREQ(TImageWindow::GetSceneNames(main).Data(), "A B ");
  EXPECT_STREQ(TImageWindow::GetSceneNames(Add<TWindow>(mStage, "empty")).Data(), "");
  EXPECT_STREQ(TImageWindow::GetSceneNames(nullptr).Data(), "");
}

// Both the serializable and the non-serializable window are checked, and both must carry the
// started action through the record.
TEST_F(ImageWindowTest, TheAnimationListIsAlwaysInTheSavedRecord) {
  RunLua("Intro = { { time = 5 } }");
  for (bool serializable : {true, false}) {
    SCOPED_TRACE(serializable);
    TImageWindow* scene = Make(serializable ? "s1" : "s2");
    scene->SetSerializable(serializable);
    ASSERT_TRUE(TAniList::StartAction("Intro", scene->GetAniList()));
    VK50::TBuffer buffer;
    scene->Serialize(buffer);
    TImageWindow* copy = Make(serializable ? "c1" : "c2");
    copy->SetSerializable(serializable);
    // Serialize leaves the position at the end, so the buffer is rewound before reading. Reading
    // must then consume exactly every byte written.
    buffer.SetPosition(0);
    ASSERT_TRUE(copy->Deserialize(buffer));
    EXPECT_EQ(buffer.GetPosition(), buffer.GetSize());
    ASSERT_EQ(copy->GetAniList().GetAnis().size(), 1u);
    EXPECT_NE(dynamic_cast<TAction*>(copy->GetAniList().GetAnis()[0]), nullptr);

    // Unloading the children empties the list.
    copy->UnloadChildren();
    EXPECT_TRUE(copy->GetAniList().IsEmpty());
  }
}

// The cursor id goes from 0 to 1 on the move, and both handlers return true, meaning the scene
// takes the event.
TEST_F(ImageWindowTest, MovesAskForTheDefaultCursorAndReleasesAreTaken) {
  StartGame();
  TImageWindow* scene = Make("scene");
  EXPECT_EQ(mGame->GetCursorId(), 0);
  EXPECT_TRUE(scene->OnMouseMove({1, 1}));
  EXPECT_EQ(mGame->GetCursorId(), 1);
  EXPECT_TRUE(scene->OnMouseUp({1, 1}));
}

// A plain window that records the presses and moves it takes.
class TRecorder : public TWindow {
 public:
  // Returning true takes the event, so a count here proves the event reached this window and was
  // not swallowed by the layer.
  bool OnMouseDown(const VK50::TPoint&) override {
    ++presses;
    return true;
  }
  bool OnMouseMove(const VK50::TPoint&) override {
    ++moves;
    return true;
  }
  int presses = 0;
  int moves = 0;
};

// Hit testing finds the layer at (50,50), yet the two input events still reach the window behind
// it once each.
TEST_F(ImageWindowTest, PressesAndMovesPassThroughALayer) {
  auto* behind = Add<TRecorder>(mStage, "behind", 0, 0, 400, 400);
  mManager->RunLuaWithWindow(mStage, "MakeDialog { LayerWindow { name = 'layer', w = 400, h = 400 } }");
  TWindow* layer = TWindow::FindChild(mStage, "layer", 1);
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(mStage->ChildAtPoint({50, 50}), layer) << "the layer covers the window";
  for (int type : {1, 4}) {
    VK50::TInputEvent event;
    event.type = type;
    event.x = 50;
    event.y = 50;
    mManager->HandleInput(event);
  }
  EXPECT_EQ(behind->presses, 1);
  EXPECT_EQ(behind->moves, 1);
}

// Hit-shape debug drawing is what makes the item outlines appear, and it is switched off again
// before the windows are released.
class ImageWindowRenderTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("ImageWindow", &ImageWindow);
    mWindows->script->RegisterWindowType("GameItem", &GameItem);
    SetHitShapeDebug(true);
  }
  void TearDown() override {
    SetHitShapeDebug(false);
    mWindows.reset();
    RenderTest::TearDown();
  }
  std::unique_ptr<TestWindows> mWindows;
};

TEST_F(ImageWindowRenderTest, TheRenderTargetHoldsTheItemsAsDrawnOnScreen) {
  lua_State* state = mWindows->script->GetState();
  ASSERT_EQ(luaL_dostring(state, "ScenesHierarchy = {} MakeDialog { ImageWindow { name = 'scene', show = true, "
                                 "renderScene = true, x = 0, y = 0, w = 1024, h = 768 } }"),
            0);
  auto* scene = TImageWindow::Cast(TWindow::FindChild(mWindows->screen, "scene", -1));
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->GetRenderTarget(), nullptr);
  EXPECT_EQ(scene->GetRenderTarget()->GetWidth(), 1024);
  // Two items with outlines (at pixel centres, so that no edge lies on a
  // boundary between rows): one straight in the scene, one inside a plain
  // window at an offset; a third without an image is not drawn.
  ASSERT_EQ(luaL_dostring(state, "gShape = { { type = 2, { x = 5.5, y = 5.5 }, { x = 45.5, y = 5.5 }, { x = 45.5, y = 45.5 }, "
                                 "{ x = 5.5, y = 45.5 } } }"),
            0);
  // The shapes are read from the gShape global before any image is loaded, and lua_settop(state,
  // 0) then clears the stack that lua_getglobal filled.
  auto addItem = [&](TWindow* parent, const char* name, int x, int y, bool withImage) {
    auto* item = new TGameItem;
    item->SetName(name);
    item->SetPosition(x, y);
    item->SetSize(50, 50);
    item->SetFlag(VK50::kWindowVisible | VK50::kWindowEnabled, true);
    parent->AddChild(item, false);
    lua_getglobal(state, "gShape");
    VK50::TLuaTable shapes(state);
    item->ReadShapes(shapes);
    lua_settop(state, 0);
    if (withImage) {
      item->SetImageName("images/title.png");
      item->LoadImage();
    }
    return item;
  };
  // In scene coordinates, item a's outline spans 105.5 to 145.5 on both axes. b sits in the group
  // at 300+20 and 200+30, so its outline spans x 325.5 to 365.5 and y 235.5 to 275.5.
  ASSERT_TRUE(addItem(scene, "a", 100, 100, true)->HasTexture());
  auto* group = new TWindow;
  group->SetName("group");
  group->SetPosition(300, 200);
  group->SetSize(200, 200);
  group->SetFlag(VK50::kWindowVisible | VK50::kWindowEnabled, true);
  scene->AddChild(group, false);
  addItem(group, "b", 20, 30, true);
  auto* bare = addItem(scene, "bare", 600, 100, false);
  ASSERT_FALSE(bare->HasTexture());

  // The renderer must not be left mid-pass either after the frame or after Update draws into the
  // target.
  const auto screen = DrawFrame([&] { mWindows->screen->DrawTree(); });
  EXPECT_FALSE(mRenderer->IsDrawing());
  scene->Update();  // draws into the target outside the frame's pass
  EXPECT_FALSE(mRenderer->IsDrawing());
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // pitch is used as a count of pixels per row, as in y * pitch + x below.
  ASSERT_TRUE(scene->GetRenderTarget()->Lock(pixels, pitch, 1));
  // Exact: the outlines are drawn unblended and untextured, the same way in
  // both. The item without an image is on screen only.
  int green = 0;
  int differ = 0;
  // The region covers both outlines. Columns from 600 on hold the imageless item, which must show
  // no green in the target; every other pixel must match the screen exactly.
  for (int y = 90; y < 300; ++y) {
    for (int x = 90; x < 700; ++x) {
      const bool onScreen = screen.At(x, y) == 0xff00ff00u;
      const bool inTarget = pixels[y * pitch + x] == 0xff00ff00u;
      if (x >= 600) {
        differ += inTarget ? 1 : 0;
        continue;
      }
      green += onScreen ? 1 : 0;
      differ += onScreen != inTarget ? 1 : 0;
    }
  }
  scene->GetRenderTarget()->Unlock();
  // Each outline has four sides of 40 pixels, 160 in all, so the two give about 320 green pixels.
  EXPECT_GT(green, 300);  // two outlines of 4 x 40 pixels
  EXPECT_EQ(differ, 0);
}

}  // namespace
