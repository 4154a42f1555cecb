// The item's timed effects, run by its window animation task every 20 ms on
// the game clock while an effect needs it (animUseCount), and its alpha
// fades.
#include <algorithm>
#include <cmath>

#include "core/foundation/TClock.h"
#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TTexture.h"
#include "core/sound/TSoundManager.h"
#include "game/base/ItemSetters.h"
#include "game/base/TAni.h"
#include "game/base/TGameBase.h"
#include "game/items/ItemLookups.h"
#include "game/base/TGameTimer.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using VK50::TPoint;
using VK50::TString;
using VK50::TWindow;

namespace {

// One full turn in radians: StartSpinTurn spins by it, and Wobble takes its sine over one and a
// half turns.
constexpr float kTwoPi = 2.0f * VK50::kPi;
// Shared by every item and set only through SetAnimationFreeze; while it is on, FadeTo's
// zero-second fade adds nothing to mAnimUseCount.
bool sAnimationFreeze = false;

float Wobble(float p) { return 1.0f + 0.2f * std::sin(kTwoPi * 1.5f * p); }

}  // namespace

void TGameItem::SetAnimationFreeze(bool on) { sAnimationFreeze = on; }
bool TGameItem::IsAnimationFreeze() { return sAnimationFreeze; }

// --- alpha fades ---

void TGameItem::FadeTo(float alpha, float seconds) {
  // A fade that is still running gives back its task use before the new fade decides whether to
  // take one.
  CancelFade();
  // Fading to any visible alpha puts an item that is not yet on the scene's list onto it.
  if (TISpyWindow* scene = TISpyWindow::Cast(GetParent()); alpha > 0 && scene != nullptr && !scene->IsOnList(this)) {
    scene->RevealListItem(this);
  }
  const TWindow* parent = GetParent();
  // Under a hidden parent no fade runs: the alpha is set at once. Only the targets 1 and 0 change
  // the hidden state and the visible flag; values in between leave them as they were.
  if (parent != nullptr && !parent->IsShown()) {
    if (alpha == 1) {
      mState &= ~itHidden;
      SetFlag(VK50::kWindowVisible, true);
    } else if (alpha == 0) {
      mState |= itHidden;
      SetFlag(VK50::kWindowVisible, false);
    }
    SetAlpha(alpha);
    return;
  }
  // Reached while the item is shown or its target is above zero; a hidden item faded to zero falls
  // through to the end and stays hidden.
  if (IsShown() || alpha != 0) {
    // A fade-in on a hidden item starts from full transparency rather than from the alpha it kept.
    if (alpha > 0 && (HasState(itHidden) || !IsShown())) {
      mState &= ~itHidden;
      SetFlag(VK50::kWindowVisible, true);
      SetAlpha(0);
    }
    // An immediate fade ends at once and gives one use back.
    if (seconds == 0) {
      if (!sAnimationFreeze) ++mAnimUseCount;
    }
    TWindowRGBA::FadeTo(alpha, seconds);
    // Only a timed fade takes a task use; CancelFade or OnFadeFinished gives it back.
    if (seconds > 0) StartAnimTask();
    return;
  }
  mState |= itHidden;
  SetAlpha(0);
}

// Returns early without a fade object, so a second call releases no further use.
void TGameItem::CancelFade() {
  if (GetFade() == nullptr) return;
  ReleaseAnimTask();
  TWindowRGBA::CancelFade();
}

// An ordinary item is marked hidden once its alpha reaches 0. An item marked itIspyEliminate is
// hidden and reported found to the scene, but only when no move runs. The once-appear text runs in
// every case.
void TGameItem::OnFadeFinished() {
  ReleaseAnimTask();
  if (!HasState(itIspyEliminate)) {
    if (GetAlpha() == 0) mState |= itHidden;
  } else if (!mMove.active) {
    SetFlag(VK50::kWindowVisible, false);
    if (TISpyWindow* scene = TISpyWindow::Cast(GetParent())) scene->OnItemFound(this);
  }
  RunItemText(mOnOnceAppear);
}

// Ends the find at once: every move, size, spin and scale effect stops, the scale returns to 1 and
// the use count drops to zero, so the next Update stops before stepping anything.
void TGameItem::LandFindNow() {
  CancelFade();
  mHudFlightActive = false;
  mMove.active = false;
  mSizeMorphActive = false;
  mSpinActive = false;
  mScaleAnimActive = false;
  SetScale(1);
  mAnimUseCount = 0;
  if (HasAnim()) {
    DetachAnim();
    ResetOwnTimer();
  }
  // The item leaves the available and go-inventory states before it is hidden and reported found.
  mState &= ~(itAvailable | itGoInventory);
  SetFlag(VK50::kWindowVisible, false);
  if (TISpyWindow* scene = TISpyWindow::Cast(GetParent())) scene->OnItemFound(this);
}

// --- the task ---

bool TGameItem::Update() {
  // The age and the texture mapping scroll advance on every update, even with no effect running;
  // MorphFrames reads the age.
  TWindowRGBA::Update();
  const float frameTime = GetGameFrameDelta();
  mAge += frameTime;
  if (mMapSpeed.x != 0 || mMapSpeed.y != 0) {
    mMappingOffset.x += mMapSpeed.x * frameTime;
    mMappingOffset.y += mMapSpeed.y * frameTime;
  }
  // No effect holds a use, so nothing below is stepped.
  if (mAnimUseCount == 0) return false;
  // A window with this exact name skips the clock pause and the morph target, and also drives the
  // master volume.
  if (GetName() == TString("ForcedFadeScreen")) {
    // The screen fading to opaque takes the sound down with it.
    if (GetFade() != nullptr && GetFade()->GetTargetAlpha() >= 1) {
      if (VK50::TSoundManager* sound = VK50::TSoundManager::GetInstance()) {
        // The volume follows the inverse of the alpha: at alpha 0.25 the volume is 0.75, and at
        // alpha 1 it is 0.
        sound->SetMasterVolume(std::min(1.0f, 1 - GetAlpha()));
        sound->UpdateVolumes();
      }
    }
    // An item with its own timer steps by that timer's last elapsed time instead of the frame
    // delta.
    const float dt = HasOwnTimer() ? GetLastElapsed() : frameTime;
    UpdateAnimations(dt);
    if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();
    return true;
  }
  std::shared_ptr<VK50::TClock> clock = GetWindowAnimClock(TGameBase::Get());
  // A paused animation clock steps every effect by 0, so each one holds where it is and keeps its
  // task use.
  const float dt = clock != nullptr && clock->IsPaused() ? 0.0f : frameTime;
  // The blended morph picture is rendered into the image texture once per step, before Draw uses
  // it.
  if (mMorphMode == 2) RenderMorphTarget();
  return UpdateAnimations(dt);
}

// Effects are stepped in a fixed order. Elimination is stepped alone. HUD flight and bounce return
// early, so later effects wait for them. Spin, colour, scale and size morphs run side by side.
// Only the first active one of mMove, mMove2 and brightening is stepped.
bool TGameItem::UpdateAnimations(float dt) {
  if (mEliminateActive) {
    mEliminateTime += dt;
    // A zero duration ends the elimination on its first step.
    const float t = mEliminateDuration > 0 ? mEliminateTime / mEliminateDuration : 1.0f;
    if (t >= 1) {
      ApplyState(itGoEliminate, 0);
      mEliminateActive = false;
      ReleaseAnimTask();
      SetFlag(VK50::kWindowVisible, false);
      // The window is put back to its item size around its centre, and its alpha back to 1, so
      // that it is ready if shown again.
      SetSizeKeepCentre(mItemWidth, mItemHeight);
      SetAlpha(1);
      return true;
    }
    SetAlpha(1 - t);
    // The box grows as it fades. For example, for an item 100 wide at t = 0.5, halfW is 75, so the
    // window becomes 150 wide while its centre drifts up to 16 px left.
    const std::int32_t halfW = VK50::TruncateToInt32((1 + t) * static_cast<float>(mItemWidth) * 0.5f);
    const std::int32_t halfH = VK50::TruncateToInt32((1 + t) * static_cast<float>(mItemHeight) * 0.5f);
    SetPosition(ClampedDifference(static_cast<double>(mCenter.x) - VK50::TruncateToInt32(16 * t), halfW),
                ClampedDifference(mCenter.y, halfH));
    SetSize(VK50::TruncateToInt32(2.0 * halfW), VK50::TruncateToInt32(2.0 * halfH));
    return true;
  }
  if (mHudBlendActive) {
    mHudBlendTime += dt;
    // The HUD blend always takes one second.
    if (mHudBlendTime >= 1) {
      mHudBlendTime = 1;
      mHudBlendActive = false;
      ReleaseAnimTask();
    }
    // The HUD factor follows the blend time only while the HUD image is not yet fully shown.
    if (mHudTexture != nullptr && mHudImageFactor < 1) mHudImageFactor = mHudBlendTime;
  }
  if (mSwapActive) {
    mSwapTime += dt;
    // At the end the swapped state flips and the factor settles on 0 or 1.
    if (mSwapTime >= mSwapDuration) {
      mSwapActive = false;
      mSwapTime = 0;
      mSwapped = !mSwapped;
      mSwapFactor = mSwapped ? 1.0f : 0.0f;
      ReleaseAnimTask();
    } else {
      const float f = mSwapTime / mSwapDuration;
      // The factor runs from 0 to 1 when swapping to the other image and back from 1 to 0
      // otherwise. For example, going back with f = 0.25 gives 0.75.
      mSwapFactor = mSwapped ? 1 - f : f;
    }
  }
  if (mHudFlightActive) {
    mHudFlightTime += dt;
    // The wobble ends once 1.5 * time / duration reaches 1. For example, a 1.5 s flight ends its
    // wobble after 1 s.
    const float p = mHudFlightDuration > 0 ? 1.5f * mHudFlightTime / mHudFlightDuration : 1.0f;
    SetScale(Wobble(p));
    if (p >= 1) {
      mHudFlightActive = false;
      SetScale(1);
      BringItemToFront();
      // The flight's effects take their uses before the wobble gives its
      // own back, so that the task goes on.
      StartMoveTo(mHudFlightTarget, FlightTime(mHudFlightTarget, 1.25f), true);
      // The size morph and spin take the move's duration, so all three end together at the HUD
      // slot.
      StartSizeMorph(mHudW, mHudH, mMove.duration);
      StartSpinTurn(mMove.duration);
      ReleaseAnimTask();
      if (TGameBase* game = TGameBase::Get()) {
        game->SetInventoryFlyItem(this);
        game->UpdateInventoryFx();
      }
    }
    // Later effects are not stepped while the flight wobbles.
    return true;
  }
  if (mBounceActive) {
    mBounceTime += dt;
    const float p = mBounceDuration > 0 ? 1.5f * mBounceTime / mBounceDuration : 1.0f;
    SetScale(Wobble(p));
    if (p >= 1) {
      mBounceActive = false;
      ReleaseAnimTask();
      BringItemToFront();
    }
    return true;
  }
  if (mSpinActive) {
    mSpinTime += dt;
    // The angle grows linearly from the start angle by the rate per second.
    mSpinAngle = mSpinStartAngle + mSpinRate * mSpinTime;
    if (mSpinTime >= mSpinDuration) {
      mSpinActive = false;
      // The final step lands on the exact end angle instead of overshooting by the last delta.
      mSpinAngle = mSpinStartAngle + mSpinRate * mSpinDuration;
      ReleaseAnimTask();
    }
    mAngle = mSpinAngle;
  }
  if (mColourMorphActive) {
    mColourMorphTime += dt;
    const float p = mColourMorphDuration > 0 ? std::min(1.0f, mColourMorphTime / mColourMorphDuration) : 1.0f;
    if (p >= 1) {
      mColourMorphActive = false;
      ReleaseAnimTask();
    }
    const VK50::TColor& a = mColourMorphFrom;
    const VK50::TColor& b = mColourMorphTo;
    // Only the alpha is clamped to 0..1; the colour channels follow the line between the two
    // colours as they stand.
    SetColor({a.r + (b.r - a.r) * p, a.g + (b.g - a.g) * p, a.b + (b.b - a.b) * p,
              std::clamp(a.a + (b.a - a.a) * p, 0.0f, 1.0f)});
  }
  if (mScaleAnimActive) {
    // The time is capped at the duration, so p never passes 1.
    mScaleAnimTime = std::min(mScaleAnimTime + dt, mScaleAnimDuration);
    const float p = mScaleAnimDuration > 0 ? mScaleAnimTime / mScaleAnimDuration : 1.0f;
    SetScale((1 - p) * mScaleAnimBase + p * mScaleAnimTarget);
    if (mScaleAnimTime >= mScaleAnimDuration) {
      mScaleAnimActive = false;
      // The base takes the target, so the next StartSizeAnimation compares against the scale now
      // shown.
      mScaleAnimBase = mScaleAnimTarget;
      ReleaseAnimTask();
    }
  }
  if (mSizeMorphActive) {
    mSizeMorphTime += dt;
    float p = mSizeMorphDuration > 0 ? mSizeMorphTime / mSizeMorphDuration : 1.0f;
    // Past the duration p is forced to 1, so the final size is exact.
    if (mSizeMorphTime >= mSizeMorphDuration) {
      p = 1;
      mSizeMorphActive = false;
      ReleaseAnimTask();
    }
    const auto blend = [p](int from, int to) {
      return VK50::TruncateToInt32((1 - p) * static_cast<float>(from) + p * static_cast<float>(to));
    };
    SetSizeKeepCentre(blend(mSizeMorphStartW, mSizeMorphTargetW), blend(mSizeMorphStartH, mSizeMorphTargetH));
    // The HUD draw size morphs from its own start to the same target as the window.
    mHudDrawW = blend(mSizeMorphStartHudW, mSizeMorphTargetW);
    mHudDrawH = blend(mSizeMorphStartHudH, mSizeMorphTargetH);
  }
  if (mMove.active) {
    MoveStep(mMove, dt, true);
  } else if (mMove2.active) {
    MoveStep(mMove2, dt, false);
  } else if (mBrightenActive) {
    mBrightenTime += dt;
    // More than a full step saturates every channel anyway.
    if (mBrightenDuration > 0) BrightenTexture(VK50::TruncateToInt32(std::fmin(255 * dt / mBrightenDuration, 255.0f)));
    // Brightening ends only once the time is strictly past the duration.
    if (mBrightenTime > mBrightenDuration) {
      mBrightenActive = false;
      ReleaseAnimTask();
    }
  }
  return true;
}

bool TGameItem::MoveStep(TMoveChannel& move, float dt, bool first) {
  // The first step of a move raises the item above its siblings.
  if (move.time == 0) BringItemToFront();
  move.time += dt;
  const bool landed = move.time >= move.duration;
  if (landed) {
    move.active = false;
    ApplyState(itGoInventory | itAvailable, 0);
    ReleaseAnimTask();
    // On landing, a stacking item adds one to its inventory entry's count and hides. An eliminated
    // item fades out over a second. Any other item is reordered against the parent's
    // "inventory_art" child, when that child exists.
    if (HasState(itJoinStack)) {
      TGameInventory* inventory = TGameInventory::Get();
      if (TGameItem* entry = inventory != nullptr ? inventory->FindItem(this) : nullptr) {
        entry->SetCount(entry->GetCount() + 1);
      }
      SetFlag(VK50::kWindowVisible, false);
    } else if (HasState(itIspyEliminate)) {
      FadeTo(0, 1.0f);
    } else if (TWindow* art = GetParent() != nullptr ? TWindow::FindChild(GetParent(), "inventory_art", 1) : nullptr) {
      Reorder(4, art);
    }
  }
  // While the item flies, the HUD image's factor follows the move's progress. When it is complete,
  // the image path switches to the HUD image unless an animation path is set.
  if (mHudTexture != nullptr && mHudImageFactor < 1 && !HasState(itJoinStack | itIspyEliminate)) {
    mHudImageFactor = move.duration > 0 ? std::min(1.0f, move.time / move.duration) : 1.0f;
    if (mHudImageFactor >= 1 && !mAnimationPath.HasText()) mImagePath = mHudImage;
  }
  float p = move.duration > 0 ? std::min(1.0f, move.time / move.duration) : 1.0f;
  // Easing squares the progress, so the move starts slowly: p = 0.5 places the item a quarter of
  // the way.
  if (move.ease) p *= p;
  // In floating point: the distance of two far points overflows an int.
  const float fromX = static_cast<float>(move.from.x);
  const float fromY = static_cast<float>(move.from.y);
  const float cx = fromX + (static_cast<float>(move.to.x) - fromX) * p;
  const float cy = fromY + (static_cast<float>(move.to.y) - fromY) * p;
  // The window is placed so that its centre sits on the interpolated point.
  SetPosition(VK50::TruncateToInt32(cx - static_cast<float>(GetWidth()) / 2),
              VK50::TruncateToInt32(cy - static_cast<float>(GetHeight()) / 2));
  UpdateCenter();
  // Only the first move channel triggers the reward sound and HUD effect, or the placement in the
  // inventory; mMove2 landing does neither.
  if (landed && first) {
    if (HasState(itIspyEliminate)) {
      PlayItemSound("audio/common/reward.ogg");
      if (TISpyWindow* scene = TISpyWindow::Cast(GetParent())) scene->ShowHudFx(this);
    } else {
      PlaceInInventory();
    }
  }
  return true;
}

// --- starters ---

bool TGameItem::StartSizeMorph(int width, int height, float time) {
  // A morph already heading to the same size is not restarted.
  if (mSizeMorphActive && mSizeMorphTargetW == width && mSizeMorphTargetH == height) return false;
  mSizeMorphTargetW = width;
  mSizeMorphTargetH = height;
  mSizeMorphStartW = GetWidth();
  mSizeMorphStartH = GetHeight();
  // The start values are recorded before the no-change check below.
  mSizeMorphStartHudW = mHudDrawW;
  mSizeMorphStartHudH = mHudDrawH;
  // When window and HUD draw sizes already match the target, no task use is taken.
  if (width == GetWidth() && height == GetHeight() && width == mHudDrawW && height == mHudDrawH) return false;
  mSizeMorphDuration = time;
  mSizeMorphTime = 0;
  // Each effect holds at most one task use: a restart while it is active takes no second one.
  if (!mSizeMorphActive) StartAnimTask();
  mSizeMorphActive = true;
  return true;
}

void TGameItem::StartSizeAnimation(float target, float time) {
  // Nothing starts when the same target is already running or the base scale already equals it.
  if ((mScaleAnimActive && mScaleAnimTarget == target) || mScaleAnimBase == target) return;
  mScaleAnimTarget = target;
  mScaleAnimDuration = time;
  mScaleAnimTime = 0;
  if (!mScaleAnimActive) StartAnimTask();
  mScaleAnimActive = true;
}

void TGameItem::StartColorMorph(float time, const VK50::TColor& from, const VK50::TColor& to) {
  mColourMorphFrom = from;
  mColourMorphTo = to;
  mColourMorphDuration = time;
  mColourMorphTime = 0;
  mState &= ~itHidden;
  if (!mColourMorphActive) StartAnimTask();
  mColourMorphActive = true;
}

void TGameItem::StartTintMorph(float time) {
  // Only the target colour is replaced; the start colour is whatever mColourMorphFrom last held.
  mColourMorphTo = {0.9254902f, 0.7372549f, 0.4745098f, 1.0f};
  mColourMorphDuration = time;
  mColourMorphTime = 0;
  mState &= ~itHidden;
  if (!mColourMorphActive) StartAnimTask();
  mColourMorphActive = true;
}

void TGameItem::StartSpin(float startAngle, float change, float time) {
  mSpinStartAngle = startAngle;
  // A zero time would divide by zero: the rate is the whole change, which
  // the first step (time >= duration) lands on exactly.
  mSpinRate = time != 0 ? change / time : change;
  mSpinDuration = time != 0 ? time : 1.0f;
  mSpinTime = time != 0 ? 0.0f : 1.0f;
  if (!mSpinActive) StartAnimTask();
  mSpinActive = true;
}

void TGameItem::StartSpinTurn(float time) {
  // The turn is a full turn starting from the mSpinStartAngle the last StartSpin left.
  mSpinRate = time != 0 ? kTwoPi / time : kTwoPi;
  mSpinDuration = time != 0 ? time : 1.0f;
  mSpinTime = time != 0 ? 0.0f : 1.0f;
  if (!mSpinActive) StartAnimTask();
  mSpinActive = true;
}

void TGameItem::StartBounce(float time) {
  mBounceDuration = time;
  mBounceTime = 0;
  if (!mBounceActive) StartAnimTask();
  mBounceActive = true;
}

void TGameItem::StartHudFlight(float time) {
  mHudFlightDuration = time;
  mHudFlightTime = 0;
  TISpyWindow* scene = TISpyWindow::Cast(GetParent());
  // The flight ends at the scene's HUD slot for this item, or at the item's own centre outside a
  // scene.
  mHudFlightTarget = scene != nullptr ? scene->GetHudSlotCenter(this) : mCenter;
  if (!mHudFlightActive) StartAnimTask();
  mHudFlightActive = true;
}

void TGameItem::StartBrighten(float time) {
  mBrightenDuration = time;
  mBrightenTime = 0;
  if (!mBrightenActive) StartAnimTask();
  mBrightenActive = true;
}

void TGameItem::BrightenTexture(int amount) {
  if (mTexture == nullptr || amount <= 0) return;
  if (!mOwnTextureCopy) {
    // The image texture is shared by every item showing the picture.
    const int w = mTexture->GetWidth();
    const int h = mTexture->GetHeight();
    std::shared_ptr<VK50::TTexture> copy = VK50::TTexture::CreateTexture(w, h, true, 4);
    if (copy == nullptr) return;
    // Every pixel of the shared texture goes into the item's own copy before any change.
    mTexture->CopyTo(0, 0, nullptr, copy);
    mTexture = copy;
    mOwnTextureCopy = true;
  }
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // A texture that cannot be locked is left as it is.
  if (!mTexture->Lock(pixels, pitch, 0)) return;
  const int w = mTexture->GetWidth();
  const int h = mTexture->GetHeight();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The row stride pitch counts pixels, as the uint32 index uses it.
      std::uint32_t& p = pixels[y * pitch + x];
      // The top byte is kept. Each of the three lower bytes rises by amount, capped at 255: for
      // example, 250 + 10 gives 255.
      std::uint32_t out = p & 0xff000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int c = std::min(255, static_cast<int>((p >> shift) & 0xff) + amount);
        out |= static_cast<std::uint32_t>(c) << shift;
      }
      p = out;
    }
  }
  mTexture->Unlock();
}

void TGameItem::PlaceInInventory() {
  TGameInventory* inventory = TGameInventory::Get();
  // Nothing happens without an inventory or when the item already sits in it.
  if (inventory == nullptr || GetParent() == inventory) return;
  if (TGameBase* game = TGameBase::Get()) game->SetInventoryFxActive(false);
  const TPoint slot = inventory->GetSlotPoint(this, 2);
  mState &= ~itGoInventory;
  // The slot point is on the screen; the item is placed in its parent.
  const VK50::TRect parent = GetParent() != nullptr ? GetParent()->GetScreenRect() : VK50::TRect();
  // The slot point is turned into parent coordinates and the item's centre is placed on it.
  SetPosition(ClampedDifference(static_cast<double>(slot.x) - parent.left, GetWidth() / 2),
              ClampedDifference(static_cast<double>(slot.y) - parent.top, GetHeight() / 2));
  UpdateCenter();
  ReparentKeepPosition(inventory);
}

void BeginMoveCenterToEx(const TItemRef& item, float x, float y, float speed, bool flag, bool spin) {
  TGameItem* found = TGameItem::Cast(item.window);
  // Nothing starts for a window that is not a TGameItem or when AreScriptNumbers rejects x or y.
  if (found == nullptr || !AreScriptNumbers("BeginMoveCenterToEx", {x, y})) return;
  found->StartMoveToEx({VK50::TruncateToInt32(x), VK50::TruncateToInt32(y)}, speed, flag, spin);
}
