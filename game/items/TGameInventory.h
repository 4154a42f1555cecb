// The inventory window (script type "GameInventory"): the bar of the items
// the player carries. Items are its children, each in one of up to 34 slots
// laid out in a row that scrolls sideways; NumVisibleItems slots show at a
// time. Items fly into their slot, grow while hovered, are taken out by a
// press (the cursor then holds them) and go back when the bar is pressed
// with a held item. Countable items collect into one stack entry. The
// inventory writes its slots into the progress save and reads them back.
//
// Process-wide: one inventory at a time (Get), set by the constructor and
// cleared by the destructor. Its four Lua functions act on the inventory
// alive when they are called and answer their neutral value without one.
//
// Rules: main thread only. A slot names an item it does not own; a deleted
// item leaves its slot (ForgetItem, called by the item's destructor).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/gui/TPoint.h"
#include "core/gui/TWindow.h"
#include "game/items/TFontStyle.h"

namespace VK50 {
class TBuffer;
class TLuaFunction;
class TTexture;
}  // namespace VK50

class TGameItem;

VK50::TWindow* GameInventory();

class TGameInventory : public VK50::TWindow {
 public:
  static constexpr int kMaxSlots = 34;

  struct TSlot {
    TGameItem* item = nullptr;
    // Taken out by the cursor and still recorded here.
    bool lifted = false;
    // The item's "offset_x"/"offset_y" from before it was taken out.
    std::int32_t savedOffsetX = 0;
    std::int32_t savedOffsetY = 0;
  };
  struct TTargetPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool found = false;
  };

  TGameInventory();
  ~TGameInventory() override;

  VK50_WINDOW_KIND("TGameInventory")
  // The base, then the name "GameInventory" whatever the description says.
  void Init(VK50::TWindowStyle& style) override;
  // The Lua functions, the keys, the screen rectangle, the computed visible
  // count, the scroll buttons and the 100 ms redraw task.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  bool Update() override;
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  bool OnMouseLeave() override;

  // The inventory alive now, or null.
  static TGameInventory* Get() { return sInstance; }
  static TGameInventory* Cast(VK50::TWindow* window);

  // Sends the item into the inventory along its flight. Refused (false, the
  // item stays where it is) unless forced for a temporal or hidden item, and
  // always for an item that needs a new slot when all slots are used.
  bool AddItem(TGameItem* item, bool forced);
  // Puts the item into its slot at once; true.
  bool PutItem(TGameItem* item);
  // Removes the item's slot; true when it had one.
  bool RemoveItem(TGameItem* item);
  // The stack entry a countable item joins: the first slot item other than
  // the item named by its countableName with a maxcount above 1; or null.
  TGameItem* FindItem(const TGameItem* item) const;
  // Slot index of the item, -1 when it has none.
  int IndexOf(const TGameItem* item) const;
  bool HoldsItem(const TGameItem* item) const { return IndexOf(item) >= 0; }
  // Whether the item can go in: it has a slot, joins a stack entry, its
  // stack entry named by countableName has a slot, or a slot is free.
  bool CanTake(const TGameItem* item) const;
  bool AppendSlot(TGameItem* item);
  TTargetPoint GetTargetPoint(TGameItem* item);
  // Screen centre of the item's slot (of its stack entry's slot; of the
  // next new slot when neither has one). Mode 0 adds MaxInventoryShift, 1
  // nothing, 2 the inventory's present vertical displacement.
  VK50::TPoint GetSlotPoint(const TGameItem* item, int mode) const;
  void ScrollToItem(const TGameItem* item);
  void LayoutItems();
  void UpdateItemVisibility();
  void UpdateScrollButtons();
  void ClearHover();
  bool HoverSlot(int index);
  void StopItemAnimations();
  void RestoreScrollFromPositions();
  // "InventoryScroll".
  void ScrollOneSlot(bool left);

  // Save and load: SaveItems writes the slots' constructor text, the count
  // and each slot's name and lift; LoadItem reads them back (the save code
  // empties the inventory first with Clear) and then the inventory's
  // window-tree state. A malformed record ends the load with a log line;
  // false then.
  void Clear();
  void SaveItems(VK50::TBuffer& buffer);
  bool LoadItem(VK50::TBuffer& buffer);

  // A deleted item leaves its slot.
  void ForgetItem(const TGameItem* item);

  int GetCount() const { return static_cast<int>(mSlots.size()); }
  const TSlot& GetSlot(int index) const { return mSlots[static_cast<std::size_t>(index)]; }
  int GetHoveredSlot() const { return mHoveredSlot; }
  int GetFirstVisible() const { return mFirstVisible; }
  int GetLastVisible() const { return mLastVisible; }
  std::int32_t GetScrollOffset() const { return mScrollOffset; }
  int GetNumVisibleItems() const { return mNumVisibleItems; }
  std::int32_t GetItemWidth() const { return mItemWidth; }
  std::int32_t GetItemHeight() const { return mItemHeight; }
  std::int32_t GetItemInterval() const { return mItemInterval; }
  std::int32_t GetMaxInventoryShift() const { return mMaxInventoryShift; }
  const VK50::TRect& GetStoredScreenRect() const { return mScreenRect; }
  // The style and offset of the count text of countable items.
  const TFontStyle& GetCountFont() const { return mCountFont; }
  VK50::TPoint GetCountTextOffset() const { return mCountTextOffset; }
  // The names in slot order, each followed by ",".
  VK50::TString GetItemNames() const;

 private:
  std::int32_t SlotStep() const { return mItemWidth + mItemInterval; }
  // Slot centre x in the inventory's own coordinates.
  std::int32_t SlotCentreX(int index) const;
  // The screen point of slot `index`, `shift` below the bar's middle, summed
  // in doubles and held in the 32-bit range (the bar may lie at its ends).
  VK50::TPoint SlotPointAt(int index, double shift) const;
  void ResetScrollOffset() { mScrollOffset = -mFirstVisible * SlotStep(); }
  // AddItem's flight from the target point on: scroll, slot, move, morph.
  bool Fly(TGameItem* item);
  void CallHook(VK50::TLuaFunction* function);
  void RegisterLuaFunctions();
  void Redraw();

  static TGameInventory* sInstance;

  std::unique_ptr<VK50::TLuaFunction> mOnMouseOverItem;
  std::unique_ptr<VK50::TLuaFunction> mOnMouseOverEmpty;
  std::unique_ptr<VK50::TLuaFunction> mOnMouseClickEmpty;
  std::vector<TSlot> mSlots;
  int mHoveredSlot = -1;
  int mFirstVisible = 0;
  int mLastVisible = 0;
  std::int32_t mScrollOffset = 0;
  VK50::TColor mColor{1, 1, 1, 1};
  VK50::TRect mScreenRect;
  bool mScrollButtonsSet = false;
  std::int32_t mMaxInventoryShift = 75;
  TFontStyle mCountFont;
  VK50::TPoint mCountTextOffset;
  std::shared_ptr<VK50::TTexture> mImage;
  int mNumVisibleItems = 0;
  std::int32_t mItemWidth = 80;
  std::int32_t mItemHeight = 60;
  std::int32_t mItemInterval = 20;
};
