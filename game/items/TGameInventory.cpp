/*
 * Runs the inventory bar window. It keeps an ordered vector of slots, each holding an item
 * pointer, a lifted flag and the item's offset saved at the drag. The live instance is sInstance,
 * which the Lua functions read at each call. Adding an item flies it to a slot point derived from
 * the cached screen rect, mScrollOffset and the slot index. mFirstVisible and mLastVisible pick
 * which slots are faded in and which scroll buttons show. Hover grows an item and sets the tip. A
 * press either flies the held item in or starts dragging the hovered one and marks its slot
 * lifted.
 */
#include "game/items/TGameInventory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <lua.hpp>

#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TTexture.h"
#include "core/script/LuaBinding.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/ItemSetters.h"
#include "game/base/TGameBase.h"
#include "game/fx/TFlashLight.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameItem.h"

using VK50::TPoint;
using VK50::TString;
using VK50::TWindow;

namespace {

// An item or window counts as shown only when both bits are set.
constexpr std::uint32_t kShownBits = VK50::kWindowVisible | VK50::kWindowEnabled;
constexpr float kHoverSeconds = 0.08f;
constexpr float kHoverGrowth = 1.25f;
constexpr float kVisibilityFadeSeconds = 0.2f;

bool HasShownBits(const TWindow* window) { return (window->GetFlags() & kShownBits) == kShownBits; }

// Null when there is no root window or no match below it.
TWindow* FindFromRoot(const char* name) {
  TWindow* root = GetRootWindow();
  return root != nullptr ? TWindow::FindChild(root, name, -1) : nullptr;
}

// The button gets both shown bits; its effect window only gets visibility.
void SetScrollWindow(const char* button, const char* effect, bool on) {
  if (TWindow* window = FindFromRoot(button)) window->SetFlag(kShownBits, on);
  if (TWindow* window = FindFromRoot(effect)) window->SetFlag(VK50::kWindowVisible, on);
}

// The Lua functions act on the inventory alive at the call, so a closure
// never outlives its object.
bool IsItemInInventory(TString name) {
  // An empty name never matches, even a slot item with an empty name.
  TGameInventory* inventory = TGameInventory::Get();
  if (inventory == nullptr || !name.HasText()) return false;
  for (int i = 0; i < inventory->GetCount(); ++i) {
    const TGameItem* item = inventory->GetSlot(i).item;
    if (item != nullptr && item->GetName() == name) return true;
  }
  return false;
}

void InventoryScroll(bool left) {
  if (TGameInventory* inventory = TGameInventory::Get()) inventory->ScrollOneSlot(left);
}

TString GetInventoryItems() {
  TGameInventory* inventory = TGameInventory::Get();
  return inventory != nullptr ? inventory->GetItemNames() : TString();
}

// Scans from the last slot and removes only the first match found there, so with duplicate names
// one call removes one item. The item is hidden before it leaves the slots.
void RemoveItemName(TString name) {
  TGameInventory* inventory = TGameInventory::Get();
  if (inventory == nullptr) return;
  for (int i = inventory->GetCount() - 1; i >= 0; --i) {
    TGameItem* item = inventory->GetSlot(i).item;
    if (item == nullptr || !(item->GetName() == name)) continue;
    item->SetFlag(VK50::kWindowVisible, false);
    inventory->RemoveItem(item);
    if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();
    return;
  }
}

}  // namespace

// The constructor sets this, and the destructor clears it only while it still points to that
// object, so the latest inventory made stays registered.
TGameInventory* TGameInventory::sInstance = nullptr;

VK50_NO_ICF TWindow* GameInventory() { return new TGameInventory; }

TGameInventory::TGameInventory() {
  // AppendSlot stops at kMaxSlots, so push_back never grows the vector past this reservation.
  mSlots.reserve(kMaxSlots);
  sInstance = this;
}

TGameInventory::~TGameInventory() {
  if (sInstance == this) sInstance = nullptr;
}

bool TGameInventory::IsA(VK50::TTypeIdentity identity) const {
  // The factory function's address serves as this kind's type identity, as in the fetch window.
  return identity == VK50::TypeIdentityOf(&GameInventory) || TWindow::IsA(identity);
}

TGameInventory* TGameInventory::Cast(TWindow* window) {
  return window != nullptr && window->IsA(VK50::TypeIdentityOf(&GameInventory)) ? static_cast<TGameInventory*>(window)
                                                                               : nullptr;
}

void TGameInventory::Init(VK50::TWindowStyle& style) {
  TWindow::Init(style);
  SetName("GameInventory");
}

void TGameInventory::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  // The description's name is applied again after Init.
  SetName("GameInventory");
  // The Lua globals are bound each time an inventory is initialised; each of them acts on
  // sInstance.
  RegisterLuaFunctions();
  mColor = style.GetColor("color", mColor);
  const TString image = style.GetString("image", TString());
  mImage = image.HasText() ? VK50::TTexture::GetTexture(image) : nullptr;
  mItemWidth = style.GetInt("InventItemWidth", mItemWidth);
  mItemHeight = style.GetInt("InventItemHeight", mItemHeight);
  mItemInterval = style.GetInt("InventItemsInterval", mItemInterval);
  mNumVisibleItems = style.GetInt("NumVisibleItems", mNumVisibleItems);
  if (std::unique_ptr<VK50::TLuaTable> offset{style.GetTable("CountTextOffset")}) {
    mCountTextOffset.x = VK50::TruncateToInt32(offset->GetNumber("x", 0));
    mCountTextOffset.y = VK50::TruncateToInt32(offset->GetNumber("y", 0));
  }
  std::unique_ptr<VK50::TLuaTable> font{style.GetTable("CountTextFont")};
  mCountFont.ReadFromTable(font.get());
  // The slot geometry uses this cached rect from now on, not the live one.
  mScreenRect = GetScreenRect();
  // A zero step (width and interval summing to 0) would divide by zero: no
  // slot is then visible.
  if (mNumVisibleItems == 0 && SlotStep() != 0) {
    // Worked example: a bar 600 wide, interval 10 and item width 50 give (600 - 10) / 60 = 9
    // visible slots, using integer division.
    mNumVisibleItems = (mScreenRect.right - mScreenRect.left - mItemInterval) / (mItemInterval + mItemWidth);
  }
  mMaxInventoryShift = style.GetInt("MaxInventoryShift", mMaxInventoryShift);
  mOnMouseOverItem.reset(style.GetFunction("OnMouseOverItem"));
  mOnMouseOverEmpty.reset(style.GetFunction("OnMouseOverEmpty"));
  mOnMouseClickEmpty.reset(style.GetFunction("OnMouseClickEmpty"));
  UpdateScrollButtons();
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(100);
}

void TGameInventory::RegisterLuaFunctions() {
  VK50::TScript* script = VK50::GetGuiScript();
  // Without a script or a Lua state nothing is bound, and the four Lua functions stay undefined.
  if (script == nullptr || script->GetState() == nullptr) return;
  lua_State* state = script->GetState();
  VK50::TLuaBinder bind(state);
  bind("isItemInInventory", &IsItemInInventory);
  bind("InventoryScroll", &InventoryScroll);
  bind("GetInventoryItems", &GetInventoryItems);
  bind("RemoveItemName", &RemoveItemName);
}

void TGameInventory::Draw() {
  if (mImage != nullptr) VK50::TDraw2d::GetInstance().DrawImage(GetLocalRect(), mImage, mColor);
}

bool TGameInventory::Update() {
  // The scroll buttons may be made after the inventory (later in its
  // description): its first update shows them as the slots ask.
  if (!mScrollButtonsSet) {
    mScrollButtonsSet = true;
    UpdateScrollButtons();
  }
  // Every update asks the window manager for a new layout pass.
  Redraw();
  return true;
}

void TGameInventory::Redraw() {
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();
}

bool TGameInventory::OnMouseUp(const TPoint&) { return true; }

void TGameInventory::CallHook(VK50::TLuaFunction* function) {
  // A hook the description did not define stays null and is skipped.
  if (function != nullptr) function->Call(0, 0);
}

// --- slots ---

TGameItem* TGameInventory::FindItem(const TGameItem* item) const {
  // Looks for a stack to join: another slot's item named as this item's countable name, with a max
  // count above 1. The item itself is skipped, so it is never its own stack.
  if (item == nullptr) return nullptr;
  for (const TSlot& slot : mSlots) {
    TGameItem* entry = slot.item;
    if (entry != nullptr && entry != item && entry->GetName() == item->GetCountableName() &&
        entry->GetMaxCount() > 1) {
      return entry;
    }
  }
  return nullptr;
}

int TGameInventory::IndexOf(const TGameItem* item) const {
  if (item == nullptr) return -1;
  for (std::size_t i = 0; i < mSlots.size(); ++i) {
    if (mSlots[i].item == item) return static_cast<int>(i);
  }
  return -1;
}

bool TGameInventory::AppendSlot(TGameItem* item) {
  // Refuses null items, a full bar, stack-joining or temporary items, items that are not both
  // visible and enabled, and items already in a slot. A new slot starts unlifted with a zero saved
  // offset.
  if (item == nullptr || GetCount() >= kMaxSlots || item->HasState(itJoinStack) || item->HasState(itTemporal) ||
      !HasShownBits(item) || IndexOf(item) >= 0) {
    return false;
  }
  mSlots.push_back({item, false, 0, 0});
  return true;
}

bool TGameInventory::CanTake(const TGameItem* item) const {
  if (item == nullptr) return false;
  // When the bar is full, a slot whose item has this countable name still admits the item in the
  // loop below, even if that item does not stack.
  if (GetCount() < kMaxSlots || IndexOf(item) >= 0 || FindItem(item) != nullptr) return true;
  for (const TSlot& slot : mSlots) {
    if (slot.item != nullptr && slot.item->GetName() == item->GetCountableName()) return true;
  }
  return false;
}

void TGameInventory::ForgetItem(const TGameItem* item) {
  const int index = IndexOf(item);
  if (index < 0) return;
  mSlots.erase(mSlots.begin() + index);
  // Keeps the hover on the same item. For example, hovered 5 with slot 2 erased becomes 4.
  if (mHoveredSlot == index) {
    mHoveredSlot = -1;
  } else if (mHoveredSlot > index) {
    --mHoveredSlot;
  }
}

TString TGameInventory::GetItemNames() const {
  // Each name is followed by a comma, e.g. "key,coin,"; no items give an empty string.
  TString names;
  for (const TSlot& slot : mSlots) {
    if (slot.item == nullptr) continue;
    names.Append(slot.item->GetName());
    names.Append(",");
  }
  return names;
}

// --- geometry ---

std::int32_t TGameInventory::SlotCentreX(int index) const {
  // The result is relative to the bar's left. For example, offset 0, interval 10 and width 50 give
  // 10 + 25 + 2 * SlotStep() for index 2.
  return mScrollOffset + mItemInterval + mItemWidth / 2 + index * SlotStep();
}

TPoint TGameInventory::GetSlotPoint(const TGameItem* item, int mode) const {
  // When neither the item nor its stack has a slot, the index stays at the count, which is the
  // next free slot.
  int index = GetCount();
  const TGameItem* entry = FindItem(item);
  for (int i = 0; i < GetCount(); ++i) {
    const TGameItem* slotItem = mSlots[static_cast<std::size_t>(i)].item;
    if (slotItem == item || (entry != nullptr && slotItem == entry)) {
      index = i;
      break;
    }
  }
  double shift = 0;
  // Mode 0 adds mMaxInventoryShift, mode 2 adds how far the bar's top has moved from the cached
  // rect, and any other mode adds nothing.
  if (mode == 0) {
    shift = mMaxInventoryShift;
  } else if (mode == 2) {
    const TWindow* parent = GetParent();
    shift = static_cast<double>(parent != nullptr ? parent->GetScreenRect().top : 0) + GetRect().top - mScreenRect.top;
  }
  return SlotPointAt(index, shift);
}

TPoint TGameInventory::SlotPointAt(int index, double shift) const {
  // The rect's vertical middle, truncated; for example, top 700 and bottom 765 give 732.
  const double middle = std::trunc((static_cast<double>(mScreenRect.top) + mScreenRect.bottom) / 2);
  return {ClampedSum(mScreenRect.left, SlotCentreX(index)), ClampedSum(middle, shift)};
}

TGameInventory::TTargetPoint TGameInventory::GetTargetPoint(TGameItem* item) {
  TTargetPoint result;
  TGameItem* target = FindItem(item);
  // An item that has a slot goes back to it (lifted or not), so that it
  // never gets a second one.
  if (target == nullptr && IndexOf(item) >= 0) target = item;
  if (target != nullptr) {
    ScrollToItem(target);
    const TPoint point = GetSlotPoint(target, 0);
    return {point.x, point.y, true};
  }
  // No slot and no stack: the point of the next free slot, with found left false.
  const TPoint point = SlotPointAt(GetCount(), mMaxInventoryShift);
  result.x = point.x;
  result.y = point.y;
  return result;
}

// --- adding and removing ---

bool TGameInventory::AddItem(TGameItem* item, bool forced) {
  if (item == nullptr) return false;
  if (!forced && (item->HasState(itTemporal) || !HasShownBits(item))) return false;
  // A refused flight returns before the view is touched. The forced road (PutItem) skips the
  // visibility and button updates.
  if (!Fly(item)) return false;
  if (!forced) {
    UpdateItemVisibility();
    UpdateScrollButtons();
  }
  return true;
}

bool TGameInventory::Fly(TGameItem* item) {
  TTargetPoint target = GetTargetPoint(item);
  if (target.found) {
    const int index = IndexOf(item);
    // A lifted item coming back gets its offset from before the drag and is unlifted in place.
    if (index >= 0 && mSlots[static_cast<std::size_t>(index)].lifted) {
      TSlot& slot = mSlots[static_cast<std::size_t>(index)];
      item->SetOffset(slot.savedOffsetX, slot.savedOffsetY);
      slot = {item, false, 0, 0};
    }
  } else {
    // A full inventory refuses the item before its flight starts, so it
    // stays where it is instead of flying to no slot and being lost.
    if (GetCount() >= kMaxSlots) return false;
    const int n = GetCount();
    const int v = mNumVisibleItems;
    // Scrolls so the new slot n is the last one in view. For example, v = 5, n = 7 and first 0 end
    // with first 3 (slots 3 to 7) and the offset moved back three steps.
    if (v - 1 < n - mFirstVisible) {
      while (v - 1 < n - mFirstVisible) {
        ++mFirstVisible;
        mScrollOffset -= SlotStep();
      }
    } else if (n >= v - 1 && n - mFirstVisible < v - 1) {
      while (n - mFirstVisible < v - 1) {
        --mFirstVisible;
        mScrollOffset += SlotStep();
      }
    }
    // The layout runs before the target is read again, because the scroll moved mScrollOffset. The
    // slot is appended only after that, while the count still equals the new slot's index.
    LayoutItems();
    target = GetTargetPoint(item);
    AppendSlot(item);
  }
  const TPoint point{target.x, target.y};
  const float time = item->FlightTime(point, 1.0f);
  // When the move cannot start, the item is put in the inventory at once; its size morphs to the
  // HUD size over the same time.
  if (!item->StartMoveTo(point, time, true)) item->PlaceInInventory();
  item->StartSizeMorph(item->GetHudW(), item->GetHudH(), time);
  return true;
}

bool TGameInventory::PutItem(TGameItem* item) {
  // A null item still reports success.
  if (item == nullptr) return true;
  item->SetFlag(VK50::kWindowVisible, true);
  item->LiftToGameField();
  if (TWindow* art = FindFromRoot("inventory_art")) item->Reorder(4, art);
  if (item->HasAnim()) item->DetachAnim();
  // Animations are frozen around a forced add whose flight finishes almost at once, so the item
  // lands without a visible flight.
  TGameItem::SetAnimationFreeze(true);
  AddItem(item, true);
  item->FinishInventoryFlight(0.001f);
  item->StopInventoryEffects();
  TGameItem::SetAnimationFreeze(false);
  if (VK50::TWindowAnim* anim = item->GetAnim()) anim->Schedule(20);
  return true;
}

bool TGameInventory::RemoveItem(TGameItem* item) {
  const int index = IndexOf(item);
  if (index >= 0) ForgetItem(item);
  const int count = GetCount();
  // Scrolls back when the view would hold fewer than mNumVisibleItems slots while enough items
  // remain. For example, v = 5, count 6 and first 3 become first 1.
  if (count >= mNumVisibleItems && count - mFirstVisible < mNumVisibleItems) {
    while (count - mFirstVisible < mNumVisibleItems) {
      --mFirstVisible;
      mScrollOffset += SlotStep();
    }
  }
  LayoutItems();
  UpdateScrollButtons();
  // The layout and buttons update even when the item had no slot; the result only tells whether it
  // had one.
  return index >= 0;
}

void TGameInventory::Clear() {
  ClearHover();
  for (TSlot& slot : mSlots) {
    if (slot.item == nullptr) continue;
    slot.item->SetFlag(VK50::kWindowVisible, false);
    // Items leave the bar hidden and lifted to the game field before the slots are dropped.
    slot.item->LiftToGameField();
  }
  mSlots.clear();
}

// --- scrolling and layout ---

void TGameInventory::ScrollOneSlot(bool left) {
  if (left) {
    if (mFirstVisible > 0) --mFirstVisible;
  } else if (GetCount() - mFirstVisible > mNumVisibleItems) {
    ++mFirstVisible;
  }
  ResetScrollOffset();
  LayoutItems();
  // The buttons come after LayoutItems, because they read mLastVisible, which UpdateItemVisibility
  // sets.
  UpdateScrollButtons();
  Redraw();
}

void TGameInventory::ScrollToItem(const TGameItem* item) {
  const int index = IndexOf(item);
  // An item in no slot leaves the view as it is.
  if (index < 0) return;
  if (index < mFirstVisible) {
    mFirstVisible = index;
  } else if (index > mLastVisible && index >= mNumVisibleItems) {
    mFirstVisible = index - mNumVisibleItems + 1;
  }
  ResetScrollOffset();
  LayoutItems();
  UpdateScrollButtons();
  Redraw();
}

void TGameInventory::LayoutItems() {
  for (int i = 0; i < GetCount(); ++i) {
    const TSlot& slot = mSlots[static_cast<std::size_t>(i)];
    TGameItem* item = slot.item;
    if (slot.lifted || item == nullptr) continue;
    // A flying item is measured by where it is going, so a flight already aimed at the slot is not
    // restarted.
    const TPoint reference = item->IsMoving() ? item->GetMoveTarget() : item->GetCenter();
    // The slot centre where the item's own coordinates are: an item still
    // flying in belongs to another parent than the bar.
    std::int32_t x = SlotCentreX(i);
    const TWindow* parent = item->GetParent();
    if (parent != nullptr && parent != this) {
      // Moves the bar-relative x into the parent's coordinates by the difference of the two screen
      // lefts.
      x = ClampedSum(x, static_cast<double>(mScreenRect.left) - parent->GetScreenRect().left);
    }
    // Only items more than half an interval (integer half) off their slot are moved, and only
    // along x.
    if (std::fabs(static_cast<double>(reference.x) - x) > mItemInterval / 2) {
      const TPoint point{x, reference.y};
      item->StartMoveTo(point, item->FlightTime(point, 1.0f), false);
    }
  }
  UpdateItemVisibility();
}

void TGameInventory::UpdateItemVisibility() {
  for (int i = 0; i < GetCount(); ++i) {
    const TSlot& slot = mSlots[static_cast<std::size_t>(i)];
    TGameItem* item = slot.item;
    if (item == nullptr) continue;
    // mLastVisible ends as the last index in view that holds an item; with none it keeps its old
    // value.
    if (i >= mFirstVisible && i < mFirstVisible + mNumVisibleItems) {
      // A lifted item is on the cursor (or hidden after a load), not in the
      // row: the row does not fade it in.
      if (!slot.lifted && (item->GetAlpha() != 1 || (item->GetFlags() & VK50::kWindowVisible) == 0)) {
        item->SetAlpha(1.0f, kVisibilityFadeSeconds);
      }
      mLastVisible = i;
    } else if (!slot.lifted && item->GetAlpha() != 0) {
      item->SetAlpha(0.0f, kVisibilityFadeSeconds);
    }
  }
}

void TGameInventory::UpdateScrollButtons() {
  SetScrollWindow("scrollLeft", "it_scrool_left_effect", mFirstVisible != 0);
  // Shown while the last slot is not in view.
  SetScrollWindow("scrollRight", "it_scrool_right_effect", GetCount() != 0 && mLastVisible != GetCount() - 1);
}

void TGameInventory::StopItemAnimations() {
  for (const TSlot& slot : mSlots) {
    if (slot.item != nullptr) slot.item->StopInventoryEffects();
  }
}

void TGameInventory::RestoreScrollFromPositions() {
  mFirstVisible = 0;
  // The first slot whose item's left edge is not negative becomes the first visible one; null
  // items are passed over, and with none found it equals the count.
  while (mFirstVisible < GetCount()) {
    const TGameItem* item = mSlots[static_cast<std::size_t>(mFirstVisible)].item;
    if (item != nullptr && item->GetRect().left >= 0) break;
    ++mFirstVisible;
  }
  // For example, first 2, five visible and a count of 4 give last 3.
  mLastVisible = std::min(mFirstVisible + mNumVisibleItems - 1, GetCount() - 1);
  ResetScrollOffset();
}

// --- hover ---

bool TGameInventory::HoverSlot(int index) {
  if (index < 0 || index >= GetCount()) return false;
  TGameItem* item = mSlots[static_cast<std::size_t>(index)].item;
  // A moving item is not hovered.
  if (item == nullptr || item->IsMoving()) return false;
  if (mHoveredSlot != -1 && mHoveredSlot != index) ClearHover();
  mHoveredSlot = index;
  // Grows by a quarter over 0.08 s; for example, a 64-pixel HUD width becomes 80.
  item->StartSizeMorph(VK50::TruncateToInt32(kHoverGrowth * static_cast<float>(item->GetHudW())),
                       VK50::TruncateToInt32(kHoverGrowth * static_cast<float>(item->GetHudH())), kHoverSeconds);
  if (TGameBase* game = TGameBase::Get()) {
    // A faded-out item shows an empty tip.
    const TString text = item->GetAlpha() != 0 ? GetStringLabel(item->GetCountableName()) : TString();
    game->SetTip(text, 0, 0, 0, 0);
  }
  CallHook(mOnMouseOverItem.get());
  return true;
}

void TGameInventory::ClearHover() {
  for (const TSlot& slot : mSlots) {
    // Every item morphs back to its HUD size, not only the hovered one.
    if (slot.item != nullptr) slot.item->StartSizeMorph(slot.item->GetHudW(), slot.item->GetHudH(), kHoverSeconds);
  }
  mHoveredSlot = -1;
  if (TGameBase* game = TGameBase::Get()) game->SetTip(TString(), 0, 0, 0, 0);
}

bool TGameInventory::OnMouseMove(const TPoint& point) {
  TGameBase* game = TGameBase::Get();
  // While an item is held, the move is left unhandled.
  if (game != nullptr && game->GetCapturedItem() != nullptr) return false;
  const VK50::TRect screen = GetScreenRect();
  // A held spot (gliding or resting where a script put it) stays put.
  if (TFlashLight* spot = TFlashLight::FindSpot())
    spot->SetSpotFromMouse({screen.left + point.x, screen.top + point.y});
  // The tip sits 48 pixels right of and 32 above the cursor.
  if (game != nullptr) game->SetTipPosition({screen.left + point.x + 48, screen.top + point.y - 32});
  SetMouseTracking(true);
  for (int i = 0; i < GetCount(); ++i) {
    TGameItem* item = mSlots[static_cast<std::size_t>(i)].item;
    if (item == nullptr) continue;
    const std::int32_t x0 = item->GetCenter().x - item->GetHudW() / 2;
    // The hit test uses only x, within the HUD width around the item's centre, with the edges
    // excluded; the first match wins.
    if (x0 < point.x && point.x < x0 + item->GetHudW()) {
      HoverSlot(i);
      return true;
    }
  }
  ClearHover();
  CallHook(mOnMouseOverEmpty.get());
  return true;
}

bool TGameInventory::OnMouseLeave() {
  ClearHover();
  SetMouseTracking(false);
  return true;
}

// --- press ---

bool TGameInventory::OnMouseDown(const TPoint& point) {
  TGameBase* game = TGameBase::Get();
  if (TGameItem* held = game != nullptr ? game->GetCapturedItem() : nullptr) {
    // Unhandled, so that the press goes on to the windows behind.
    if (held->HasState(itTemporal) || !HasShownBits(held) || !Fly(held)) return false;
    // After the held item flies in, the view and hover are refreshed and its drag is cancelled.
    UpdateItemVisibility();
    UpdateScrollButtons();
    OnMouseMove(point);
    held->CancelDrag();
    return true;
  }
  // A press with no hovered slot (-1), a hovered slot out of view, inventory effects running or a
  // click lock goes to the empty-click hook.
  if (mHoveredSlot < mFirstVisible || mHoveredSlot > mLastVisible || mHoveredSlot >= GetCount() ||
      (game != nullptr && (game->IsInventoryFxActive() || game->GetClickLockCount() > 0))) {
    CallHook(mOnMouseClickEmpty.get());
    return true;
  }
  SetMouseTracking(false);
  TSlot& slot = mSlots[static_cast<std::size_t>(mHoveredSlot)];
  TGameItem* item = slot.item;
  if (item == nullptr) return true;
  // When RunOnDrag returns true with no drag item name, no drag starts.
  if (item->RunOnDrag() && !item->GetDragItemName().HasText()) return true;
  const std::int32_t oldX = item->GetOffsetX();
  const std::int32_t oldY = item->GetOffsetY();
  const TPoint centre = item->GetCenter();
  // The offset is moved so the item keeps its position relative to the cursor during the drag.
  item->SetOffset(slot.savedOffsetX + (centre.x - point.x), slot.savedOffsetY + (centre.y - point.y));
  const VK50::TRect rect = item->GetRect();
  const int index = mHoveredSlot;
  // The grab point is given relative to the item's rect. On success, the pre-drag offset is saved
  // and the slot lifted, so Fly can restore the offset when the item returns.
  if (item->StartDrag({point.x - rect.left, point.y - rect.top})) {
    if (game != nullptr) game->SetInventoryFxActive(true);
    // The drag may have changed the slots through the scripts.
    if (index < GetCount() && mSlots[static_cast<std::size_t>(index)].item == item) {
      TSlot& lifted = mSlots[static_cast<std::size_t>(index)];
      lifted.savedOffsetX = oldX;
      lifted.savedOffsetY = oldY;
      lifted.lifted = true;
    }
  }
  return true;
}
