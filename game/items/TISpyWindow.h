// The hidden-object scene (script type "ISpyWindow"): a picture full of game
// items of which a list of up to twelve must be found.
//
// The scene keeps the Lua text of its items ("childrenItems") and builds them
// only while it is shown (CreateSceneItems, destroyed again by DestroyItems).
// Once built it chooses the list (FillList, on the C runtime generator
// crt_rand, so a seeded run gives the same lists everywhere), shows it in a
// HUD of text labels or of contour pictures (the children "ITEM0" ..
// "ITEM11"), reacts to each found item (OnItemFound, reported by the item's
// fade), sends the hidden-object game events to the achievements manager,
// offers hint targets and finishes when the list is done or a script skips
// it (Finish). It saves its progress through its TSerializeEntity part and
// its five script texts through SaveNames for the common save.
//
// Rules for callers:
// - Main thread only.
// - The list, the slots and the local item point at children of the scene;
//   DestroyItems empties them with the children, and nothing else may
//   destroy the scene's children while it is built.
// - Saved state comes from the user folder: Deserialize checks every count
//   and length before it uses them; a damaged record restarts the scene
//   with a new list.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/gui/TPoint.h"
#include "game/base/TAniList.h"
#include "game/base/TWindowRGBA.h"

namespace VK50 {
class TBuffer;
class TLuaFunction;
class TLuaTable;
class TText;
}  // namespace VK50

class TFxEmitter;
class TGameItem;

VK50::TWindow* ISpyWindow();

class TISpyWindow : public TWindowRGBA {
 public:
  // The list's capacity (the scripts' MaxISpyItemsCount); a found count of
  // this value marks a finished scene.
  static constexpr int kMaxItems = 12;
  static constexpr int kHudFxCount = 5;
  // Delay of the contour HUD's steps after a find, and its fade.
  static constexpr float kHudStepSeconds = 0.3f;
  // Linked items of one trigger on one list.
  static constexpr int kMaxLinkedPerTrigger = 4;

  // The script texts, in their saved order.
  enum { kLocalItemName, kWorldItemName, kItemTextName, kTriggerName, kIconName, kNameCount };

  TISpyWindow();
  ~TISpyWindow() override;

  VK50_WINDOW_KIND("TISpyWindow")
  static TISpyWindow* Cast(VK50::TWindow* window);

  // The base's keys, then "image", "w", "h", "isContours", "noStreatch",
  // "blend", "OnDone", "OnLoaded", "OnItemsInit", "OnItemsReset",
  // "childrenItems" and "enabled".
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // Redraws a contour HUD marked dirty; the children draw themselves.
  void Draw() override;
  // Gives a held item back and lets the lock screen count the click.
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint&) override { return true; }
  bool OnMouseMove(const VK50::TPoint&) override { return true; }
  // Ends the scene: "OnDone" (or "MiniGameDone"), then the finished event.
  virtual void Finish();

  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  // The five script texts, in their saved order.
  void SaveNames(VK50::TBuffer& buffer) const;
  // False, with the texts unchanged, when the buffer is damaged. A saved
  // icon outside the game's files is dropped with a log line.
  bool LoadNames(VK50::TBuffer& buffer);

  // --- showing and hiding (the game's ShowWindow) ---
  void CreateSceneItems();
  void InitHud();
  void RunOnLoaded();
  void SetShown(bool show);
  void DestroyItems();

  // --- the list ---
  void FillList(const VK50::TString& localItemName);
  void SetLocalItem(const VK50::TString& name);
  void Restart();
  // "RestartISpy": a new list without the local item, keeping earlier lists'
  // items out while others remain.
  void Replay();
  bool IsOnList(TGameItem* item) const;
  bool IsItemInList(const VK50::TString& name) const;

  // --- the HUD ---
  void UpdateHud();
  void UpdateTextHud();
  void SetItemImages();
  bool RevealListItem(TGameItem* item);
  void ShowHudFx(TGameItem* item);
  VK50::TPoint GetHudSlotCenter(TGameItem* item) const;
  TGameItem* GetHudSlot(TGameItem* item) const;
  VK50::TText* GetTextSlot(TGameItem* item) const;

  // --- finding ---
  void OnItemFound(TGameItem* item);
  // The back area ("sceneBackArea") is hidden while found items vanish;
  // answers the back area or null.
  VK50::TWindow* SetBackAreaEnabled(bool enable);

  // --- hints ---
  // (-1000, -1000) when no list item is left to find.
  VK50::TPoint GetHintPosition() const;
  bool GetHintItem(VK50::TLuaTable& table) const;

  // --- accessors ---
  bool IsContours() const { return mContours; }
  int GetFoundCount() const { return mFoundCount; }
  static int GetMaxItemsCount() { return kMaxItems; }
  TAniList& GetAniList() { return mAniList; }
  TAniList* GetOwnAniList() override { return &mAniList; }
  bool AreItemsCreated() const { return mItemsCreated; }
  bool IsStarted() const { return mStarted; }
  int GetListCount() const { return mListCount; }
  TGameItem* GetListItem(int index) const { return index >= 0 && index < mListCount ? mList[index] : nullptr; }
  // The HUD slot showing list position index, -1 for none.
  int GetSlotOf(int index) const { return index >= 0 && index < kMaxItems ? mSlotMap[index] : -1; }
  bool IsSlotDone(int slot) const { return slot >= 0 && slot < kMaxItems && mSlotDone[slot]; }
  int GetPendingEliminations() const { return mPendingEliminations; }
  const std::vector<TGameItem*>& GetSceneItems() const { return mSceneItems; }
  TGameItem* GetLocalItem() const { return mLocalItem; }
  const VK50::TString& GetNameText(int which) const { return mNames[which]; }
  void SetNameText(int which, const VK50::TString& text) { mNames[which] = text; }

 private:
  // Takes the script texts read from a save, the icon outside the game's
  // files dropped.
  void TakeSavedNames(VK50::TString (&names)[kNameCount]);
  void AppendToList(TGameItem* item);
  // Fills the list once; false when it stayed empty although there were
  // candidates (the caller then tries once more with a cleared history).
  bool FillListOnce(const VK50::TString& localItemName);
  void SendEvent(int kind);
  TGameItem* FindSceneItem(const VK50::TString& name) const;
  // Deserialize's fallback: a new list.
  void RestartWithNewList();
  // Whether a restart would find an item for its new list that is not one
  // found already (nor the local item).
  bool HasUnfoundCandidates() const;

  VK50::TString mChildrenText;
  bool mItemsCreated = false;
  VK50::TString mNames[kNameCount];
  TGameItem* mLocalItem = nullptr;
  std::vector<TGameItem*> mSceneItems;
  TGameItem* mList[kMaxItems] = {};
  int mListCount = 0;
  VK50::TText* mTextSlots[kMaxItems] = {};
  TGameItem* mContourSlots[kMaxItems] = {};
  int mSlotMap[kMaxItems];
  bool mSlotDone[kMaxItems] = {};
  std::set<TGameItem*> mChosen;
  bool mRestarting = false;
  VK50::TString mImage;
  VK50::TString mOnDone;
  std::unique_ptr<VK50::TLuaFunction> mOnItemsInit, mOnItemsReset, mOnLoaded;
  std::unique_ptr<VK50::TLuaFunction> mFoundItemFunction;
  int mBlend = 0;
  bool mContours = false;
  int mFoundCount = 0;
  float mNoStretch = 0;
  bool mHudDirty = false;
  int mPendingEliminations = 0;
  TGameItem* mLastFxItem = nullptr;
  int mFxIndex = 0;
  TFxEmitter* mHudFx[kHudFxCount] = {};
  bool mStarted = false;
  TAniList mAniList;
};
