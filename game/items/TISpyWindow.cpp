/*
 * Runs a hidden-object scene: it builds the scene's game items from the style's text through Lua,
 * draws a list of items to find, shows that list in a HUD of text slots or contour image slots,
 * reacts when an item is found, gives hints, and saves and restores its progress. mList holds the
 * chosen items in list order, and mSlotMap maps each list position to a HUD slot (-1 once a text
 * entry is found); in contour mode mSlotDone marks, per slot, a found item. CreateSceneItems
 * builds the children and then calls InitHud, which gathers the items and slots and fills the
 * first list. DestroyItems clears every pointer into the children it destroys.
 */
#include "game/items/TISpyWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TText.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowSpider.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/gui/TWindowScript.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "game/achievements/TAchievementsManager.h"
#include "game/base/DebugLines.h"
#include "game/items/GameAniFunctions.h"
#include "game/base/GameLuaText.h"
#include "game/base/ScriptCalls.h"
#include "game/items/GameSpiders.h"
#include "game/items/ItemNameFunctions.h"
#include "game/items/ItemStateFunctions.h"
#include "game/base/TGameBase.h"
#include "game/fx/TFxEmitter.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameItem.h"
#include "platform/win32.h"

using VK50::FormatString;
using VK50::TBuffer;
using VK50::TPoint;
using VK50::TString;
using VK50::TWindow;

namespace {

// Text colour of a list entry still to be found.
constexpr VK50::TColor kWaitingColour{0.531f, 0.738f, 0.783f, 1.0f};
// Text colour of an entry whose item is hidden.
constexpr VK50::TColor kHiddenColour{0.531f, 0.738f, 0.0f, 1.0f};
// Colour of a found entry: half the waiting colour's red, green and blue, at alpha 0.4.
constexpr VK50::TColor kFoundColour{0.2655f, 0.369f, 0.3915f, 0.4f};
// Used for both coordinates when no list item is open for a hint.
constexpr int kNoHintCoordinate = -1000;

void SetTextColour(VK50::TText* text, const VK50::TColor& colour) {
  text->SetColor(colour.r, colour.g, colour.b, colour.a);
}

TPoint RectCentre(const VK50::TRect& r) { return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2}; }

// Calls a Lua function handle without arguments (nothing for null).
void CallWithoutArguments(VK50::TLuaFunction* function) {
  if (function != nullptr) function->Call(0, 0);
}

// The folder of an image path (with its "/") and its file.
void SplitImagePath(const TString& path, TString& folder, TString& file) {
  // For "a/b/c.png" the folder is "a/b/" and the file "c.png"; a path with no "/" gives an empty
  // folder and the whole path as the file.
  const std::string text = path.Data();
  const std::size_t slash = text.rfind('/');
  folder = slash == std::string::npos ? TString() : TString(text.substr(0, slash + 1).c_str());
  file = slash == std::string::npos ? path : TString(text.substr(slash + 1).c_str());
}

TString ContourImage(const TGameItem* item, bool hidden) {
  TString folder, file;
  SplitImagePath(item->GetImageName(), folder, file);
  // For "items/cup.png" this gives "items/contours/hidden/cup.png" when hidden and
  // "items/contours/cup.png" otherwise.
  return folder + "contours/" + (hidden ? TString("hidden/") : TString()) + file;
}

// Available and hidden, not itself a trigger, and naming a trigger that can reveal it.
bool IsLinkedItem(const TGameItem* item) {
  return item->HasState(itAvailable) && item->HasState(itHidden) && !item->HasState(itTrigger) &&
         item->GetLinkedTrigger().HasText();
}

// A list item the player can still find.
bool IsOpen(const TGameItem* item) {
  return item->HasState(itAvailable) && !item->HasAnyFlag(itGoEliminate | itIspyEliminate);
}

// The scene's game items that take part in the play, in creation order.
class EnumAvailableItemsSpider : public VK50::TWindowSpider {
 public:
  explicit EnumAvailableItemsSpider(std::vector<TGameItem*>& items) : mItems(items) {}
  bool Visit(TWindow* window) override {
    TGameItem* item = TGameItem::Cast(window);
    // Both flags are needed: a visible but disabled window is left out.
    const std::uint32_t shown = VK50::kWindowVisible | VK50::kWindowEnabled;
    if (item != nullptr && (window->GetFlags() & shown) == shown &&
        !item->HasAnyFlag(itIspyEliminate | itGoEliminate)) {
      mItems.push_back(item);
    }
    return true;
  }

 private:
  std::vector<TGameItem*>& mItems;
};

// Gives every game item of the tree the window visited just before it: its
// place in the drawing order when the item is put back.
class SetItemsNeighboursSpider : public VK50::TWindowSpider {
 public:
  explicit SetItemsNeighboursSpider(TWindow* previous) : mPrevious(previous) {}
  // Depth first: after a window's children are visited, mPrevious holds its last descendant, so
  // the next sibling gets that descendant as its neighbour.
  bool Visit(TWindow* window) override {
    if (TGameItem* item = TGameItem::Cast(window)) item->SetDepthNeighbour(mPrevious);
    mPrevious = window;
    SetItemsNeighboursSpider deeper(mPrevious);
    window->VisitChildren(deeper, false);
    mPrevious = deeper.mPrevious;
    return true;
  }

 private:
  TWindow* mPrevious;
};

// The game's hook that redraws a contour HUD; a game may leave it out.
constexpr const char* kHudHook = "UpdateISpyHudImages";

// n must not be zero, since the result is taken modulo n.
int RandomBelow(std::size_t n) { return static_cast<int>(static_cast<std::size_t>(crt_rand()) % n); }

TGameItem* TakeRandom(std::vector<TGameItem*>& candidates) {
  // The drawn candidate is erased, so each one is drawn at most once per list.
  const int index = RandomBelow(candidates.size());
  TGameItem* item = candidates[static_cast<std::size_t>(index)];
  candidates.erase(candidates.begin() + index);
  return item;
}

}  // namespace

// Creates the window; its address also serves as the type identity that IsA and Cast compare.
VK50_NO_ICF TWindow* ISpyWindow() { return new TISpyWindow; }

TISpyWindow::TISpyWindow() {
  // -1 marks a list position with no HUD slot.
  std::fill(std::begin(mSlotMap), std::end(mSlotMap), -1);
  // The script's "ISpyItemFound" function is looked up once here; without a GUI script it stays
  // null and finds call nothing.
  if (VK50::TScript* script = VK50::GetGuiScript()) mFoundItemFunction.reset(script->GetGlobalFunction("ISpyItemFound"));
}

TISpyWindow::~TISpyWindow() = default;

bool TISpyWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&ISpyWindow) || TWindowRGBA::IsA(identity);
}

TISpyWindow* TISpyWindow::Cast(TWindow* window) {
  return VK50::CastByIdentity<TISpyWindow>(window, VK50::TypeIdentityOf(&ISpyWindow));
}

void TISpyWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  mImage = style.GetString("image", "");
  const int width = style.GetInt("w", 1024);
  const int height = style.GetInt("h", 768);
  mContours = style.GetBool("isContours", false);
  SetSize(width, height);
  // The style key is read as "noStreatch", as written here.
  mNoStretch = static_cast<float>(style.GetNumber("noStreatch", 0));
  mBlend = style.GetInt("blend", 0);
  mOnDone = style.GetString("OnDone", "");
  mOnLoaded.reset(style.GetFunction("OnLoaded"));
  mOnItemsInit.reset(style.GetFunction("OnItemsInit"));
  mOnItemsReset.reset(style.GetFunction("OnItemsReset"));
  mChildrenText = style.GetString("childrenItems", "");
  // The window starts hidden unless the style sets "enabled".
  SetFlag(VK50::kWindowVisible, style.GetBool("enabled", false));
}

namespace {

// The window named "LockScreen" below the screen, which counts the clicks
// that found nothing; null when there is none.
TWindowRGBA* FindLockScreen() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr || manager->GetScreen() == nullptr) return nullptr;
  return TWindowRGBA::Cast(VK50::TWindow::FindChild(manager->GetScreen(), "LockScreen", -1));
}

}  // namespace

void TISpyWindow::Draw() {
  // The HUD is rebuilt on the next draw after RevealListItem marks it dirty, not at once.
  VK50::TDraw2d::GetInstance().SetBlendMode(0);
  if (mHudDirty) {
    mHudDirty = false;
    UpdateHud();
  }
}

bool TISpyWindow::OnMouseDown(const TPoint& point) {
  TGameBase* game = TGameBase::Get();
  if (game != nullptr && game->GetCapturedItem() != nullptr) game->ReturnCapturedItem();
  // The click point is turned into screen coordinates and then into the lock screen's local ones
  // before it is counted.
  if (TWindowRGBA* lock = FindLockScreen()) lock->CountMissedClick(lock->ScreenToLocal(LocalToScreen(point)));
  return true;
}

void TISpyWindow::SendEvent(int kind) {
  // The window's name goes with each event, so events from different scenes stay apart.
  TAchievementsManager::Create()->SendEvent(static_cast<std::uint32_t>(kind), GetName());
}

TGameItem* TISpyWindow::FindSceneItem(const TString& name) const {
  for (TGameItem* item : mSceneItems) {
    if (item->GetName() == name) return item;
  }
  return nullptr;
}

// --- showing and hiding ---

void TISpyWindow::CreateSceneItems() {
  // Runs once until DestroyItems resets mItemsCreated, and only when the style named child items.
  if (!mChildrenText.HasText() || mItemsCreated) return;
  TString imagePart;
  for (const char* extension : {".jpg", ".png", ".pvr"}) {
    // The first of the three extensions found on disk adds the image; the name passed on is mImage
    // without its extension.
    if (mImage.HasText() && VK50::FileExists(mImage + extension)) {
      imagePart = FormatString(", image = \"%s\"", EscapeLuaString(mImage));
      break;
    }
  }
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager != nullptr) {
    // The global is set before the dialog text runs, so the item scripts it creates can read it.
    manager->RunLuaWithWindow(this, TString("IsISpyContours = ") + (mContours ? "true" : "false"));
    // A non-serializable background item of the window's size comes first, then the style's child
    // items.
    manager->RunLuaWithWindow(
        this, FormatString("MakeDialog{ GameItem{ name='background_fake', x=0, y=0, w=%d, h=%d%s, "
                           "serializable=false}, %s}",
                           GetWidth(), GetHeight(), imagePart, mChildrenText));
  }
  mItemsCreated = true;
  InitHud();
}

void TISpyWindow::InitHud() {
  mListCount = 0;
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  for (int i = 0; i < kHudFxCount; ++i) {
    mHudFx[i] =
        screen != nullptr ? TFxEmitter::Cast(TWindow::FindChild(screen, TString::Printf("ISpyHUDFx_%d", i + 1), -1))
                          : nullptr;
  }
  mSceneItems.clear();
  EnumAvailableItemsSpider items(mSceneItems);
  VisitChildren(items, true);
  SetItemsNeighboursSpider neighbours(this);
  VisitChildren(neighbours, true);
  for (int k = 0; k < kMaxItems; ++k) {
    TWindow* slot = TWindow::FindChild(this, TString::Printf("ITEM%d", k), 1);
    // A lookup that yields the window itself counts as no slot.
    if (slot == this) slot = nullptr;
    // Only one kind of slot is kept: contour items in contour mode, text windows otherwise.
    mContourSlots[k] = mContours ? TGameItem::Cast(slot) : nullptr;
    mTextSlots[k] = mContours ? nullptr : VK50::CastToText(slot);
  }
  mFoundCount = 0;
  FillList(mNames[kLocalItemName]);
}

void TISpyWindow::RunOnLoaded() { CallWithoutArguments(mOnLoaded.get()); }

void TISpyWindow::SetShown(bool show) {
  if (show) {
    // The started event is sent once until Restart resets mStarted.
    if (!mStarted) {
      SendEvent(kGameEventISpyStarted);
      mStarted = true;
    }
    SendEvent(kGameEventISpyEntered);
  } else {
    SendEvent(kGameEventISpyExited);
  }
  SetFlag(VK50::kWindowVisible, show);
}

void TISpyWindow::DestroyItems() {
  mAniList.DeleteAll();
  DestroyWindowSpider destroy(VK50::TWindowManager::Get());
  VisitChildren(destroy, false);
  mChosen.clear();
  mItemsCreated = false;
  // Everything below pointed at the children just destroyed.
  mSceneItems.clear();
  std::fill(std::begin(mList), std::end(mList), nullptr);
  mListCount = 0;
  std::fill(std::begin(mTextSlots), std::end(mTextSlots), nullptr);
  std::fill(std::begin(mContourSlots), std::end(mContourSlots), nullptr);
  mLocalItem = nullptr;
  mLastFxItem = nullptr;
  // Looked up again when the scene is built: they need not outlive it.
  std::fill(std::begin(mHudFx), std::end(mHudFx), nullptr);
}

// --- the list ---

void TISpyWindow::SetLocalItem(const TString& name) {
  if (name.HasText()) {
    mNames[kLocalItemName] = name;
    // An empty name keeps the earlier name and item; the kept item is made available again.
    mLocalItem = TGameItem::Cast(TWindow::FindChild(this, name, 1));
  }
  if (mLocalItem != nullptr) mLocalItem->ApplyState(itAvailable, 1);
}

void TISpyWindow::AppendToList(TGameItem* item) {
  // Items beyond kMaxItems are dropped without notice.
  if (mListCount < kMaxItems) mList[mListCount++] = item;
}

void TISpyWindow::FillList(const TString& localItemName) {
  // A list that stays empty although there were candidates empties the
  // history of earlier lists and is chosen once more.
  if (!FillListOnce(localItemName)) FillListOnce(localItemName);
}

bool TISpyWindow::FillListOnce(const TString& localItemName) {
  SetLocalItem(localItemName);
  mListCount = 0;
  // During Replay the history is kept, so items of earlier lists are skipped.
  if (!mRestarting) mChosen.clear();
  // Returns true so that FillList does not try a second time on an empty scene.
  if (mSceneItems.empty()) return true;

  std::vector<TString> triggers;
  std::vector<TGameItem*> linked, plain;
  for (TGameItem* item : mSceneItems) {
    if (item->HasState(itTrigger)) {
      triggers.push_back(item->GetName());
      // Every trigger is made unavailable here; only triggers of listed hidden items are made
      // available again below.
      item->ApplyState(itAvailable, 0);
    }
    if (IsLinkedItem(item)) linked.push_back(item);
    // The local item goes first, before any drawn item.
    if (mNames[kLocalItemName].HasText() && item->GetName() == mNames[kLocalItemName]) {
      mChosen.insert(item);
      AppendToList(item);
    } else if (item->HasState(itAvailable) && !item->HasAnyFlag(itHidden | itTrigger | itIspyEliminate)) {
      plain.push_back(item);
    }
  }
  const bool hadCandidates = !linked.empty() || !plain.empty();
  std::vector<int> perTrigger(triggers.size(), 0);

  // Linked items first, up to half of them and a few per trigger. Without
  // any trigger there is no count to keep: linked items are unlimited.
  const int half = static_cast<int>(linked.size() / 2);
  int chosenLinked = 0;
  bool skipPlain = false;
  while (!linked.empty()) {
    TGameItem* item = TakeRandom(linked);
    if (mChosen.count(item) != 0) continue;
    int* counter = nullptr;
    if (!triggers.empty()) {
      std::size_t trigger = 0;
      for (std::size_t t = 0; t < triggers.size(); ++t) {
        // The last matching trigger wins; an item whose trigger is not among them counts against
        // trigger 0.
        if (triggers[t] == item->GetLinkedTrigger()) trigger = t;
      }
      counter = &perTrigger[trigger];
    }
    if ((counter == nullptr || *counter < kMaxLinkedPerTrigger) && item != mLocalItem) {
      if (counter != nullptr) ++*counter;
      ++chosenLinked;
      mChosen.insert(item);
      AppendToList(item);
    }
    // A candidate already chosen skips this check through continue, so only new draws can end the
    // loop early.
    if (chosenLinked >= half) break;
    // When linked items fill the list, no plain item is drawn.
    if (mListCount >= kMaxItems) skipPlain = true;
  }

  while (!skipPlain && mListCount < kMaxItems && !plain.empty()) {
    TGameItem* item = TakeRandom(plain);
    if (mChosen.count(item) != 0) continue;
    mChosen.insert(item);
    AppendToList(item);
  }

  // With candidates but an empty list, the history is cleared and false is returned, so FillList
  // draws once more from the full set.
  if (mListCount == 0) {
    mChosen.clear();
    return !hadCandidates;
  }

  // The item placed first (usually the local item) never stays first.
  if (mListCount >= 2) {
    int r = RandomBelow(static_cast<std::size_t>(mListCount));
    // For a list of 4, draws 0 and 1 both swap with position 1, 2 and 3 with themselves, so
    // position 1 is twice as likely.
    if (r == 0) r = 1;
    std::swap(mList[0], mList[r]);
  }
  // Linked items move among the visible ones. With no visible item there is
  // nothing to draw, and the order stays; chosen linked items beyond a full
  // list have no position to swap.
  const bool anyVisible =
      std::any_of(mList, mList + mListCount, [](const TGameItem* item) { return !item->HasState(itHidden); });
  // Each of the first chosenLinked positions swaps with a random visible position.
  for (int k = 0; anyVisible && k < chosenLinked && k < mListCount; ++k) {
    int j = 0;
    do {
      j = RandomBelow(static_cast<std::size_t>(mListCount));
    } while (mList[j]->HasState(itHidden));
    std::swap(mList[k], mList[j]);
  }

  for (int i = 0; i < mListCount; ++i) {
    const TGameItem* item = mList[i];
    if (!item->HasState(itHidden) || !item->GetLinkedTrigger().HasText()) continue;
    for (TGameItem* trigger : mSceneItems) {
      // The trigger is made available and marked as a trigger, so the player can reach the hidden
      // item.
      if (trigger->GetName() == item->GetLinkedTrigger()) trigger->ApplyState(itAvailable | itTrigger, 1);
    }
  }

  // A new list starts with every slot showing its own position.
  for (int k = 0; k < kMaxItems; ++k) {
    mSlotMap[k] = k;
    mSlotDone[k] = false;
  }
  // The HUD shows the new list before the script hook runs.
  UpdateHud();
  CallWithoutArguments(mOnItemsInit.get());
  return true;
}

void TISpyWindow::Restart() {
  if (mItemsCreated) {
    // With items already built the restart counts as a new start; otherwise the next SetShown
    // sends the start event.
    SendEvent(kGameEventISpyStarted);
    mStarted = true;
  } else {
    mStarted = false;
  }
  mFoundCount = 0;
  for (TGameItem* item : mSceneItems) {
    if (item->HasState(itTrigger)) continue;
    const bool hidden = item->HasState(itHidden);
    const bool found = item->HasState(itIspyEliminate);
    item->RestoreInitialState();
    // The item goes back to its first state but keeps its current hidden bit.
    item->SetState(hidden ? item->GetState() | itHidden : item->GetState() & ~itHidden);
    // Found items stay out of the new list, unless the scene is replayed.
    if (found && !mRestarting) item->SetState(item->GetState() & ~itAvailable);
  }
  CallWithoutArguments(mOnItemsReset.get());
  FillList(mNames[kLocalItemName]);
}

void TISpyWindow::Replay() {
  mNames[kLocalItemName] = TString();
  mLocalItem = nullptr;
  // mRestarting keeps found items available and keeps the history for this restart only.
  mRestarting = true;
  Restart();
  mRestarting = false;
}

bool TISpyWindow::IsOnList(TGameItem* item) const {
  // Hidden items never count as on the list.
  if (item == nullptr || item->HasState(itHidden)) return false;
  return std::find(mList, mList + mListCount, item) != mList + mListCount;
}

bool TISpyWindow::IsItemInList(const TString& name) const {
  if (!name.HasText()) return false;
  return std::any_of(mList, mList + mListCount, [&](const TGameItem* item) { return item->GetName() == name; });
}

// --- the HUD ---

void TISpyWindow::UpdateHud() {
  if (mContours) {
    SetItemImages();
  } else {
    UpdateTextHud();
  }
}

void TISpyWindow::UpdateTextHud() {
  for (int k = 0; k < kMaxItems; ++k) {
    VK50::TText* text = mTextSlots[k];
    if (text == nullptr) continue;
    // Slots past the list's end are emptied.
    if (k >= mListCount) {
      text->SetText(TString());
      continue;
    }
    const TGameItem* item = mList[k];
    text->SetText(ItemApi::GetItemString(item->GetName(), GetName()));
    // A hidden item takes the hidden colour first; among the rest, a slot map of -1 marks a found
    // entry.
    SetTextColour(text, item->HasState(itHidden) ? kHiddenColour : mSlotMap[k] == -1 ? kFoundColour : kWaitingColour);
  }
}

void TISpyWindow::SetItemImages() {
  for (int i = 0; i < mListCount; ++i) {
    const int slot = mSlotMap[i];
    // Entries without a live slot are skipped, so the map may hold -1 or a missing window.
    if (slot < 0 || slot >= kMaxItems || mContourSlots[slot] == nullptr) continue;
    TGameItem* contour = mContourSlots[slot];
    // A found slot's contour is hidden instead of redrawn.
    if (mSlotDone[slot]) {
      contour->ApplyState(itHidden, 1);
    } else {
      contour->SetImagePath(ContourImage(mList[i], mList[i]->HasState(itHidden)));
    }
  }
  // The game's hook runs only when the script defines it.
  RunIfDefined(VK50::GetGuiScript(), kHudHook);
}

TGameItem* TISpyWindow::GetHudSlot(TGameItem* item) const {
  for (int i = 0; i < mListCount; ++i) {
    // A found text entry has map -1 and yields null.
    if (mList[i] == item && mSlotMap[i] >= 0) return mContourSlots[mSlotMap[i]];
  }
  return nullptr;
}

VK50::TText* TISpyWindow::GetTextSlot(TGameItem* item) const {
  for (int i = 0; i < mListCount; ++i) {
    if (mList[i] == item && mSlotMap[i] >= 0) return mTextSlots[mSlotMap[i]];
  }
  return nullptr;
}

bool TISpyWindow::RevealListItem(TGameItem* item) {
  if (mContours) {
    TGameItem* slot = GetHudSlot(item);
    if (slot == nullptr) return false;
    slot->SetImagePath(ContourImage(item, false));
    // The change shows on the next Draw, which rebuilds the HUD.
    mHudDirty = true;
    return true;
  }
  VK50::TText* text = GetTextSlot(item);
  if (text == nullptr) return false;
  SetTextColour(text, kWaitingColour);
  return true;
}

void TISpyWindow::ShowHudFx(TGameItem* item) {
  // The same item twice in a row starts no new effect.
  if (item == mLastFxItem) return;
  if (TFxEmitter* emitter = mHudFx[mFxIndex]) {
    const TPoint centre = RectCentre(item->GetRect());
    emitter->SetPosition(centre.x, centre.y);
    emitter->LoadFx();
    emitter->ActivateFx();
  }
  // The index moves on even when this emitter is missing and wraps to 0 after the last one.
  mFxIndex = (mFxIndex + 1) % kHudFxCount;
  mLastFxItem = item;
}

TPoint TISpyWindow::GetHudSlotCenter(TGameItem* item) const {
  const int position = static_cast<int>(std::find(mList, mList + mListCount, item) - mList);
  // An item not on the list, or without a slot, gives (0, 0).
  if (position >= mListCount) return {0, 0};
  const int slot = mSlotMap[position];
  if (slot < 0) return {0, 0};
  TWindow* window = mContours ? static_cast<TWindow*>(mContourSlots[slot]) : mTextSlots[slot];
  if (window == nullptr) return {0, 0};
  const VK50::TRect r = window->GetScreenRect();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// --- finding ---

void TISpyWindow::OnItemFound(TGameItem* item) {
  ReportDebugLine(TString("Found: ") + item->GetName());
  int position = -1;
  // In text mode a found entry's map is -1, so it no longer matches here.
  for (int i = 0; i < mListCount && position < 0; ++i) {
    if (mList[i] == item && mSlotMap[i] >= 0) position = i;
  }
  if (position >= 0) {
    const int slot = mSlotMap[position];
    if (mContours) {
      // A missing slot window only loses its picture change.
      if (TGameItem* contour = mContourSlots[slot]) {
        const TString slotName = contour->GetName();
        // The slot fades over kHudStepSeconds; after that delay its image becomes the found item's
        // image and the HUD hook runs.
        ItemApi::DisappearItemByName(slotName, kHudStepSeconds);
        AniApi::DelayedCommand(kHudStepSeconds,
                               FormatString("SetItemImageFullPath(\"%s\", \"%s\")", EscapeLuaString(slotName),
                                            EscapeLuaString(item->GetImageName())));
        AniApi::DelayedHookCall(kHudStepSeconds, kHudHook);
      }
      mSlotDone[slot] = true;
    } else {
      if (VK50::TText* text = mTextSlots[slot]) SetTextColour(text, kFoundColour);
      mSlotMap[position] = -1;
    }
    if (item->HasAnim()) item->DetachAnim();
    item->ResetOwnTimer();
    ++mFoundCount;
    ReportDebugLine(FormatString("Found count: %d", mFoundCount));
    if (mFoundItemFunction != nullptr) {
      lua_State* state = mFoundItemFunction->GetLuaState();
      const TString name = item->GetName();
      // The item's name is pushed on the Lua stack before the call.
      lua_pushlstring(state, name.Data(), static_cast<std::size_t>(name.ByteLength()));
      mFoundItemFunction->Call(0, 1);
    }
  }
  // A find forgives the missed clicks counted by the lock screen.
  if (TWindowRGBA* lock = FindLockScreen()) lock->ForgiveMissedClicks();
  // Lowers the pending count and shows the back area when it reaches zero.
  SetBackAreaEnabled(true);
  SendEvent(kGameEventISpyItemFound);
  // The scene finishes once the found count reaches the list's length.
  if (mFoundCount >= mListCount) Finish();
}

TWindow* TISpyWindow::SetBackAreaEnabled(bool enable) {
  TWindow* backArea = TWindow::FindChild(this, "sceneBackArea", 1);
  if (backArea == nullptr || backArea == this) return nullptr;
  if (enable) {
    // Each disable raises the count and each enable lowers it: two disables and one enable keep
    // the area hidden, a second enable shows it.
    if (--mPendingEliminations <= 0) {
      mPendingEliminations = 0;
      backArea->SetFlag(VK50::kWindowVisible, true);
    }
  } else {
    ++mPendingEliminations;
    backArea->SetFlag(VK50::kWindowVisible, false);
  }
  return backArea;
}

void TISpyWindow::Finish() {
  if (mLocalItem != nullptr) mLocalItem->ApplyState(itHidden, 1);
  // kMaxItems marks a finished scene; Serialize then writes only this count.
  mFoundCount = kMaxItems;
  if (mOnDone.HasText()) {
    RunItemText(mOnDone);
  } else if (TGameBase* game = TGameBase::Get()) {
    game->NotifyMiniGameDone(GetName());
  }
  SendEvent(kGameEventISpyFinished);
}

// --- hints ---

TPoint TISpyWindow::GetHintPosition() const {
  // The first open item in list order gives the hint; a hidden item with a known trigger points at
  // its trigger.
  TPoint result{kNoHintCoordinate, kNoHintCoordinate};
  for (int i = 0; i < mListCount; ++i) {
    const TGameItem* item = mList[i];
    if (!IsOpen(item)) continue;
    result = RectCentre(item->GetRect());
    if (item->HasState(itHidden) && item->GetLinkedTrigger().HasText()) {
      if (const TGameItem* trigger = FindSceneItem(item->GetLinkedTrigger())) result = RectCentre(trigger->GetRect());
    }
    break;
  }
  return result;
}

bool TISpyWindow::GetHintItem(VK50::TLuaTable& table) const {
  for (int i = 0; i < mListCount; ++i) {
    const TGameItem* item = mList[i];
    if (!IsOpen(item)) continue;
    const TGameItem* target = item;
    if (item->HasState(itHidden)) {
      // Unlike GetHintPosition, a hidden item without a trigger is skipped here.
      if (!item->GetLinkedTrigger().HasText()) continue;
      target = FindSceneItem(item->GetLinkedTrigger());
      if (target == nullptr) continue;
    }
    const TPoint centre = RectCentre(target->GetRect());
    // The sparkle offset is cut toward zero: centre x 100 with offset -2.7 gives 98.
    const int x = VK50::TruncateToInt32(centre.x + std::trunc(static_cast<double>(target->GetSparkleOffset().x)));
    const int y = VK50::TruncateToInt32(centre.y + std::trunc(static_cast<double>(target->GetSparkleOffset().y)));
    std::unique_ptr<VK50::TLuaTable> position(VK50::TLuaTable::Create(table.GetLuaState(), x, y));
    if (position != nullptr) table.SetObject("targetPos", *position);
    table.SetString("targetName", item->GetName());
    // Set only when the hint points at a trigger and not at the item itself.
    if (target != item) table.SetString("targetTrigger", target->GetName());
    return true;
  }
  return false;
}

// --- saving ---

void TISpyWindow::SaveNames(TBuffer& buffer) const {
  // Names go in index order; LoadNames reads the same kNameCount strings.
  for (const TString& name : mNames) buffer.AppendString(name);
}

namespace {

// The saved icon is an image name: one outside the game's files (logged) is
// dropped.
void DropOutsideIcon(TString (&names)[TISpyWindow::kNameCount]) {
  TString& icon = names[TISpyWindow::kIconName];
  // A name that fails the check becomes empty.
  if (!VK50::CheckOutsideName(icon)) icon = TString();
}

}  // namespace

void TISpyWindow::TakeSavedNames(TString (&names)[kNameCount]) {
  DropOutsideIcon(names);
  for (int i = 0; i < kNameCount; ++i) mNames[i] = names[i];
}

bool TISpyWindow::LoadNames(TBuffer& buffer) {
  TString names[kNameCount];
  for (TString& name : names) name = buffer.ReadString();
  if (buffer.Failed()) return false;
  TakeSavedNames(names);
  return true;
}

void TISpyWindow::Serialize(TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  buffer.AppendInt(mFoundCount);
  // A finished scene saves only its count; Deserialize rebuilds the rest.
  if (mFoundCount >= kMaxItems) return;
  buffer.AppendByte(mStarted ? 1 : 0);
  SaveNames(buffer);
  buffer.AppendInt(mListCount);
  for (int i = 0; i < mListCount; ++i) buffer.AppendString(mList[i]->GetName());
  // Map entries follow the names in list order; Deserialize reads them in that order.
  for (int i = 0; i < mListCount; ++i) buffer.AppendInt(mSlotMap[i]);
  if (mContours) {
    // All kMaxItems flags are saved, not only those of listed items, and only in contour mode.
    for (bool done : mSlotDone) buffer.AppendByte(done ? 1 : 0);
  }
  // The found count is written a second time here, ahead of the animations.
  buffer.AppendInt(mFoundCount);
  TAniList::Save(buffer, mAniList);
}

bool TISpyWindow::HasUnfoundCandidates() const {
  for (const TGameItem* item : mSceneItems) {
    // Follows Restart: triggers, found items and the local item are never drawn.
    if (item->HasState(itTrigger) || item->HasState(itIspyEliminate) || item == mLocalItem) continue;
    // The state the restart gives the item: its first one, hidden as now.
    const std::uint32_t restored = (item->GetInitialState() & ~itHidden) | (item->GetState() & itHidden);
    if ((restored & itAvailable) == 0 || (restored & (itTrigger | itIspyEliminate)) != 0) continue;
    // A visible item, or a hidden one with a trigger, can be drawn.
    if ((restored & itHidden) == 0 || item->GetLinkedTrigger().HasText()) return true;
  }
  return false;
}

void TISpyWindow::RestartWithNewList() {
  // The saved local item is found again before the restart draws the list.
  SetLocalItem(mNames[kLocalItemName]);
  Restart();
  UpdateHud();
}

bool TISpyWindow::Deserialize(TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  const std::int32_t found = buffer.ReadInt();
  if (buffer.Failed()) return false;
  if (found >= kMaxItems) {
    // A finished scene comes back with a new list when there is something
    // left to list. A restart keeps found items off the new list but brings
    // them back into the picture, so with nothing else to find it would show
    // every found item again under an empty list: the scene stays as it was
    // left instead.
    if (HasUnfoundCandidates()) {
      // Builds a new list from what is left to find.
      RestartWithNewList();
    } else {
      mListCount = 0;
      mFoundCount = kMaxItems;
      UpdateHud();
    }
    return true;
  }
  // Everything is read and checked before anything changes.
  const bool started = buffer.ReadByte() != 0;
  TString names[kNameCount];
  for (TString& name : names) name = buffer.ReadString();
  const std::int32_t count = buffer.ReadInt();
  // The count must lie in 0 to kMaxItems.
  bool ok = !buffer.Failed() && count >= 0 && count <= kMaxItems;
  TString listNames[kMaxItems];
  std::int32_t slots[kMaxItems] = {};
  for (std::int32_t i = 0; ok && i < count; ++i) listNames[i] = buffer.ReadString();
  for (std::int32_t i = 0; ok && i < count; ++i) {
    slots[i] = buffer.ReadInt();
    // A slot must lie in -1 to kMaxItems - 1; -1 is a found text entry.
    ok = slots[i] >= -1 && slots[i] < kMaxItems;
  }
  bool done[kMaxItems] = {};
  if (ok && mContours) {
    // Read only in contour mode and for all kMaxItems slots, as Serialize writes them.
    for (bool& flag : done) flag = buffer.ReadByte() != 0;
  }
  const std::int32_t foundAgain = buffer.ReadInt({0, kMaxItems});
  ok = ok && !buffer.Failed();
  if (!ok) {
    VK50::Log(FormatString("ERROR: TISpyWindow: damaged saved state of %s, the scene starts again", GetName()));
    // Nothing from this buffer is applied; the scene draws a new list and false is returned.
    RestartWithNewList();
    return false;
  }
  mStarted = started;
  TakeSavedNames(names);
  mListCount = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // An item that no longer exists drops out of the list.
    if (TGameItem* item = TGameItem::Cast(TWindow::FindChild(this, listNames[i], 1))) AppendToList(item);
  }
  for (std::int32_t i = 0; i < count; ++i) mSlotMap[i] = slots[i];
  if (mContours) std::copy(std::begin(done), std::end(done), std::begin(mSlotDone));
  mFoundCount = foundAgain;
  UpdateHud();
  SetBackAreaEnabled(true);
  // A load starts with no pending eliminations and the back area shown.
  mPendingEliminations = 0;
  // The animation list is read last, and its result is the result of the load.
  return TAniList::Load(mAniList, buffer);
}
