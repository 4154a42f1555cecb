/*
 * A game item window: it reads its description keys when initialised, keeps a set of state bits
 * and runs their effects, and removes itself from the game's and the inventory's records when
 * deleted. ApplyState clears bits (mode 0) or sets them (mode 1) and then hands the flags to
 * PerformState, which starts an image swap, an i-spy flight, or the move into the inventory or the
 * elimination. An item going into the inventory either joins a stack entry found by the inventory,
 * or flies as the entry that MakeStackEntry finds or builds. PostChildrenInit reads the keys,
 * snapshots the initial state, then applies the layout keys and centre-code placement. Free
 * functions look items up by name.
 */
#include "game/items/TGameItem.h"

#include <cmath>

#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TLoadingScreen.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TTexture.h"
#include "core/script/LuaBinding.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"
#include "game/items/GameAniFunctions.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TGameBase.h"
#include "game/base/TGameTimer.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameInventory.h"
#include "game/items/TISpyWindow.h"
#include "platform/win32_system.h"

using VK50::TPoint;
using VK50::TString;
using VK50::TTypeIdentity;
using VK50::TWindow;

namespace {

// As a float this default rounds to 100000000, which is not below kGlobalOriginLimit, so an absent
// global origin key reads as no global origin.
constexpr float kNoGlobalOrigin = 99999999.9f;
constexpr float kGlobalOriginLimit = 100000000.0f;

// Both tests accept the same integers, 79001 to 80999; only a coordinate in this range is treated
// as a centre code by PlaceByCentreCodes.
bool IsCentreCodeX(int x) { return x > 79000 && x < 81000; }
bool IsCentreCodeY(int y) { return y >= 79001 && y <= 80999; }

}  // namespace

// The factory's address is the type identity that IsA and Cast compare against, so it has to stay
// a function distinct from every other.
VK50_NO_ICF TWindow* GameItem() { return new TGameItem; }

TGameItem::TGameItem() = default;

// Removing itself from the game and the inventory keeps their slots and lists from naming a
// deleted item.
TGameItem::~TGameItem() {
  if (mAnimUseCount > 0 && HasAnim()) DetachAnim();
  if (TGameBase* game = TGameBase::Get()) game->ForgetItem(this);
  if (TGameInventory* inventory = TGameInventory::Get()) inventory->ForgetItem(this);
}

bool TGameItem::IsA(TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameItem) || TWindowRGBA::IsA(identity);
}

TGameItem* TGameItem::Cast(TWindow* window) {
  return VK50::CastByIdentity<TGameItem>(window, VK50::TypeIdentityOf(&GameItem));
}

bool TGameItem::IsClickTrigger() const {
  return HasState(itTrigger) && !HasState(itNotZoomArea) && (mOnClick.HasText() || mOnLocate.HasText());
}

// --- state ---

bool TGameItem::ApplyState(std::uint32_t flags, int mode) {
  TGameBase* game = TGameBase::Get();
  if (mode == 0) {
    if ((flags & itAvailable) != 0 && HasState(itIspyEffect)) SetSparkleActive(false);
    if ((flags & itDisabled) != 0) SetFlag(VK50::kWindowVisible, true);
    if ((flags & itGoInventory) != 0 && game != nullptr && !game->IsMovingToInventoryBusy()) {
      std::erase(game->GetMovingToInventory(), this);
    }
    mState &= ~flags;
    return true;
  }
  if (mode == 1) {
    if (flags == 0) {
      mState = 0;
      return true;
    }
    // Setting flags that HasState already reports does nothing and succeeds, so a repeated request
    // does not start an effect twice.
    if (HasState(flags)) return true;
    if (HasState(itTrigger) && (flags & (itUsable | itGoInventory)) != 0) return false;
    if ((flags & itGoInventory) != 0 && game != nullptr) {
      // Equal neighbours in the list are one entry.
      std::vector<TGameItem*>& moving = game->GetMovingToInventory();
      // Only the last element is compared: A, A becomes one entry, but A, B, A stays three.
      if (moving.empty() || moving.back() != this) moving.push_back(this);
    }
    mState |= flags;
    if ((flags & itAvailable) != 0 && HasState(itIspyEffect)) SetSparkleActive(true);
    // A disabled item is hidden unless it is going to the inventory, which keeps it visible for
    // its flight.
    if ((flags & itDisabled) != 0 && !HasState(itGoInventory)) SetFlag(VK50::kWindowVisible, false);
    if ((flags & itGoEliminate) != 0) StartEliminate();
  }
  return PerformState(flags);
}

// Setting comes before clearing, so a bit named in both ends up cleared.
void TGameItem::ApplyDeferredState(std::uint32_t setBits, std::uint32_t clearBits) {
  if (setBits != 0) ApplyState(setBits, 1);
  if (clearBits != 0) ApplyState(clearBits, 0);
}

void TGameItem::StartEliminate() {
  mEliminateActive = true;
  mEliminateTime = 0;
  mEliminateDuration = 0.5f;
}

bool TGameItem::PerformState(std::uint32_t flags) {
  // The checks run in order, and the first match returns. The swap bit is cleared at once, so it
  // only triggers the blend and is never kept as a state.
  if ((flags & itSwapImages) != 0) {
    mState &= ~itSwapImages;
    mHudBlendTime = 0;
    mHudBlendActive = true;
    StartAnimTask();
    return true;
  }
  if ((flags & itIspyEliminate) != 0) {
    mState &= ~(itAvailable | itHidden);
    UpdateCenter();
    BringItemToFront();
    mHudFlightTime = 0;
    mHudFlightDuration = 1.0f;
    mHudFlightActive = true;
    TISpyWindow* scene = TISpyWindow::Cast(GetParent());
    // The flight aims at the HUD slot when the parent is an i-spy scene; otherwise it aims at the
    // item's own centre.
    mHudFlightTarget = scene != nullptr ? scene->GetHudSlotCenter(this) : mCenter;
    StartAnimTask();
    PlayItemSound("audio/common/ispy_sound.ogg");
    return true;
  }
  // Flags holding none of the handled bits perform nothing and report false.
  if ((flags & (itGoInventory | itGoEliminate)) != 0) return PerformGoInventoryOrEliminate(flags);
  return false;
}

bool TGameItem::PerformGoInventoryOrEliminate(std::uint32_t flags) {
  TGameBase* game = TGameBase::Get();
  TGameInventory* inventory = TGameInventory::Get();
  // A full inventory refuses an item that needs a new slot before anything
  // changes: the item stays where it is instead of flying to no slot.
  if ((flags & itGoInventory) != 0 && inventory != nullptr && !inventory->CanTake(this)) {
    mState &= ~itGoInventory;
    if (game != nullptr) std::erase(game->GetMovingToInventory(), this);
    return false;
  }
  const bool wasShown = IsShown();
  // The item is lifted and any drag of it is cancelled before either branch, so it no longer sits
  // in a slot or under the cursor.
  LiftToGameField();
  if (GetHeldItem() == this) CancelDrag();

  if ((flags & itGoInventory) != 0) {
    // An item already being eliminated drops the inventory request instead.
    if (HasState(itGoEliminate)) {
      mState &= ~itGoInventory;
      return false;
    }
    // A temporal item is eliminated instead of being stored.
    if (HasState(itTemporal)) {
      ApplyState(itGoEliminate, 1);
      mState &= ~itGoInventory;
      return false;
    }
    mState &= ~(itAvailable | itHidden | itDisabled | itInactive);
    BringItemToFront();
    SetFlag(VK50::kWindowVisible, true);
    TWindow* entry = inventory != nullptr ? inventory->FindItem(this) : nullptr;
    TWindow* flier = nullptr;
    // When the inventory already holds a stack entry, that entry is marked usable and this item
    // itself flies, flagged to join the stack. Otherwise the flier is the entry MakeStackEntry
    // returns, which may be this item itself.
    if (entry != nullptr) {
      mState |= itJoinStack;
      if (TGameItem* stack = Cast(entry)) stack->ApplyState(itUsable, 1);
      flier = this;
    } else {
      flier = MakeStackEntry();
      mState |= itUsable;
    }
    if (flier != nullptr) {
      TGameItem* flying = Cast(flier);
      const bool temporal = flying != nullptr && flying->HasState(itTemporal);
      // Only a non-temporal item that was shown before the lift is added, and it is forced in; the
      // inventory's visibility and buttons are refreshed either way.
      if (!temporal && wasShown && flying != nullptr && inventory != nullptr) inventory->AddItem(flying, true);
      if (inventory != nullptr) {
        inventory->UpdateItemVisibility();
        inventory->UpdateScrollButtons();
      }
    }
    if (game != nullptr) {
      game->SetInventoryFlyItem(Cast(flier != nullptr ? flier : this));
      game->UpdateInventoryFx();
    }
    return true;
  }

  // Elimination path: the slot goes first. A shown item then plays out through its animation task
  // and returns true; a hidden one is hidden at once with its eliminate bit and effect cleared,
  // and returns false.
  if (inventory != nullptr && inventory->HoldsItem(this)) inventory->RemoveItem(this);
  mState &= ~itAvailable;
  UpdateCenter();
  if (wasShown) {
    StartAnimTask();
    return true;
  }
  SetFlag(VK50::kWindowVisible, false);
  mState &= ~itGoEliminate;
  mEliminateActive = false;
  return false;
}

TWindow* TGameItem::MakeStackEntry() {
  // countableName defaults to the item's own name, so usually the lookup finds this very item and
  // the return at the entry == this check below leaves everything unchanged.
  TWindow* entry = FindBelowGameWindow(mCountableName);
  if (entry == nullptr) {
    // The values travel as a table the constructor reads; no name or path
    // becomes Lua source.
    entry = MakeItemFromScript(this, {"InitCountableItems", "GameItem"},
                               {{"name", mCountableName}, {"hudimage", mHudImage}},
                               {{"x", mInitialX}, {"y", mInitialY}});
    if (entry == nullptr) return nullptr;
    if (TGameItem* made = Cast(entry)) made->LoadImage();
  }
  if (entry == this) return entry;
  // The original hides and the entry takes its place in the game's moving-to-inventory list.
  SetFlag(VK50::kWindowVisible, false);
  TGameItem* stack = Cast(entry);
  if (TGameBase* game = TGameBase::Get(); game != nullptr && stack != nullptr) {
    std::erase(game->GetMovingToInventory(), this);
    game->GetMovingToInventory().push_back(stack);
  }
  // A found window that is not a game item is returned without copying anything onto it.
  if (stack == nullptr) return entry;
  stack->StandInFor(*this);
  if (mTexture != nullptr) {
    stack->mTexture = mTexture;
    // The inventory's save names the picture the entry shows.
    stack->SetImageName(mImagePath);
    stack->TakeSizeOf(*this);
  }
  if (mHudTexture != nullptr) {
    stack->mHudTexture = mHudTexture;
    stack->mHudW = mHudW;
    stack->mHudH = mHudH;
    stack->mHudImage = mHudImage;
  }
  stack->mHudImageFactor = mHudImageFactor;
  // An entry never drawn (hidden until now) has not measured its HUD size,
  // which its flight into the inventory shrinks it to: measured now, from
  // the size it took, it does not shrink to nothing.
  if (stack->mHudW == -1 && stack->mHudH == -1) stack->LoadImage();
  // An entry starts with a count of at least 1.
  if (stack->mCount < 1) stack->mCount = 1;
  stack->LiftToGameField();
  return entry;
}

void TGameItem::StandInFor(const TGameItem& item) {
  ApplyState(itUsable, 1);
  // The entry appears where the item was, usable, in front and visible.
  SetPosition(item.GetRect().left, item.GetRect().top);
  BringItemToFront();
  SetFlag(VK50::kWindowVisible, true);
}

void TGameItem::TakeSizeOf(const TGameItem& item) {
  mScale = item.mScale;
  if (item.mTexture != nullptr) {
    // The size is the texture's size times the scale, truncated: a 200 px wide texture at scale
    // 0.5 gives 100.
    mItemWidth = VK50::TruncateToInt32(static_cast<float>(item.mTexture->GetWidth()) * item.mScale);
    mItemHeight = VK50::TruncateToInt32(static_cast<float>(item.mTexture->GetHeight()) * item.mScale);
  }
  SetSize(item.GetWidth(), item.GetHeight());
}

// --- description keys ---

void TGameItem::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  LoadShapes(style);
  // Long scene builds keep the loading screen moving (it limits itself).
  if (VK50::TLoadingScreen* loading = VK50::TLoadingScreen::GetExisting()) loading->Draw();
  if (GetName() == TString("ForcedFadeScreen") && !HasOwnTimer()) SetOwnTimer(true);
  ReadDescriptionKeys(style);
  // The same condition as IsClickTrigger: clickable triggers get itNoPixelMap.
  if (HasState(itTrigger) && !HasState(itNotZoomArea) && (mOnClick.HasText() || mOnLocate.HasText())) {
    ApplyState(itNoPixelMap, 1);
  }
  // The snapshot is taken after the description keys but before the layout keys, so x0, y0,
  // fullscreen and centre codes can still change the initial position afterwards.
  RememberInitialState();
  ReadLayoutKeys(style);
  PlaceByCentreCodes(style);
  const TWindow* parent = GetParent();
  const int pw = parent != nullptr ? parent->GetWidth() : 0;
  const int ph = parent != nullptr ? parent->GetHeight() : 0;
  const VK50::TRect rect = GetRect();
  // An item lying outside its parent's area, for example at a negative left, loads its image here.
  if (rect.left < 0 || rect.top < 0 || rect.left > pw || rect.top > ph) LoadImage();
}

void TGameItem::ReadDescriptionKeys(VK50::TWindowStyle& style) {
  mOffsetX = style.GetInt("offset_x", 0);
  mOffsetY = style.GetInt("offset_y", 0);
  mCountableName = style.GetString("countableName", GetName());
  mDragItemName = style.GetString("dragItemName", TString());
  mState = static_cast<std::uint32_t>(style.GetInt("state", 0));
  mScale = static_cast<float>(style.GetNumber("scale", 1.0));
  mHudScale = static_cast<float>(style.GetNumber("hudscale", 1.0));
  mMaxCount = style.GetInt("maxcount", 1);
  // Without a "count" key, a non-countable item (maxcount 1 or less) starts at 1 and a countable
  // one at 0; with maxcount 5, the count is 0.
  mCount = style.GetInt("count", mMaxCount <= 1 ? 1 : 0);
  mUseCount = style.GetInt("useCount", 1);
  mOriginX = static_cast<float>(style.GetNumber("origin_x", 0));
  mOriginY = static_cast<float>(style.GetNumber("origin_y", 0));
  mOriginOffset = {mOriginX, mOriginY};
  mSparkleOffset = {static_cast<float>(style.GetNumber("sparkle_x", 0)),
                    static_cast<float>(style.GetNumber("sparkle_y", 0))};
  mMapSpeed = {static_cast<float>(style.GetNumber("mapspeed_x", 0)),
               static_cast<float>(style.GetNumber("mapspeed_y", 0))};
  if (mMapSpeed.x != 0 || mMapSpeed.y != 0) StartAnimTask();
  mAngleDegrees = static_cast<float>(style.GetNumber("angle", 0));
  // Degrees become radians: 90 gives pi/2.
  mAngle = mAngleDegrees * VK50::kPi / 180.0f;
  mHFlip = style.GetBool("hFlip", mHFlip);
  mVFlip = style.GetBool("vFlip", mVFlip);
  mSkewX = static_cast<float>(style.GetNumber("skewX", 0)) * VK50::kPi / 180.0f;
  mSkewY = static_cast<float>(style.GetNumber("skewY", 0)) * VK50::kPi / 180.0f;
  mZoomX = static_cast<float>(style.GetNumber("zoomX", 1.0));
  mZoomY = static_cast<float>(style.GetNumber("zoomY", 1.0));
  mUserData = style.GetInt("userdata", 0);
  mMorphTime = style.GetInt("morphTime", 0);
  // Without a morphPhase key, the phase is a random value from 0 to 5000.
  mMorphPhase = style.Has("morphPhase") ? style.GetInt("morphPhase", 0) : crt_rand() % 5001;
  mFrontmost = style.GetBool("frontmostdepth", false);
  mBackmost = style.GetBool("backmostdepth", false);
  mLooped = style.GetBool("looped", true);
  mAnimationPath = style.GetString("animation", TString());
  mMorphMode = style.GetInt("morphMode", 0);
  // The size is reset to 1 by 1 here; ReadLayoutKeys later takes it from fullscreen, w and h.
  mItemWidth = 1;
  mItemHeight = 1;
  if (mAnimationPath.HasText()) {
    SetAnimationAsset(mAnimationPath, mMorphTime, mLooped, "main");
    // The "start" key is read only when an animation is set.
    mStarted = style.GetBool("start", true);
  }
  mBlend = style.GetInt("blend", 0);
  mImagePath = style.GetString("image", TString());
  mDragImage = style.GetString("dragimage", TString());
  mTraceImage = style.GetString("traceImage", TString());
  if (mTraceImage.HasText()) mTraceTexture = VK50::TTexture::GetTexture(mTraceImage);
  mLinkedTrigger = style.GetString("linked_trigger", TString());
  mHudImageFactor = static_cast<float>(style.GetNumber("HudImageFactor", 0));
  mTip = style.GetString("Tip", TString());
  mTipColour = style.GetColor("TipColor", VK50::TColor());
  mOnLocate = style.GetString("OnLocate", TString());
  mOnSetCursor = style.GetString("OnSetCursor", TString());
  mOnUse = style.GetString("OnUse", TString());
  mOnBeginDrag = style.GetString("OnBeginDrag", TString());
  mOnDrag = style.GetString("OnDrag", TString());
  mOnEndDrag = style.GetString("OnEndDrag", TString());
  mOnCancel = style.GetString("OnCancel", TString());
  mOnMouseEnter = style.GetString("OnMouseEnter", TString());
  mOnMouseLeave = style.GetString("OnMouseLeave", TString());
  mOnMouseMove.reset(style.GetFunction("OnMouseMove"));
  mOnMouseUp = style.GetString("OnMouseUp", TString());
  mOnOnceAppear = style.GetString("OnOnceAppear", TString());
  RegisterUpdateItemCenter();
  // "OnAnimation": a function animation of the item, run by its scene.
  if (VK50::TLuaFunction* animation = style.GetFunction("OnAnimation")) StartAniFunc(this, animation);
  mAttachCount = 0;
  if (std::unique_ptr<VK50::TLuaTable> attach{style.GetTable("attach")}) {
    if (attach->GetType() == LUA_TTABLE) {
      // At most kMaxAttachRead names are read, and mAttachCount counts them. An "attach" value
      // that is not a table is ignored.
      const int n = std::min(attach->GetLength(), kMaxAttachRead);
      for (int i = 1; i <= n; ++i) mAttachNames[mAttachCount++] = attach->GetStringAt(i, TString());
    }
  }
  mOnClick = style.GetString("OnClick", TString());
  mHudImage = style.GetString("hudimage", TString());
  mSwapImage = style.GetString("swapimage", TString());
  if (mSwapImage.HasText()) {
    // The "swaped" key counts only when a swap image is named; a swapped item starts with the swap
    // factor at 1.
    mSwapped = style.GetBool("swaped", mSwapped);
    if (mSwapped) mSwapFactor = 1;
  }
}

void TGameItem::ReadLayoutKeys(VK50::TWindowStyle& style) {
  if (style.GetBool("fullscreen", false) && mTexture != nullptr && mTexture->GetWidth() > 0 &&
      mTexture->GetHeight() > 0) {
    // The mapping offset is the initial position as a negative fraction of the texture: x 100 on a
    // 1000 px texture gives -0.1. The keys read below can still override the size and initial
    // place.
    mMappingOffset = {-static_cast<float>(mInitialX) / static_cast<float>(mTexture->GetWidth()),
                      -static_cast<float>(mInitialY) / static_cast<float>(mTexture->GetHeight())};
    mItemWidth = 1024;
    mItemHeight = 768;
    mInitialX = mInitialY = 0;
    SetPosition(0, 0);
    mMappingStretch = false;
  }
  // Without a "clip" key, the clip mode is left unchanged; true gives 1 and false gives 2.
  if (style.Has("clip")) mClipMode = style.GetBool("clip", false) ? 1 : 2;
  mClipByParent = style.GetBool("clipByParent", false);
  mMappingStretch = style.GetBool("mappingStretch", mMappingStretch);
  mInitialX = style.GetInt("x0", mInitialX);
  mInitialY = style.GetInt("y0", mInitialY);
  mItemWidth = style.GetInt("w", mItemWidth);
  mItemHeight = style.GetInt("h", mItemHeight);
  SetSize(mItemWidth, mItemHeight);

  UpdateCenter();
  const float globalX = static_cast<float>(style.GetNumber("global_origin_x", kNoGlobalOrigin));
  mHasGlobalOriginX = globalX < kGlobalOriginLimit;
  if (mHasGlobalOriginX) {
    mGlobalOriginX = globalX;
    // A global origin is kept as an offset from the item's current centre, which is why
    // UpdateCenter runs first.
    mOriginOffset.x = globalX - static_cast<float>(mCenter.x);
  }
  const float globalY = static_cast<float>(style.GetNumber("global_origin_y", kNoGlobalOrigin));
  mHasGlobalOriginY = globalY < kGlobalOriginLimit;
  if (mHasGlobalOriginY) {
    mGlobalOriginY = globalY;
    mOriginOffset.y = globalY - static_cast<float>(mCenter.y);
  }
  if (mFrontmost) Reorder(1, nullptr);
  // With both depth flags set, the backmost reorder runs last and wins.
  if (mBackmost) Reorder(0, nullptr);

  const TWindow* parent = GetParent();
  if (style.GetBool("randompos", false) && parent != nullptr) {
    // A random place keeps a 16 px margin on every side: for a parent 800 px wide and an item 100
    // px wide, rx is 668, left runs from 16 to 684 and the right edge stays at most 784. A parent
    // too small for the margins leaves the item in place.
    const int rx = parent->GetWidth() - GetWidth() - 32;
    const int ry = parent->GetHeight() - GetHeight() - 32;
    if (rx > 0 && ry > 0) {
      const int left = 16 + crt_rand() % (rx + 1);
      const int top = 16 + crt_rand() % (ry + 1);
      SetPosition(left, top);
    }
  }
  if (HasState(itDisabled)) {
    SetFlag(VK50::kWindowVisible, false);
    LoadImage();
  }
  // The centre is recomputed after the fullscreen, random and size changes above.
  UpdateCenter();
  if (VK50::TWindowAnim* anim = GetAnim()) {
    if (auto clock = GetWindowAnimClock(TGameBase::Get())) anim->SetClock(clock);
  }
}

void TGameItem::PlaceByCentreCodes(VK50::TWindowStyle& style) {
  const int maxw = VK50::TruncateToInt32(style.GetNumber("maxw", 0));
  const int maxh = VK50::TruncateToInt32(style.GetNumber("maxh", 0));
  const int x = VK50::TruncateToInt32(style.GetNumber("x", 0));
  const int y = VK50::TruncateToInt32(style.GetNumber("y", 0));
  const bool codeX = IsCentreCodeX(x);
  const bool codeY = IsCentreCodeY(y);
  if (!codeX && !codeY) return;
  LoadImage();
  float w = static_cast<float>(GetWidth());
  float h = static_cast<float>(GetHeight());
  // A zero height gives an aspect of 1, so no division by zero happens.
  const float aspect = h != 0 ? w / h : 1.0f;
  // The limits shrink the item while keeping its aspect: 200 by 100 with maxw 100 becomes 100 by
  // 50; maxh then applies to the result.
  if (maxw > 0 && static_cast<float>(maxw) < w) {
    w = static_cast<float>(maxw);
    h = aspect != 0 ? w / aspect : h;
  }
  if (maxh > 0 && static_cast<float>(maxh) < h) {
    h = static_cast<float>(maxh);
    w = h * aspect;
  }
  const TWindow* parent = GetParent();
  const int pw = parent != nullptr ? parent->GetWidth() : 0;
  const int ph = parent != nullptr ? parent->GetHeight() : 0;
  // Each axis is decoded on its own: a plain coordinate on the other axis
  // keeps its place.
  const int left = codeX ? pw / 2 - VK50::TruncateToInt32(w * 0.5f) + (x - VK50::kLayoutCenter) : GetRect().left;
  const int top = codeY ? ph / 2 - VK50::TruncateToInt32(h * 0.5f) + (y - VK50::kLayoutCenter) : GetRect().top;
  SetPosition(left, top);
  SetSize(VK50::TruncateToInt32(w), VK50::TruncateToInt32(h));
}

void TGameItem::RememberInitialState() {
  mInitialAngle = mAngle;
  mInitialColour = GetColor();
  mInitialScale = mScale;
  mInitialState = mState;
  mInitialImage = mImagePath;
  mInitialX = GetRect().left;
  mInitialY = GetRect().top;
}

// --- lookups ---

TGameItem* FindGameItemByName(const TString& name) {
  // The search starts at the game window when one exists, otherwise at the root. A found window
  // that is not a game item gives null.
  TWindow* root = TGameBase::Get();
  if (root == nullptr) root = GetRootWindow();
  return TGameItem::Cast(FindWindowInGame(root, name));
}

bool IsItemState(const TString& name, std::uint32_t bits) {
  TGameItem* item = FindGameItemByName(name);
  return item != nullptr && item->HasState(bits);
}

bool IsItemCountMax(const TString& name) {
  TGameItem* item = FindGameItemByName(name);
  // With the default maxcount of 1, an item whose count is 1 already counts as full.
  return item != nullptr && item->GetCount() >= item->GetMaxCount();
}

void UpdateItemCenter(TString name) {
  TString rest = name;
  // The lookup can shorten rest. When a scene is found, the item is searched in it by that
  // remainder; when none is found and the name is unchanged, the whole name is searched below the
  // game window.
  TWindow* scene = FindPrefixedWindow(rest);
  TWindow* item = nullptr;
  if (scene != nullptr) {
    item = TWindow::FindChild(scene, rest, -1);
  } else if (!(rest == name)) {
    return;  // a prefix naming no scene
  } else {
    item = FindBelowGameWindow(name);
  }
  if (TGameItem* found = TGameItem::Cast(item)) found->UpdateCenter();
}
