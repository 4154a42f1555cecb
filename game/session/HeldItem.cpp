// The controller's side of the held item: its use on items and windows, its
// return, the drop on overlapping items, the use tables, the flights into
// the inventory and the close-up hint.
#include "core/script/LuaScriptAccess.h"
#include "game/base/TGameBase.h"

#include <algorithm>
#include <initializer_list>
#include <list>

#include <lua.hpp>

#include "core/foundation/FormatString.h"
#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaUtils.h"
#include "core/script/TScript.h"
#include "game/base/GameLuaText.h"
#include "game/items/GameSpiders.h"
#include "game/base/DebugLines.h"
#include "game/base/DeveloperFlags.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/ItemSetters.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using VK50::TString;
using VK50::TWindow;

namespace {

// Seconds DoApplyItem takes to fade an applied item to transparent.
constexpr float kApplyFadeSeconds = 0.5f;

// Calls the script's global function with the texts through a protected
// call (errors go to the script's "_ALERT"); true when its first result is
// neither nil nor false. A missing function or a failed call answers false.
bool CallGlobal(VK50::TScript* script, const char* name, std::initializer_list<TString> args) {
  if (script == nullptr || script->GetState() == nullptr) return false;
  lua_State* state = script->GetState();
  // The top is saved so that the final lua_settop drops whatever is left above it: the handler,
  // the function, its result or an error.
  const int top = lua_gettop(state);
  VK50::LuaRawGetGlobal(state, "_ALERT");
  // The handler's absolute index is taken before the function and arguments are pushed above it.
  // An index of 0 makes lua_pcall run without a handler when _ALERT is not a function.
  const int handler = lua_isfunction(state, -1) ? lua_gettop(state) : 0;
  VK50::LuaRawGetGlobal(state, name);
  bool answer = false;
  if (lua_isfunction(state, -1)) {
    for (const TString& arg : args) lua_pushlstring(state, arg.Data(), static_cast<std::size_t>(arg.ByteLength()));
    // One result is requested, so after success it sits at -1. A failed call leaves its error
    // there, and the answer stays false.
    if (lua_pcall(state, static_cast<int>(args.size()), 1, handler) == 0) answer = lua_toboolean(state, -1) != 0;
  }
  lua_settop(state, top);
  return answer;
}

// The nearest ancestor that is a scene: an image window or a hidden-object
// scene.
TWindow* SceneOf(TWindow* window) {
  // The walk starts at the parent, so a scene window is never its own answer; null when no
  // ancestor qualifies.
  for (TWindow* at = window->GetParent(); at != nullptr; at = at->GetParent()) {
    if (TImageWindow::Cast(at) != nullptr || TISpyWindow::Cast(at) != nullptr) return at;
  }
  return nullptr;
}

// The strings of a global array (entries 1..#t; entries of another kind as
// ""), or false when the global is not a table.
bool ReadStringArray(lua_State* state, const char* name, std::vector<TString>& out, bool firstOfEntry) {
  VK50::LuaRawGetGlobal(state, name);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return false;
  }
  const int count = static_cast<int>(lua_objlen(state, -1));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(state, -1, i);
    // With firstOfEntry, each entry's first element is read instead. A non-table entry pushes nil,
    // so the stack always holds two values to pop.
    if (firstOfEntry) {
      if (lua_istable(state, -1)) {
        lua_rawgeti(state, -1, 1);
      } else {
        lua_pushnil(state);
      }
    }
    // Numbers become text through lua_tostring, so 5 reads as "5". Any other type adds an empty
    // text, which keeps out aligned with the table's indices.
    out.push_back(lua_type(state, -1) == LUA_TSTRING || lua_type(state, -1) == LUA_TNUMBER
                      ? TString(lua_tostring(state, -1))
                      : TString());
    lua_pop(state, firstOfEntry ? 2 : 1);
  }
  // Pops the table itself.
  lua_pop(state, 1);
  return true;
}

}  // namespace



// --- TGame: the held item ---

void TGame::ForgetItem(const TGameItem* item) {
  // Drops every pointer the controller keeps to the item; std::erase removes all of its
  // occurrences from the moving list, which ProcessMovingToInventoryItems checks before landing
  // each item.
  if (mCapturedItem == item) mCapturedItem = nullptr;
  if (mInventoryFlyItem == item) mInventoryFlyItem = nullptr;
  std::erase(mMovingToInventory, item);
}

TString TGame::GetCapturedItemName() const {
  return mCapturedItem != nullptr ? mCapturedItem->GetName() : TString();
}

void TGame::EndDrag() {
  if (mCapturedItem != nullptr) mCapturedItem->CancelDrag();
}

// ItemWrongUse's result is ignored.
void TGame::CallItemWrongUse() { CallGlobal(mGameScript, "ItemWrongUse", {}); }

bool TGame::CallItemUse(const TString& target) {
  if (mCapturedItem == nullptr) return false;
  // Only reached while an item is held. Lock-screen clicks are reset, then the script gets the
  // target's name first and the held item's name second.
  ResetLockScreenClicks();
  return CallGlobal(mGameScript, "ItemUse", {target, mCapturedItem->GetName()});
}

bool TGame::TryUseCapturedItem(TWindow* target) {
  if (mCapturedItem == nullptr || target == nullptr) return false;
  TGameItem* item = TGameItem::Cast(target);
  // An item marked itGoEliminate refuses the held item before the inventory effect flag is
  // touched.
  if (item != nullptr && item->HasState(itGoEliminate)) return false;
  mInventoryFxActive = false;
  // The target's own use handler comes first; when RunOnUse reports it handled the use, the global
  // ItemUse is not called.
  if (item != nullptr && item->RunOnUse()) return true;
  return CallItemUse(target->GetName());
}

void TGame::ReturnCapturedItem() {
  // Nothing happens while item drop is disabled.
  if (mCapturedItem == nullptr || !mItemDropEnabled) return;
  // A drag-only item just ends its drag rather than going back to the inventory through the
  // script.
  if (mCapturedItem->HasState(itOnlyDrag)) {
    mCapturedItem->CancelDrag();
    return;
  }
  // The script sends the item back; its name travels quoted.
  if (mGameScript != nullptr) {
    VK50::DoLuaString(mGameScript,
                      VK50::FormatString("GoInventory(\"%s\")", EscapeLuaString(mCapturedItem->GetName())).Data());
  }
}

bool TGame::PutCapturedItemToWindow(TGameItem* item, TWindow* window) {
  // Gives false with no side effects for a missing item or window, or when the item's parent is
  // already that window.
  if (item == nullptr || window == nullptr || item->GetParent() == window) return false;
  ResetLockScreenClicks();
  // The script's PutItemToWindow decides. In edit mode the item is reparented even when the script
  // refuses; outside edit mode a refusal applies itGoInventory to it instead.
  if (CallGlobal(mGameScript, "PutItemToWindow", {window->GetName(), item->GetName()}) || IsEditMode()) {
    item->ReparentKeepPosition(window);
  } else {
    item->ApplyState(itGoInventory, 1);
  }
  // The held item's drag ends in both cases, and the answer is true whether or not the item moved.
  if (mCapturedItem != nullptr) mCapturedItem->CancelDrag();
  return true;
}

bool TGame::CheckItemOverlap(TWindow* root) {
  if (mCapturedItem == nullptr) return false;
  // The spider gets the held item's screen rectangle and the item itself. The walk runs below
  // root, or below the game when root is null.
  CheckOverlapItemSpider spider(mCapturedItem->GetScreenRect(), this, mCapturedItem);
  (root != nullptr ? root : this)->VisitChildren(spider, true);
  if (spider.GetFound() != nullptr) return true;
  // With no overlap found, the wrong-use reaction plays only when the spider reports the item in
  // the use table.
  if (spider.IsInUseTable()) CallItemWrongUse();
  return false;
}

bool TGame::OnMouseButton(const VK50::TPoint&, int button) {
  // Only button 1 is handled. An active click lock swallows the click. Otherwise a held item is
  // returned and the click is consumed; with nothing held, the click passes on.
  if (button != 1) return false;
  if (mClickLockCount > 0) return true;
  if (mCapturedItem == nullptr) return false;
  ReturnCapturedItem();
  return true;
}

// --- use tables ---

void TGame::LoadTables() {
  // The action map is cleared first, so a missing script or a missing table leaves it empty.
  ClearActions();
  if (mGameScript == nullptr || mGameScript->GetState() == nullptr) return;
  lua_State* state = mGameScript->GetState();
  std::vector<TString> disabled;
  std::vector<TString> uses;
  // Without both tables the map stays empty.
  if (!ReadStringArray(state, "DisabledUsesTable", disabled, false) ||
      !ReadStringArray(state, "UseTable", uses, true)) {
    return;
  }
  // Each use becomes an action that is available unless it also appears in DisabledUsesTable. For
  // example, uses {"a","b"} with disabled {"b"} gives "a" available and "b" not.
  for (const TString& use : uses) {
    bool available = true;
    for (const TString& off : disabled) {
      if (off == use) available = false;
    }
    ::SetActionAvailable(use, available);
  }
}

void TGame::SetActionApplied() {
  if (mGameScript == nullptr) return;
  // Reads the script's global Item and finds that window anywhere below the game. The key is the
  // scene's name, a colon and the item's name, such as "Kitchen:knife"; only a key already in the
  // map is marked unavailable.
  const TString name = mGameScript->GetGlobalString("Item");
  if (!name.HasText()) return;
  TWindow* item = TWindow::FindChild(this, name, -1);
  TWindow* scene = item != nullptr ? SceneOf(item) : nullptr;
  if (scene == nullptr) return;
  const TString action = scene->GetName() + ":" + name;
  if (HasAction(action)) ::SetActionAvailable(action, false);
}

void TGame::DoApplyItem(TString name) {
  TGameItem* item = TGameItem::Cast(TWindow::FindChild(this, name, -1));
  if (item == nullptr) return;
  // The item's drag ends, the controller lets go of it, its action is marked applied and it fades
  // over kApplyFadeSeconds. Each call takes one use: at 2 uses it stays usable with 1 left; at 1
  // it reaches 0, loses itUsable and leaves the inventory, if there is one.
  item->RunOnEndDrag();
  item->SetMouseTracking(false);
  mCapturedItem = nullptr;
  SetActionApplied();
  item->FadeTo(0.0f, kApplyFadeSeconds);
  item->SetUseCount(item->GetUseCount() - 1);
  if (item->GetUseCount() > 0) return;
  item->ApplyState(itUsable, 0);
  if (TGameInventory* inventory = TGameInventory::Get()) inventory->RemoveItem(item);
}

// --- flights ---

void TGame::ThrowItemTo(TString name, float x, float y, float time) {
  // The item is looked up from the root window rather than the game. x and y are made relative to
  // the parent's corner, so x 500 with parent left 100 moves to 400. It shrinks to its HUD size
  // and spins over the same time, then becomes the flying item for the inventory effect.
  TWindow* root = GetRootWindow();
  TGameItem* item = root != nullptr ? TGameItem::Cast(TWindow::FindChild(root, name, -1)) : nullptr;
  // Values that AreScriptNumbers rejects stop the throw before any movement starts.
  if (item == nullptr || !AreScriptNumbers("ThrowItemTo", {x, y})) return;
  const TWindow* parent = item->GetParent();
  const int left = parent != nullptr ? parent->GetRect().left : 0;
  const int top = parent != nullptr ? parent->GetRect().top : 0;
  item->StartMoveTo(
      {VK50::TruncateToInt32(x - static_cast<float>(left)), VK50::TruncateToInt32(y - static_cast<float>(top))}, time,
      true);
  item->StartSizeMorph(item->GetHudW(), item->GetHudH(), time);
  item->StartSpinTurn(time);
  mInventoryFlyItem = item;
  UpdateInventoryFx();
}

void TGame::ThrowItemToEx(TString name, float x, float y, float time, float angle, float w, float h) {
  TWindow* root = GetRootWindow();
  TGameItem* item = root != nullptr ? TGameItem::Cast(TWindow::FindChild(root, name, -1)) : nullptr;
  if (item == nullptr || !AreScriptNumbers("ThrowItemToEx", {x, y, w, h})) return;
  // Unlike ThrowItemTo, the target is passed on without subtracting the parent's corner.
  item->StartMoveToEx({VK50::TruncateToInt32(x), VK50::TruncateToInt32(y)}, time, true, false);
  const int width = VK50::TruncateToInt32(w);
  const int height = VK50::TruncateToInt32(h);
  // A zero width or height keeps the current one, and both zero skips the morph. For example, w 0
  // with h 50 morphs to the current width by 50.
  if (width != 0 || height != 0) {
    item->StartSizeMorph(width != 0 ? width : item->GetWidth(), height != 0 ? height : item->GetHeight(), time);
  }
  // The angle arrives in degrees and becomes radians, so 90 turns into about 1.571.
  item->StartSpin(item->GetAngle(), angle * VK50::kPi / 180.0f, time);
  mInventoryFlyItem = item;
  UpdateInventoryFx();
}

bool TGame::ThrowItemToInventory(TString name) {
  // Found through FindWindowInGame, not from the root; the item's image is loaded before it is
  // handed to the inventory.
  TGameItem* item = TGameItem::Cast(FindWindowInGame(this, name));
  if (item == nullptr) return false;
  item->LoadImage();
  TGameInventory* inventory = TGameInventory::Cast(TWindow::FindChild(this, "GameInventory", -1));
  // Without a GameInventory window below the game nothing flies. Otherwise the item becomes the
  // flying item before AddItem, and AddItem's result is returned.
  if (inventory == nullptr) return false;
  mInventoryFlyItem = item;
  UpdateInventoryFx();
  return inventory->AddItem(item, false);
}

bool TGame::PutItemToInventory(TString name) {
  TGameItem* item = TGameItem::Cast(FindWindowInGame(this, name));
  if (item == nullptr) return false;
  item->LoadImage();
  TGameInventory* inventory = TGameInventory::Cast(TWindow::FindChild(this, "GameInventory", -1));
  // PutItem places the item without making it the flying item or updating the inventory effect.
  return inventory != nullptr && inventory->PutItem(item);
}

void TGame::ProcessMovingToInventoryItems() {
  if (mMovingToInventory.empty()) return;
  // The busy flag stays set for the whole landing pass.
  mMovingToInventoryBusy = true;
  // The landing may change the list (a landed item leaves it); the copy is
  // walked while deleted items are forgotten from the list itself.
  const std::vector<TGameItem*> moving = mMovingToInventory;
  for (TGameItem* item : moving) {
    // An item forgotten during an earlier landing was erased by ForgetItem and is skipped, so it
    // is never touched.
    if (std::find(mMovingToInventory.begin(), mMovingToInventory.end(), item) == mMovingToInventory.end()) continue;
    item->FinishInventoryFlight(0.0f);
  }
  // Every item has either landed or been forgotten, so the list ends empty.
  mMovingToInventory.clear();
  mMovingToInventoryBusy = false;
}

void TGame::ExecuteItemOnLocate(TString scene, TString name) {
  TWindow* sceneWindow = TWindow::FindChild(this, scene, -1);
  if (sceneWindow == nullptr) return;
  // The item is searched only below the named scene; a missing scene or a missing item does
  // nothing.
  if (TGameItem* item = TGameItem::Cast(TWindow::FindChild(sceneWindow, name, -1))) item->RunOnLocate();
}

// --- close-up hint ---

TString TGame::GetEnlargeToHint() {
  // Cleared on every call, so the list is empty after each early return.
  mEnlargeList.clear();
  if (mGameScript == nullptr) return TString();
  const TString activeName = mGameScript->GetGlobalString("ActiveGameScene");
  TWindow* active = activeName.HasText() ? TWindow::FindChild(this, activeName, -1) : nullptr;
  if (active == nullptr) return TString();
  std::list<TNamePair> pairs;
  GetEnlargesSpider enlarges(pairs);
  // Collects trigger and enlarge name pairs below the scene that the script's ActiveGameScene
  // names.
  active->VisitChildren(enlarges, false);
  for (const TNamePair& pair : pairs) {
    // Only consecutive repeats are dropped; the same pair separated by another pair stays twice.
    if (mEnlargeList.empty() || !(mEnlargeList.back().first == pair.first && mEnlargeList.back().second == pair.second)) {
      mEnlargeList.push_back(pair);
    }
  }
  for (const auto& [trigger, enlargeName] : mEnlargeList) {
    // An enlarge window that does not exist is skipped.
    TWindow* enlarge = TWindow::FindChild(this, enlargeName, -1);
    if (enlarge == nullptr) continue;
    std::list<TString> items;
    GetItemsToHintInEnlargeSpider hints(items, enlarge->GetName());
    enlarge->VisitChildren(hints, false);
    // The first enlarge with any item to hint wins. Its trigger is returned, and the first item to
    // hint is logged with it.
    if (items.empty()) continue;
    ReportDebugLine(VK50::FormatString("Enlarge item: '%s'. Trigger: '%s'", items.front(), trigger));
    return trigger;
  }
  return TString();
}
