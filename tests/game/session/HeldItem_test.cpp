// The held item's roads with the scripts' calls recorded in order: a use
// accepted or refused (with and without a use-table entry), the drop on
// overlapping triggers and the window layer, right clicks, the drop-target
// window road, the use tables, applying a used-up item, the flights on the
// fake clock, landing every flying item at once and the close-up hint.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AniTestSupport.h"
#include "core/gui/TWindowStyle.h"
#include "game/base/GameLuaText.h"
#include "game/base/TGameBase.h"
#include "game/base/TImageWindow.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/ui/TLockScreen.h"
#include "game/base/DebugLines.h"
#include "tools/debug/TDebugWindow.h"

using namespace VK50;

namespace {

class HeldItemTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    mScript->RegisterWindowType("GameItem", &GameItem);
    mScript->RegisterWindowType("GameInventory", &GameInventory);
    StartGame(true);
    // The controller's own initialisation binds its Lua functions.
    RunLua("gStyle = {}");
    lua_getglobal(Lua(), "gStyle");
    TLuaTable table(Lua());
    TWindowStyle style(&table);
    mGame->Init(style);
    mGame->SetFlag(kWindowVisible | kWindowEnabled, true);
    SetScreenInputLocked(false);
    mScene = Add<TWindow>(mGame, "scene", 0, 0, 1024, 600);
    RunLua(
        "gLog = {} "
        "local function add(t) gLog[#gLog + 1] = t end "
        "gAccept, gInTable = {}, {} "
        "function ItemUse(t, h) add('ItemUse(' .. t .. ',' .. h .. ')') return gAccept[t] end "
        "function Common_ItemInUseTable(n) add('InTable(' .. n .. ')') return gInTable[n] end "
        "function ItemWrongUse() add('ItemWrongUse') end "
        "function GoInventory(n) add('GoInventory(' .. n .. ')') end "
        "function PutItemToWindow(w, n) add('PutItemToWindow(' .. w .. ',' .. n .. ')') return gKeep end");
    mHeld = Trigger("held", 0, 0, 0);
    mHeld->SetOnEndDrag("gLog[#gLog + 1] = 'OnEndDrag'");
    mGame->SetCapturedItem(mHeld);
  }
  void TearDown() override {
    ClearActions();
    SetScreenInputLocked(false);
    AniTest::TearDown();
  }
  TGameItem* Trigger(const char* name, int x, int y, std::uint32_t state, TWindow* parent = nullptr) {
    TGameItem* item = Add<TGameItem>(parent != nullptr ? parent : mScene, name, x, y, 40, 40);
    item->SetState(state);
    item->SetCountableName(name);
    item->LoadImage();
    item->UpdateCenter();
    return item;
  }
  std::string Log() {
    RunLua("gText = table.concat(gLog, ' ') gLog = {}");
    lua_getglobal(Lua(), "gText");
    std::string text = lua_tostring(Lua(), -1);
    lua_pop(Lua(), 1);
    return text;
  }
  std::string LuaText(const std::string& expression) { return LuaTextOf(Lua(), expression); }

  TWindow* mScene = nullptr;
  TGameItem* mHeld = nullptr;
};

TEST_F(HeldItemTest, AUseAcceptedOrRefused) {
  TGameItem* door = Trigger("door", 100, 100, itAvailable | itTrigger);
  door->SetOnClick("gLog[#gLog + 1] = 'OnClick:' .. thisItem .. '/' .. capturedItem");
  RunLua("gAccept.door = true");
  // The use resets the lock screen's count of missed clicks.
  auto* lockScreen = Add<TLockScreen>(mScreen, "LockScreen");
  lockScreen->SetFlag(kWindowVisible, false);
  lockScreen->OnClick({1, 1});
  ASSERT_EQ(lockScreen->GetClickCount(), 1);
  EXPECT_TRUE(door->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "OnClick:door/held ItemUse(door,held)");
  EXPECT_EQ(lockScreen->GetClickCount(), 0);

  // Refused without a use-table entry: nothing more.
  RunLua("gAccept.door = false");
  EXPECT_TRUE(door->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "OnClick:door/held ItemUse(door,held) InTable(door)");
  // Refused with one: a wrong use.
  RunLua("gInTable.door = true");
  EXPECT_TRUE(door->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "OnClick:door/held ItemUse(door,held) InTable(door) ItemWrongUse");

  // The target's own use text replaces the script's ItemUse.
  TGameItem* lock = Trigger("lock", 200, 100, itAvailable | itTrigger);
  lock->SetOnClick("gLog[#gLog + 1] = 'OnClick'");
  lock->SetOnUse("gLog[#gLog + 1] = 'OnUse:' .. capturedItem");
  EXPECT_TRUE(lock->OnMouseDown({5, 5}));
  EXPECT_EQ(Log(), "OnClick OnUse:held");

  // A target on its way out, or nothing held: refused without a call.
  door->SetState(itAvailable | itTrigger | itGoEliminate);
  EXPECT_FALSE(mGame->TryUseCapturedItem(door));
  mGame->SetCapturedItem(nullptr);
  EXPECT_FALSE(mGame->TryUseCapturedItem(lock));
  EXPECT_FALSE(mGame->CallItemUse("lock"));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(LuaText("GetCapturedItem()"), "");
}

TEST_F(HeldItemTest, APressOnTheBareFieldCountsForTheLockScreenOnlyWithEmptyHands) {
  auto* lockScreen = Add<TLockScreen>(mScreen, "LockScreen");
  lockScreen->SetFlag(kWindowVisible, false);
  // Holding an item: the press gives it back and counts nothing.
  EXPECT_TRUE(mGame->OnMouseDown({300, 700}));
  EXPECT_EQ(Log(), "GoInventory(held)");
  EXPECT_EQ(lockScreen->GetClickCount(), 0);
  mGame->SetCapturedItem(nullptr);
  EXPECT_TRUE(mGame->OnMouseDown({300, 700}));
  EXPECT_EQ(lockScreen->GetClickCount(), 1);
}

TEST_F(HeldItemTest, DroppingOnOverlappingTriggers) {
  mHeld->SetPosition(100, 100);
  TGameItem* first = Trigger("first", 110, 110, itAvailable | itTrigger);
  TGameItem* second = Trigger("second", 120, 120, itAvailable | itTrigger);
  Trigger("far", 500, 500, itAvailable | itTrigger);
  Trigger("plain", 110, 110, itAvailable);
  for (TGameItem* item : {first, second}) item->SetOnClick("gLog[#gLog + 1] = 'OnClick:' .. thisItem");

  // Both in the table, neither accepts: one wrong use.
  RunLua("gInTable.first, gInTable.second = true, true");
  EXPECT_FALSE(mGame->CheckItemOverlap(nullptr));
  const std::string refused = Log();
  EXPECT_NE(refused.find("ItemUse(first,held)"), std::string::npos);
  EXPECT_NE(refused.find("ItemUse(second,held)"), std::string::npos);
  EXPECT_EQ(refused.find("far"), std::string::npos);
  EXPECT_EQ(refused.find("plain"), std::string::npos);
  EXPECT_EQ(refused.rfind("ItemWrongUse"), refused.find("ItemWrongUse"));
  EXPECT_EQ(refused.substr(refused.size() - 12), "ItemWrongUse");
  // The table is asked until one answers yes.
  EXPECT_EQ(refused.find("InTable(") , refused.rfind("InTable("));

  // The first visited that accepts wins and ends the visit.
  RunLua("gAccept.first, gAccept.second = true, true");
  EXPECT_TRUE(mGame->CheckItemOverlap(nullptr));
  const std::string accepted = Log();
  EXPECT_EQ(accepted.find("ItemUse"), accepted.rfind("ItemUse"));

  // The controller's press tries the drop first; with nothing taken, the item
  // goes back.
  RunLua("gAccept.first, gAccept.second = false, false gInTable.first, gInTable.second = false, false");
  first->SetState(0);
  second->SetState(0);
  EXPECT_TRUE(mGame->OnMouseDown({0, 0}));
  EXPECT_EQ(Log(), "GoInventory(held)");
}

TEST_F(HeldItemTest, APressOnADialogDropsTheHeldItemOrGivesItBack) {
  // A scene dialog with no background item of its own, over the field.
  mScript->RegisterWindowType("ImageWindow", &ImageWindow);
  mManager->RunLuaWithWindow(mGame, "MakeDialog { ImageWindow { name = 'room', x = 0, y = 0, w = 1024, h = 600 } }");
  auto* room = TImageWindow::Cast(TWindow::FindChild(mGame, "room", 1));
  ASSERT_NE(room, nullptr);
  RunLua("function Common_WindowClick(name) gLog[#gLog + 1] = 'click:' .. name end");
  mHeld->SetPosition(100, 100);
  Trigger("door", 110, 110, itAvailable | itTrigger);

  // Over a trigger that takes it: the press ends there, no click hooks.
  RunLua("gAccept.door = true");
  EXPECT_TRUE(room->OnMouseDown({120, 120}));
  EXPECT_EQ(Log(), "ItemUse(door,held)");

  // Over nothing that takes it: the item goes back, then the click runs.
  mHeld->SetPosition(700, 300);
  EXPECT_TRUE(room->OnMouseDown({720, 320}));
  EXPECT_EQ(Log(), "GoInventory(held) click:room");
}

TEST_F(HeldItemTest, TheWindowLayerEndsTheVisit) {
  mHeld->SetPosition(100, 100);
  // The visit starts at the back: an item behind the layer is tried first,
  // then the layer's own items; the layer ends the visit, so what lies in
  // front of it is never tried.
  Trigger("behind", 110, 110, itAvailable | itTrigger);
  TWindow* layer = Add<TWindow>(mScene, "WindowLayer", 0, 0, 1024, 600);
  Trigger("inside", 110, 110, itAvailable | itTrigger, layer);
  Trigger("beyond", 110, 110, itAvailable | itTrigger);
  RunLua("gAccept.beyond = true");
  EXPECT_FALSE(mGame->CheckItemOverlap(nullptr));
  EXPECT_EQ(Log(), "ItemUse(behind,held) InTable(behind) ItemUse(inside,held) InTable(inside)");
}

TEST_F(HeldItemTest, RightClicksAndReturningTheItem) {
  // Under "LockItemDrop" the click is handled and nothing happens.
  RunLua("LockItemDrop(true)");
  EXPECT_TRUE(mGame->OnMouseButton({0, 0}, 1));
  EXPECT_EQ(Log(), "");
  RunLua("LockItemDrop(false)");
  EXPECT_TRUE(mGame->OnMouseButton({0, 0}, 1));
  EXPECT_EQ(Log(), "GoInventory(held)");
  EXPECT_EQ(mGame->GetCapturedItem(), mHeld);
  EXPECT_FALSE(mGame->OnMouseButton({0, 0}, 0));

  // A name that would break out of the quotes reaches the script as it is.
  mHeld->SetName("it's\")os.exit()--");
  EXPECT_TRUE(mGame->OnMouseButton({0, 0}, 1));
  EXPECT_EQ(Log(), "GoInventory(it's\")os.exit()--)");
  mHeld->SetName("held");

  // A drag-only item is dropped where it stays.
  mHeld->SetState(itOnlyDrag);
  EXPECT_TRUE(mGame->OnMouseButton({0, 0}, 1));
  EXPECT_EQ(Log(), "OnEndDrag");
  EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
  EXPECT_FALSE(mGame->OnMouseButton({0, 0}, 1));

  // Under the click lock the click is consumed.
  mGame->SetCapturedItem(mHeld);
  mGame->LockMouseClick();
  EXPECT_TRUE(mGame->OnMouseButton({0, 0}, 1));
  EXPECT_EQ(Log(), "");
}

TEST_F(HeldItemTest, HandingTheItemToAWindow) {
  TWindow* box = Add<TWindow>(mScene, "box", 300, 300, 100, 100);
  mHeld->SetPosition(320, 330);
  RunLua("gKeep = true");
  EXPECT_TRUE(mGame->PutCapturedItemToWindow(mHeld, box));
  EXPECT_EQ(Log(), "PutItemToWindow(box,held) OnEndDrag");
  EXPECT_EQ(mHeld->GetParent(), box);
  EXPECT_EQ(mHeld->GetRect().left, 20);
  EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
  // Its own window already: refused.
  mGame->SetCapturedItem(mHeld);
  EXPECT_FALSE(mGame->PutCapturedItemToWindow(mHeld, box));
  EXPECT_EQ(Log(), "");
  // Refused by the script: the item goes back to the inventory.
  RunLua("gKeep = false");
  EXPECT_TRUE(mGame->PutCapturedItemToWindow(mHeld, mScene));
  EXPECT_TRUE(mHeld->HasState(itGoInventory) || mHeld->HasState(itUsable));
}

TEST_F(HeldItemTest, UseTablesAndAppliedActions) {
  RunLua("UseTable = { {'scene:door', 'key'}, {'scene:lock'}, {'scene:door'}, {}, 'junk' } "
         "DisabledUsesTable = { 'scene:lock' }");
  RunLua("LoadTables()");
  EXPECT_TRUE(GetActionAvailable("scene:door"));
  EXPECT_TRUE(HasAction("scene:lock"));
  EXPECT_FALSE(GetActionAvailable("scene:lock"));
  // Entries without a name give the empty one.
  EXPECT_TRUE(HasAction(""));

  // "SetActionApplied" turns the action of "Item" in its scene off; a name
  // not in the map is not added, and an item outside a scene does nothing.
  auto* room = Add<TImageWindow>(mGame, "room", 0, 0, 500, 500);
  Trigger("door", 0, 0, 0, room);
  SetActionAvailable("room:door", true);
  Trigger("lamp", 0, 0, 0, room);
  RunLua("Item = 'door' SetActionApplied() Item = 'lamp' SetActionApplied() Item = 'missing' SetActionApplied() "
         "Item = 'held' SetActionApplied()");
  EXPECT_TRUE(HasAction("room:door"));
  EXPECT_FALSE(GetActionAvailable("room:door"));
  EXPECT_FALSE(HasAction("room:lamp"));
  EXPECT_TRUE(GetActionAvailable("scene:door"));

  // Without both tables the map stays empty.
  RunLua("DisabledUsesTable = nil LoadTables()");
  EXPECT_FALSE(HasAction("scene:door"));
  RunLua("UseTable = 5 DisabledUsesTable = {} LoadTables()");
  EXPECT_FALSE(HasAction(""));
}

TEST_F(HeldItemTest, ApplyingAnItemWithTwoUses) {
  auto* inventory = Add<TGameInventory>(mGame, "GameInventory", 0, 668, 1024, 100);
  TGameItem* key = Trigger("key", 0, 0, itUsable);
  key->SetUseCount(2);
  key->SetOnEndDrag("gLog[#gLog + 1] = 'OnEndDrag:' .. thisItem");
  inventory->PutItem(key);
  mGame->SetCapturedItem(key);
  RunLua("DoApplyItem('key')");
  EXPECT_EQ(Log(), "OnEndDrag:key");
  EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
  EXPECT_EQ(key->GetUseCount(), 1);
  EXPECT_TRUE(key->HasState(itUsable));
  EXPECT_EQ(inventory->IndexOf(key), 0);
  ASSERT_NE(key->GetFade(), nullptr);
  RunLua("DoApplyItem('key') DoApplyItem('missing')");
  EXPECT_FALSE(key->HasState(itUsable));
  EXPECT_EQ(inventory->IndexOf(key), -1);
}

TEST_F(HeldItemTest, FlightsOnTheFakeClock) {
  TWindow* holder = Add<TWindow>(mScene, "holder", 100, 50, 400, 400);
  TGameItem* coin = Trigger("coin", 0, 0, 0, holder);
  RunLua("ThrowItemTo('coin', 300, 250, 1)");
  EXPECT_TRUE(coin->IsMoving());
  EXPECT_EQ(coin->GetMoveTarget(), (TPoint{200, 200}));
  EXPECT_EQ(mGame->GetInventoryFlyItem(), coin);
  for (int i = 0; i < 60; ++i) coin->UpdateAnimations(0.02f);
  EXPECT_FALSE(coin->IsMoving());
  EXPECT_EQ(coin->GetCenter(), (TPoint{200, 200}));
  // One full turn.
  EXPECT_NEAR(coin->GetAngle(), 2 * 3.1415927f, 1e-4);

  // The second flight keeps the size with w and h 0 and turns a quarter.
  TGameItem* ring = Trigger("ring", 0, 0, 0, holder);
  ring->SetAngle(0.5f);
  RunLua("ThrowItemToEx('ring', 120.7, 80.2, 0.5, 90, 0, 0)");
  // It flies on the second move channel.
  EXPECT_FALSE(ring->IsMoving());
  EXPECT_TRUE(ring->IsMoving2());
  EXPECT_EQ(ring->GetMove2Target(), (TPoint{120, 80}));
  for (int i = 0; i < 30; ++i) ring->UpdateAnimations(0.02f);
  EXPECT_FALSE(ring->IsMoving2());
  EXPECT_EQ(ring->GetCenter(), (TPoint{120, 80}));
  EXPECT_EQ(ring->GetWidth(), 40);
  EXPECT_NEAR(ring->GetAngle(), 0.5f + 3.1415927f / 2, 1e-4);
  RunLua("ThrowItemToEx('ring', 0, 0, 0.5, 0, 60, 0)");
  for (int i = 0; i < 30; ++i) ring->UpdateAnimations(0.02f);
  EXPECT_EQ(ring->GetWidth(), 60);
  EXPECT_EQ(ring->GetHeight(), 40);

  // "BeginMoveCenterToEx" moves the item's centre on the same channel.
  RunLua("BeginMoveCenterToEx('ring', 200.5, 100, 0.5, false, false)");
  EXPECT_TRUE(ring->IsMoving2());
  EXPECT_EQ(ring->GetMove2Target(), (TPoint{200, 100}));
}

TEST_F(HeldItemTest, IntoTheInventoryAndLandingEveryFlightAtOnce) {
  EXPECT_FALSE(LuaBool("ThrowItemToInventory('a')"));
  auto* inventory = Add<TGameInventory>(mGame, "GameInventory", 0, 668, 1024, 100);
  TGameItem* a = Trigger("a", 10, 10, itAvailable);
  TGameItem* b = Trigger("b", 300, 10, itAvailable);
  EXPECT_TRUE(LuaBool("ThrowItemToInventory('scene:a')"));
  EXPECT_TRUE(a->IsMoving());
  EXPECT_EQ(inventory->IndexOf(a), 0);
  // Sent again, it keeps its one slot.
  EXPECT_TRUE(LuaBool("ThrowItemToInventory('a')"));
  EXPECT_EQ(inventory->GetCount(), 1);
  b->ApplyState(itGoInventory, 1);
  ASSERT_EQ(mGame->GetMovingToInventory().size(), 1u);
  EXPECT_TRUE(b->IsMoving());
  RunLua("ProcessMovingToInventoryItems()");
  EXPECT_TRUE(mGame->GetMovingToInventory().empty());
  EXPECT_FALSE(b->IsMoving());
  for (int i = 0; i < 100 && a->IsMoving(); ++i) a->UpdateAnimations(0.02f);
  for (TGameItem* item : {a, b}) {
    EXPECT_EQ(item->GetParent(), inventory);
    EXPECT_EQ(TGameItem::GetScreenCentre(item), inventory->GetSlotPoint(item, 2));
  }
  // Put at once.
  TGameItem* c = Trigger("c", 500, 10, itAvailable);
  EXPECT_TRUE(LuaBool("PutItemToInventory('c')"));
  EXPECT_FALSE(c->IsMoving());
  EXPECT_EQ(c->GetParent(), inventory);
  EXPECT_EQ(inventory->IndexOf(c), 2);
  EXPECT_FALSE(LuaBool("PutItemToInventory('nothing')"));
}

TEST_F(HeldItemTest, TheCloseUpHintOverAScene) {
  // Two triggers that open close-ups; only the second close-up has an item
  // worth a hint.
  TGameItem* near = Trigger("it_near", 0, 0, itAvailable | itTrigger);
  near->SetOnLocate("Show_Enlarge('enlarge_empty')");
  TGameItem* far = Trigger("it_far", 100, 0, itAvailable | itTrigger);
  far->SetOnLocate("Show_Enlarge(\"enlarge_full\")");
  TWindow* empty = Add<TWindow>(mGame, "enlarge_empty", 0, 0, 100, 100);
  TWindow* full = Add<TWindow>(mGame, "enlarge_full", 0, 0, 100, 100);
  Trigger("gone_removed", 0, 0, itAvailable, empty);
  Trigger("coin", 0, 0, itAvailable, full);
  Trigger("it_missing_enlarge", 0, 0, itAvailable | itTrigger)->SetOnClick("Show_Enlarge('nowhere')");
  TDebugWindow overlay;
  SetDebugLineSink(&TDebugWindow::AddLine);
  RunLua("ActiveGameScene = 'scene'");
  EXPECT_EQ(LuaText("GetEnlargeToHint()"), "it_far");
  EXPECT_STREQ(overlay.GetLine(TDebugWindow::kLineCount - 1).Data(), "Enlarge item: 'coin'. Trigger: 'it_far'");
  EXPECT_STREQ(overlay.GetLine(TDebugWindow::kLineCount - 2).Data(), "");
  RunLua("ActiveGameScene = 'none'");
  EXPECT_EQ(LuaText("GetEnlargeToHint()"), "");
}

}  // namespace
