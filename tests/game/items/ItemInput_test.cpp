// The player's hand on an item: the click orders in a main scene and in a
// hidden-object scene as the scripts see them, the screen-input lock, the
// hit test, the held item's use, drags (plain, copy, radial), the tip and
// the cursor kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemTestSupport.h"
#include "game/fx/THintAnimation.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;

namespace {

class ItemInputTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    StartField();
    mScene = Add<TWindow>(mGame, "scene", 100, 100, 600, 400);
    RunLua(
        "gLog = {} "
        "local function add(t) gLog[#gLog + 1] = t end "
        "GameInfo = { gameItemPreClick = function() add('pre') end, "
        "             gameItemPostClick = function() add('post:' .. tostring(gState)) end } "
        "function ItemFound(n) add('ItemFound(' .. n .. ')') end "
        "function ISpy_ItemLocate(n) add('ISpy_ItemLocate(' .. n .. ')') end");
  }
  TGameItem* Clickable(TWindow* parent, const char* name, std::uint32_t state) {
    TGameItem* item = Add<TGameItem>(parent, name, 10, 10, 40, 40);
    item->SetState(state);
    item->SetOnClick("gLog[#gLog + 1] = 'OnClick:' .. thisItem");
    item->SetOnLocate("gLog[#gLog + 1] = 'OnLocate:' .. clickItem");
    return item;
  }
  std::string Log() {
    RunLua("gText = table.concat(gLog, ' ')");
    lua_getglobal(Lua(), "gText");
    std::string text = lua_tostring(Lua(), -1);
    lua_pop(Lua(), 1);
    return text;
  }
  TWindow* mScene = nullptr;
};

TEST_F(ItemInputTest, TheClickOrderInAMainScene) {
  TGameItem* key = Clickable(mScene, "key", itAvailable);
  THintAnimation* hint = mGame->GetHintAnimation(0);
  ASSERT_NE(hint, nullptr);
  hint->Start(0, 0, 50, 50);
  EXPECT_TRUE(key->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "pre OnClick:key OnLocate:key post:nil ItemFound(key)");
  EXPECT_FALSE(hint->IsActive()) << "a found item hides the hint";

  // Inactive: only the two click hooks.
  RunLua("gLog = {}");
  TGameItem* idle = Clickable(mScene, "idle", itAvailable | itInactive);
  EXPECT_TRUE(idle->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "pre post:nil");

  // Not available, on its way to the inventory, or outside: nothing.
  RunLua("gLog = {}");
  EXPECT_FALSE(Clickable(mScene, "gone", 0)->OnMouseDown({5, 5}));
  EXPECT_FALSE(Clickable(mScene, "flying", itAvailable | itGoInventory)->OnMouseDown({5, 5}));
  EXPECT_FALSE(key->OnMouseDown({45, 5}));
  EXPECT_EQ(Log(), "");
}

TEST_F(ItemInputTest, TheClickOrderInAHiddenObjectScene) {
  TISpyWindow* ispy = Add<TISpyWindow>(mGame, "ispy", 0, 0, 600, 400);
  TWindow* backArea = Add<TWindow>(ispy, "sceneBackArea");
  TGameItem* cup = Clickable(ispy, "cup", itAvailable);
  // The scene's list holds the cup; the vase comes later.
  ispy->InitHud();
  TGameItem* vase = Clickable(ispy, "vase", itAvailable);
  RunLua("gState = 0");
  cup->SetOnLocate("gLog[#gLog + 1] = 'OnLocate:' .. clickItem; gState = 'located'");
  // The post-click hook sees the item already found.
  RunLua("GameInfo.gameItemPostClick = function() gLog[#gLog + 1] = 'post:' .. tostring(gFound) end");
  cup->SetOnClick("gLog[#gLog + 1] = 'OnClick:' .. thisItem");
  EXPECT_TRUE(cup->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "pre OnClick:cup OnLocate:cup ISpy_ItemLocate(cup) post:nil");
  EXPECT_TRUE(cup->HasState(itIspyEliminate));
  EXPECT_TRUE(cup->IsHudFlightActive());
  // The back area is hidden until the found item has vanished.
  EXPECT_EQ(backArea->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(ispy->GetPendingEliminations(), 1);

  // Not on the scene's list: refused, nothing runs.
  RunLua("gLog = {}");
  EXPECT_FALSE(vase->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "");
}

TEST_F(ItemInputTest, PressesUnderTheScreenLockAndWithAHeldItem) {
  TGameItem* key = Clickable(mScene, "key", itAvailable);
  SetScreenInputLocked(true);
  EXPECT_TRUE(key->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "");
  SetScreenInputLocked(false);

  TGameItem* held = Add<TGameItem>(mGame, "held");
  mGame->SetCapturedItem(held);
  mGame->LockItemDrop(true);
  EXPECT_TRUE(key->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "");
  mGame->LockItemDrop(false);

  // A trigger with a click text tries the held item; a failed use in the
  // table is a wrong use.
  RunLua("function ItemUse(t, h) gLog[#gLog + 1] = 'ItemUse(' .. t .. ',' .. h .. ')' return false end "
         "function Common_ItemInUseTable(n) return true end "
         "function ItemWrongUse() gLog[#gLog + 1] = 'ItemWrongUse' end "
         "function GoInventory(n) gLog[#gLog + 1] = 'GoInventory(' .. n .. ')' end");
  TGameItem* door = Clickable(mScene, "door", itAvailable | itTrigger);
  EXPECT_TRUE(door->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "OnClick:door ItemUse(door,held) ItemWrongUse");
  EXPECT_TRUE(LuaBool("capturedItem == 'held'"));

  // A return zone gives the item back when nothing below it takes it.
  RunLua("gLog = {}");
  TGameItem* zone = Add<TGameItem>(mScene, "zone", 0, 0, 50, 50);
  zone->SetState(itReturnZone);
  EXPECT_TRUE(zone->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "GoInventory(held)");
  // The held item itself, and a plain item, do not take the press.
  EXPECT_FALSE(held->UseHeldItemOn({0, 0}));
  EXPECT_FALSE(Add<TGameItem>(mScene, "plain")->UseHeldItemOn({0, 0}));
}

TEST_F(ItemInputTest, HitTestByRectangleAndByShapes) {
  RunLua("MakeDialog { Window { name = 'shaped_p', w = 400, h = 300, GameItem { name = 'shaped', w = 40, h = 40, "
         "state = 0x800000 + 1, morphPhase = 0, shapes = { { type = 0, radius = 5, center = { x = 10, y = 10 } } } } } }");
  TGameItem* shaped = TGameItem::Cast(TWindow::FindChild(mScreen, "shaped", -1));
  ASSERT_NE(shaped, nullptr);
  EXPECT_TRUE(shaped->HitTest(TPoint{10, 12}));
  EXPECT_FALSE(shaped->HitTest(TPoint{30, 30}));  // inside the rectangle, outside the shapes
  TGameItem* plain = Add<TGameItem>(mScene, "plain", 0, 0, 40, 40);
  plain->SetState(itPixelMap);  // no texture: the rectangle decides
  EXPECT_TRUE(plain->HitTest(TPoint{39, 39}));
  EXPECT_FALSE(plain->HitTest(TPoint{40, 0}));
  EXPECT_FALSE(plain->HitTest(TPoint{-1, 0}));
}

TEST_F(ItemInputTest, DraggingKeepsTheGrabOrFollowsTheCentre) {
  // An only-drag item keeps its offset to the pointer.
  TGameItem* piece = Add<TGameItem>(mScene, "piece", 10, 20, 40, 40);
  piece->SetState(itOnlyDrag | itAvailable);
  RunLua("gDrags = 0");
  EXPECT_TRUE(piece->OnMouseDown({5, 6}));
  EXPECT_EQ(mGame->GetCapturedItem(), piece);
  EXPECT_EQ(piece->GetParent(), mScene);  // an only-drag item stays in its parent
  piece->OnMouseMove({15, 16});
  EXPECT_EQ(piece->GetRect().left, 20);
  EXPECT_EQ(piece->GetRect().top, 30);
  EXPECT_TRUE(piece->OnMouseUp({15, 16}));
  EXPECT_EQ(mGame->GetCapturedItem(), nullptr);

  // Another item is lifted to the game field and its centre follows.
  TGameItem* ring = Add<TGameItem>(mScene, "ring", 10, 20, 40, 40);
  ring->SetState(itAvailable);
  EXPECT_TRUE(ring->StartDrag({0, 0}));
  EXPECT_EQ(ring->GetParent(), mGame);
  EXPECT_EQ(ring->GetDragAnchor(), (TPoint{130, 140}));
}

TEST_F(ItemInputTest, ADragCopyIsMadeFromTheDragImage) {
  TGameItem* bag = Add<TGameItem>(mScene, "bag", 10, 20, 40, 40);
  bag->SetState(itOnlyDrag | itAvailable);
  bag->SetDragImage("images/bag' ..os.exit()..'.png");
  EXPECT_FALSE(bag->StartDrag({1, 1}));
  TGameItem* copy = mGame->GetCapturedItem();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, bag);
  EXPECT_STREQ(copy->GetName().Data(), "images/bag' ..os.exit()..'.png");
  EXPECT_TRUE(copy->HasState(itTemporal | itUsable));
  // Lifted to the game field at the item's screen place.
  EXPECT_EQ(copy->GetParent(), mGame);
  EXPECT_EQ(copy->GetScreenRect().left, bag->GetScreenRect().left);
}

TEST_F(ItemInputTest, RadialDragTurnsAndLeavesThePerpendicularCase) {
  TGameItem* wheel = Add<TGameItem>(mScene, "wheel", 0, 0, 100, 100);
  wheel->SetState(itRadial | itOnlyDrag | itAvailable);
  // Grab right of the centre (50, 50), then move down-right: an eighth turn.
  EXPECT_TRUE(wheel->StartDrag({90, 50}));
  wheel->DragMove({90, 90});
  EXPECT_EQ(wheel->GetRect().left, 0);
  EXPECT_NEAR(wheel->GetAngle(), 3.1415927f / 4, 1e-3);
  // Exactly perpendicular to the grab (|cos| <= 0.01): the angle stays.
  wheel->DragMove({50, 90});
  EXPECT_NEAR(wheel->GetAngle(), 3.1415927f / 4, 1e-3);
  // Slightly off: it turns.
  wheel->DragMove({49, 90});
  EXPECT_GT(wheel->GetAngle(), 1.5f);
}

TEST_F(ItemInputTest, TheTipFromALabelOrFromASceneSwitch) {
  TGameItem* door = Add<TGameItem>(mScene, "door", 0, 0, 50, 50);
  door->SetState(itAvailable | itTrigger);
  door->SetTip("tip_door");
  EXPECT_TRUE(door->UpdateTip());
  EXPECT_STREQ(mGame->GetTipText().Data(), "tip_door");

  door->SetTip("");
  door->SetOnLocate("Switch_SceneTo('hall')");
  EXPECT_FALSE(door->UpdateTip());
  EXPECT_STREQ(mGame->GetTipText().Data(), "tip_door");  // left as it was
  door->SetOnLocate("Switch_SceneTo('ISpy_hall')");
  EXPECT_FALSE(door->UpdateTip());
  EXPECT_STREQ(mGame->GetTipText().Data(), "");
  mGame->SetTip("x", 0, 0, 0, 0);
  door->SetOnLocate("x = 1");
  EXPECT_FALSE(door->UpdateTip());
  EXPECT_STREQ(mGame->GetTipText().Data(), "");
  mGame->SetTip("x", 0, 0, 0, 0);
  door->SetState(itAvailable);
  EXPECT_FALSE(door->UpdateTip());
  EXPECT_STREQ(mGame->GetTipText().Data(), "");
}

TEST_F(ItemInputTest, CursorKindsOverItems) {
  struct Case {
    const char* what;
    std::uint32_t state;
    const char* onClick;
    int cursor;
    bool handled;
  } cases[] = {
      {"go area", itAvailable | itTrigger | itGoArea, "x = 1", 2, true},
      {"active trigger", itAvailable | itTrigger, "x = 1", 8, true},
      {"trigger without click", itAvailable | itTrigger, "", 1, true},
      {"collectable", itAvailable, "", 9, true},
      {"not available", 0, "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGameItem* item = Add<TGameItem>(mScene, c.what, 0, 0, 50, 50);
    item->SetState(c.state);
    item->SetOnClick(c.onClick);
    mGame->SetCursorId(0);
    EXPECT_EQ(item->OnMouseMove({5, 5}), c.handled);
    EXPECT_EQ(mGame->GetCursorId(), c.cursor);
  }
  // A collectable item in a hidden-object scene gets the default cursor.
  TISpyWindow* ispy = Add<TISpyWindow>(mGame, "ispy", 0, 0, 600, 400);
  TGameItem* cup = Add<TGameItem>(ispy, "cup", 0, 0, 50, 50);
  cup->SetState(itAvailable);
  EXPECT_FALSE(cup->OnMouseMove({5, 5}));
  EXPECT_EQ(mGame->GetCursorId(), 1);
  // A click lock forces the default cursor.
  mGame->LockMouseClick();
  TGameItem* coin = Add<TGameItem>(mScene, "coin", 0, 0, 50, 50);
  coin->SetState(itAvailable);
  coin->SetOnSetCursor("gCursor = true");
  coin->OnMouseMove({5, 5});
  EXPECT_FALSE(LuaBool("gCursor == true"));
}

TEST_F(ItemInputTest, EnterAndLeaveHooksAndTheReleaseText) {
  TGameItem* lamp = Add<TGameItem>(mScene, "lamp", 0, 0, 50, 50);
  lamp->SetState(itAvailable);
  RunLua("gEnter = 0; gLeave = 0");
  RunLua("MakeDialog { Window { name = 'lp', w = 100, h = 100, GameItem { name = 'lamp2', w = 50, h = 50, "
         "state = 1, morphPhase = 0, OnMouseEnter = 'gEnter = gEnter + 1', OnMouseLeave = 'gLeave = gLeave + 1', "
         "OnMouseUp = 'gUp = thisItem', OnMouseMove = function(p) gMove = p.x end } } }");
  TGameItem* hooked = TGameItem::Cast(TWindow::FindChild(mScreen, "lamp2", -1));
  ASSERT_NE(hooked, nullptr);
  EXPECT_TRUE(hooked->OnMouseMove({7, 8}));
  EXPECT_TRUE(hooked->OnMouseMove({9, 8}));
  EXPECT_TRUE(LuaBool("gEnter == 1 and gMove == 9"));
  EXPECT_FALSE(hooked->OnMouseMove({70, 8}));  // outside: the leave
  EXPECT_TRUE(LuaBool("gLeave == 1"));
  EXPECT_FALSE(hooked->OnMouseLeave());
  EXPECT_TRUE(hooked->OnMouseUp({1, 1}));
  EXPECT_TRUE(LuaBool("gUp == 'lamp2'"));
}

}  // namespace
