// The item's record in a saved window-tree state, its return to the state at
// creation, its geometry, its textures and its animation task.
#include <algorithm>
#include <cmath>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TTexture.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/ItemSetters.h"
#include "game/base/SavedRanges.h"
#include "game/base/TAni.h"
#include "game/base/TGameBase.h"
#include "game/base/TGameTimer.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameItem.h"

using VK50::TBuffer;
using VK50::TPoint;
using VK50::TString;
using VK50::TWindow;

namespace {

// Used when an unsized item has no texture of its own.
constexpr const char* kPlaceholderImage = "images/common/red.png";
// The period in milliseconds passed to each Schedule call.
constexpr std::int32_t kAnimPeriodMs = 20;
// At speed 1, 768 pixels take one unit of flight time; 384 pixels take 0.5.
constexpr float kFlightPixels = 768.0f;
// The kind passed to CreateTexture for a morph render target.
constexpr int kRenderTargetKind = 1;
// An animation's age runs on the game clock from 0.
constexpr VK50::TFloatRange kAge{0.0f, saved_range::kSeconds.most};

}  // namespace

// --- geometry ---

void TGameItem::UpdateCenter() {
  const VK50::TRect rect = GetRect();
  // Integer halves: a rectangle from 10 to 21 has its centre at 15.
  mCenter = {rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
}

void TGameItem::SetItemPosition(float x, float y) {
  SetPosition(VK50::TruncateToInt32(x), VK50::TruncateToInt32(y));
  UpdateCenter();
}

void TGameItem::LiftToGrandparent() {
  // Without a grandparent nothing moves. Otherwise the parent's offset is added, so the item keeps
  // its place: at 5 inside a parent at 100, it lands at 105.
  TWindow* parent = GetParent();
  TWindow* grandparent = parent != nullptr ? parent->GetParent() : nullptr;
  if (grandparent == nullptr) return;
  const VK50::TRect rect = GetRect();
  const VK50::TRect parentRect = parent->GetRect();
  parent->RemoveChild(this);
  grandparent->AddChild(this, false);
  SetPosition(ClampedSum(rect.left, parentRect.left), ClampedSum(rect.top, parentRect.top));
  UpdateCenter();
}

void TGameItem::LiftToGameField() {
  const TString gameField("GameField");
  // Climbs one level per step until the parent is GameField or the parent is a root.
  while (GetParent() != nullptr && !(GetParent()->GetName() == gameField) && GetParent()->GetParent() != nullptr) {
    LiftToGrandparent();
  }
}

void TGameItem::ReparentKeepPosition(TWindow* window) {
  if (window == nullptr) return;
  const VK50::TRect screen = GetScreenRect();
  if (TWindow* parent = GetParent()) parent->RemoveChild(this);
  window->AddChild(this, false);
  const VK50::TRect target = window->GetScreenRect();
  // The new position is the old screen position minus the new parent's screen position, so the
  // item does not jump on screen.
  SetPosition(ClampedDifference(screen.left, target.left), ClampedDifference(screen.top, target.top));
  UpdateCenter();
}

TPoint TGameItem::GetScreenCentre(TWindow* window) {
  // A null window gives the default point.
  if (window == nullptr) return {};
  const VK50::TRect rect = window->GetScreenRect();
  return {rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
}

void TGameItem::SetScale(float scale) { SetScaleXY(scale, scale); }

void TGameItem::SetScaleXY(float sx, float sy) {
  // Only the horizontal factor is recorded.
  mAppliedScale = sx;
  // Each half is held where twice it is still a 32-bit size, so that the
  // rectangle stays around its centre however large the factor.
  static constexpr std::int32_t kMaxHalf = 0x3fffffff;
  const auto half = [](float size) { return std::clamp(VK50::TruncateToInt32(size * 0.5f), -kMaxHalf, kMaxHalf); };
  // The size comes from mItemWidth and not from the current size, so repeated scaling does not
  // compound: a width of 100 at 1.5 gives a half of 75 and a width of 150 around the centre.
  const std::int32_t halfW = half(static_cast<float>(mItemWidth) * sx);
  const std::int32_t halfH = half(static_cast<float>(mItemHeight) * sy);
  SetPosition(ClampedDifference(mCenter.x, halfW), ClampedDifference(mCenter.y, halfH));
  SetSize(2 * halfW, 2 * halfH);
}

void TGameItem::SetSizeKeepCentre(int width, int height) {
  // Integer halving: a width of 101 places the left edge 50 pixels before the centre.
  SetPosition(ClampedDifference(mCenter.x, width / 2), ClampedDifference(mCenter.y, height / 2));
  SetSize(width, height);
}

bool TGameItem::IsItemShown() const {
  const TWindowRGBA* parent = TWindowRGBA::Cast(GetParent());
  const float parentAlpha = parent != nullptr ? parent->GetEffectiveAlpha() : 1.0f;
  // An item counts as hidden when its alpha times the parent's effective alpha is zero; a parent
  // that is not a TWindowRGBA counts as 1.
  if (GetAlpha() * parentAlpha == 0) return false;
  return IsShown() && !HasState(itHidden);
}

void TGameItem::SetShift(float x, float y) {
  mShiftX = x;
  mShiftY = y;
  // The shift applies to the initial position, not the current one, so repeated calls do not add
  // up.
  SetPosition(VK50::TruncateToInt32(static_cast<float>(mInitialX) + x),
              VK50::TruncateToInt32(static_cast<float>(mInitialY) + y));
}

// --- animation task ---

void TGameItem::StartAnimTask() {
  // While animation is frozen, no start is counted, and ReleaseAnimTask also does nothing, so the
  // count stays balanced.
  if (IsAnimationFreeze()) return;
  ++mAnimUseCount;
  // Checked before GetAnim so that the game clock is set only on an anim that was just made; every
  // call reschedules it.
  const bool made = !HasAnim();
  if (VK50::TWindowAnim* anim = GetAnim()) {
    // Item effects follow the game clock.
    if (made) {
      if (auto clock = GetWindowAnimClock(TGameBase::Get())) anim->SetClock(clock);
    }
    anim->Schedule(kAnimPeriodMs);
  }
}

void TGameItem::ReleaseAnimTask() {
  if (IsAnimationFreeze()) return;
  // The count never falls below zero, and the anim is detached only when the last user releases
  // it.
  if (mAnimUseCount > 0) --mAnimUseCount;
  if (mAnimUseCount == 0 && HasAnim()) {
    DetachAnim();
    ResetOwnTimer();
  }
}

bool TGameItem::StartMoveChannel(TMoveChannel& move, TPoint point, float time, bool ease) {
  UpdateCenter();
  // A target equal to the centre starts nothing and returns false, so no anim-task use is counted.
  if (point == mCenter) return false;
  move.from = mCenter;
  move.to = point;
  move.duration = std::fabs(time);
  move.time = 0;
  move.ease = ease;
  move.active = true;
  StartAnimTask();
  return true;
}

bool TGameItem::StartMoveTo(TPoint point, float time, bool ease) { return StartMoveChannel(mMove, point, time, ease); }

bool TGameItem::StartMoveToEx(TPoint point, float time, bool ease, bool spin) {
  if (!StartMoveChannel(mMove2, point, time, ease)) return false;
  mMove2.spin = spin;
  // Spin and the HUD flag are recorded only when the move actually started.
  mMove2.hudFactorZero = mHudImageFactor == 0;
  return true;
}

void TGameItem::StartMoveTo(float x, float y, float speed) {
  const TPoint target{VK50::TruncateToInt32(x), VK50::TruncateToInt32(y)};
  // FlightTime reads mCenter, so the centre is refreshed first.
  UpdateCenter();
  StartMoveTo(target, FlightTime(target, speed), false);
}

float TGameItem::FlightTime(TPoint point, float speed) const {
  // A zero speed lands at once rather than dividing by zero.
  if (speed == 0) return 0;
  const float dx = static_cast<float>(point.x) - static_cast<float>(mCenter.x);
  const float dy = static_cast<float>(point.y) - static_cast<float>(mCenter.y);
  return std::sqrt(dx * dx + dy * dy) / kFlightPixels / std::fabs(speed);
}

// --- images ---

namespace {

// One grab shared by all items; the owner is the last item that asked for "screenshot".
struct TScreenGrab {
  std::shared_ptr<VK50::TTexture> texture;
  TString owner;
};

TScreenGrab& ScreenGrab() {
  static TScreenGrab grab;
  return grab;
}

}  // namespace

void TGameItem::SetScreenGrab(std::shared_ptr<VK50::TTexture> texture) { ScreenGrab().texture = std::move(texture); }
const std::shared_ptr<VK50::TTexture>& TGameItem::GetScreenGrab() { return ScreenGrab().texture; }
const TString& TGameItem::GetScreenGrabOwner() { return ScreenGrab().owner; }

std::shared_ptr<VK50::TTexture> TGameItem::RequestImage(const TString& path) {
  // "screenshot" is not a file: it returns the shared grab, which may be null, and makes this item
  // its owner.
  if (path == TString("screenshot")) {
    ScreenGrab().owner = GetName();
    return ScreenGrab().texture;
  }
  return LookUpImage(path);
}

std::shared_ptr<VK50::TTexture> TGameItem::LookUpImage(const TString& path) {
  // A path that failed once is neither looked up nor logged again until SetImagePath or
  // RestoreInitialState clears the list.
  if (std::find(mMissingImages.begin(), mMissingImages.end(), path) != mMissingImages.end()) return nullptr;
  ++mImageLookups;
  std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::GetTexture(path);
  if (texture == nullptr) {
    VK50::Log(VK50::FormatString("TGameItem %s: the image %s is not found", GetName(), path));
    mMissingImages.push_back(path);
  }
  return texture;
}

void TGameItem::LoadImage() {
  ++mImageLoads;
  // Once a texture is loaded and the HUD size is known (not both -1), only the HUD factor rule is
  // applied.
  if (mTexture != nullptr && !(mHudW == -1 && mHudH == -1)) {
    if (mHudTexture == nullptr && mHudImageFactor == 1.0f) mHudImageFactor = 0;
    return;
  }
  if (mImagePath.HasText() && mTexture == nullptr) mTexture = RequestImage(mImagePath);
  // A 1x1 size means "not sized yet". Example: a texture of 200x100 at scale 0.5 gives 100x50.
  if (mItemWidth == 1 && mItemHeight == 1) {
    if (mTexture == nullptr) {
      mTexture = LookUpImage(kPlaceholderImage);
      mState |= itNoPixelMap;
    }
    if (mTexture != nullptr) {
      mItemWidth = VK50::TruncateToInt32(static_cast<float>(mTexture->GetWidth()) * mScale);
      mItemHeight = VK50::TruncateToInt32(static_cast<float>(mTexture->GetHeight()) * mScale);
      SetSize(mItemWidth, mItemHeight);
    }
    mOriginOffset = {mOriginX, mOriginY};
    UpdateCenter();
    // A global origin becomes an offset from the centre: a global x of 300 with the centre at 250
    // gives 50.
    if (mHasGlobalOriginX) mOriginOffset.x = mGlobalOriginX - static_cast<float>(mCenter.x);
    if (mHasGlobalOriginY) mOriginOffset.y = mGlobalOriginY - static_cast<float>(mCenter.y);
  }
  // The HUD size is the item's size unless a HUD texture is loaded, and then it is that texture's
  // size.
  int hudW = mItemWidth;
  int hudH = mItemHeight;
  if (mHudImage.HasText()) {
    if (mHudTexture == nullptr) mHudTexture = LookUpImage(mHudImage);
    if (mHudTexture != nullptr) {
      mHudDrawW = hudW = mHudTexture->GetWidth();
      mHudDrawH = hudH = mHudTexture->GetHeight();
    }
  }
  mHudW = hudW;
  mHudH = hudH;
  if (mSwapImage.HasText() && mSwapTexture == nullptr) mSwapTexture = LookUpImage(mSwapImage);
  // A HUD factor of 1 without any HUD texture becomes 0.
  if (mHudTexture == nullptr && mHudImageFactor == 1.0f) mHudImageFactor = 0;
}

void TGameItem::SetImagePath(const TString& path) {
  mImagePath = path;
  // The missing list is cleared so that the new path is tried again; an empty path drops the
  // texture and keeps the old size.
  mMissingImages.clear();
  mTexture = path.HasText() ? RequestImage(path) : nullptr;
  if (mTexture != nullptr) {
    mItemWidth = VK50::TruncateToInt32(static_cast<float>(mTexture->GetWidth()) * mScale);
    mItemHeight = VK50::TruncateToInt32(static_cast<float>(mTexture->GetHeight()) * mScale);
    SetSize(mItemWidth, mItemHeight);
  }
}

void TGameItem::SetAnimationAsset(const TString& path, int morphTime, bool looped, const TString& name) {
  std::shared_ptr<VK50::TAnimatedTexture> texture = VK50::TAnimatedTexture::Get(path, true);
  // When the asset is missing, nothing about the item changes.
  if (texture == nullptr) return;
  mState |= itNoPixelMap;
  mAnimationPath = path;
  mAge = 0;
  mMorphTime = morphTime;
  mLooped = looped;
  // The morph phase is reset only when an earlier sprite is being replaced.
  if (mSprite != nullptr) mMorphPhase = 0;
  mSprite = VK50::TAnimatedSprite::Create();
  mSprite->SetTexture(texture);
  if (auto clock = GetWindowAnimClock(TGameBase::Get())) mSprite->SetAnimationClock(clock);
  const VK50::TRect frame = texture->GetFrameCount() > 0 ? texture->GetFrameRect(0) : VK50::TRect();
  mTexture = texture;
  // Morph mode 2 draws into a render target the size of the first frame, when that frame is
  // non-empty; otherwise the animated texture is drawn directly.
  if (mMorphMode == 2 && frame.right > frame.left && frame.bottom > frame.top) {
    if (auto target = VK50::TTexture::CreateTexture(frame.right - frame.left, frame.bottom - frame.top, true,
                                                    kRenderTargetKind)) {
      mTexture = target;
    }
  }
  // The size comes from the first frame times mScale, and is 0 when there are no frames.
  mItemWidth = VK50::TruncateToInt32(static_cast<float>(frame.right - frame.left) * mScale);
  mItemHeight = VK50::TruncateToInt32(static_cast<float>(frame.bottom - frame.top) * mScale);
  // With a morph time, the named animation does not start here. Every call counts one more
  // anim-task use.
  if (morphTime == 0) mSprite->PlayAnimation(name);
  StartAnimTask();
}

void TGameItem::StartAnimation(const TString& name) {
  // Without a sprite, only the morph phase is reset.
  if (mSprite != nullptr) {
    mSprite->SetFrame(0);
    mSprite->PlayAnimation(name);
    mStarted = true;
  }
  mMorphPhase = 0;
}

// --- save and restore ---

void TGameItem::Serialize(TBuffer& buffer) {
  // The write order must match the read order in Deserialize exactly; the animation block is
  // present only when the path has text.
  TWindowRGBA::Serialize(buffer);
  buffer.AppendInt(static_cast<std::int32_t>(mState));
  buffer.AppendInt(mCount);
  buffer.AppendInt(mMaxCount);
  buffer.AppendInt(mUseCount);
  buffer.AppendString(mDragImage);
  if (mSprite != nullptr && mSprite->GetAnimatedTexture() != nullptr) {
    // The path is taken from the sprite so that the save names the animation actually playing.
    mAnimationPath = mSprite->GetAnimatedTexture()->GetFileName();
  }
  buffer.AppendString(mAnimationPath);
  if (mAnimationPath.HasText()) {
    const std::shared_ptr<VK50::T2dAnimationInstance> instance =
        mSprite != nullptr ? mSprite->GetAnimationInstance() : nullptr;
    const std::shared_ptr<VK50::TKeyFramedAnimation> timeline = instance != nullptr ? instance->GetTimeline() : nullptr;
    buffer.AppendString(timeline != nullptr ? timeline->GetName() : TString("main"));
    buffer.AppendInt(mSprite != nullptr ? mSprite->GetFrame() : -1, saved_range::kFrames);
    buffer.AppendInt(instance != nullptr ? instance->GetKeyframeIndex() : -1);
    buffer.AppendInt(instance != nullptr ? instance->GetCurrentFrame() : 0, saved_range::kFrames);
    // 1 means the animation is done: there is no instance, or it is not playing.
    buffer.AppendByte(instance == nullptr || !instance->IsPlaying() ? 1 : 0);
    buffer.AppendByte(mStarted ? 1 : 0);
    buffer.AppendByte(mLooped ? 1 : 0);
    buffer.AppendInt(mMorphTime, saved_range::kFrames);
    buffer.AppendFloat(mAge, kAge);
  }
  buffer.AppendFloat(mOriginOffset.x, saved_range::kPixels);
  buffer.AppendFloat(mOriginOffset.y, saved_range::kPixels);
  buffer.AppendFloat(saved_range::SavedAngle(mAngle), saved_range::kRadians);
  buffer.AppendByte(mHFlip ? 1 : 0);
  buffer.AppendByte(mVFlip ? 1 : 0);
  // Only a changed image is written: a load keeps the current one otherwise.
  buffer.AppendString(mImagePath == mInitialImage ? TString() : mImagePath);
  buffer.AppendFloat(mHudImageFactor, saved_range::kFactor);
  buffer.AppendFloat(mSwapFactor, saved_range::kUnit);
}

bool TGameItem::Deserialize(TBuffer& buffer) {
  // The image and centre are set up before the base state is read.
  LoadImage();
  UpdateCenter();
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  const auto state = static_cast<std::uint32_t>(buffer.ReadInt());
  if (buffer.Failed()) return false;
  // The two bits go through ApplyState so that their side effects run; the full state then
  // overwrites every bit.
  ApplyState(itIspyEffect, (state & itIspyEffect) != 0 ? 1 : 0);
  ApplyState(itAvailable, (state & itAvailable) != 0 ? 1 : 0);
  mState = state;
  mCount = buffer.ReadInt();
  mMaxCount = buffer.ReadInt();
  mUseCount = buffer.ReadInt();
  // File names from the save stay among the game's files: a refused name
  // (logged) leaves the item's own.
  const TString dragImage = buffer.ReadString();
  if (VK50::CheckOutsideName(dragImage)) mDragImage = dragImage;
  const TString animationPath = buffer.ReadString();
  const bool animationAllowed = VK50::CheckOutsideName(animationPath);
  if (animationAllowed) mAnimationPath = animationPath;
  // The block is read whenever the saved path has text, even a refused one, so that the reads stay
  // aligned with what was written.
  if (animationPath.HasText()) {
    const TString name = buffer.ReadString();
    const int frame = buffer.ReadInt(saved_range::kFrames);
    buffer.ReadInt();  // keyframe index: the instance restarts its timeline
    const int instanceFrame = buffer.ReadInt(saved_range::kFrames);
    const bool done = buffer.ReadByte() != 0;
    const bool started = buffer.ReadByte() != 0;
    const bool looped = buffer.ReadByte() != 0;
    const int morphTime = buffer.ReadInt(saved_range::kFrames);
    const float age = buffer.ReadFloat(kAge);
    if (buffer.Failed()) return false;
    if (animationAllowed) {
      mStarted = started;
      // SetAnimationAsset resets the age to 0, so the saved age is applied after it.
      SetAnimationAsset(mAnimationPath, morphTime, looped, name);
      mAge = age;
      if (mSprite != nullptr) {
        if (!mStarted) mSprite->StopAnimation();
        // A playing animation resumes at its sprite frame and instance frame; a finished one is
        // stopped on its frame.
        if (!done) {
          mSprite->PlayAnimation(name);
          mSprite->SetFrame(frame);
          if (auto instance = mSprite->GetAnimationInstance()) instance->SetFrame(instanceFrame);
        } else {
          mSprite->StopAnimation();
          mSprite->SetFrame(frame);
        }
      }
    }
  }
  const float originX = buffer.ReadFloat(saved_range::kPixels);
  const float originY = buffer.ReadFloat(saved_range::kPixels);
  const float angle = buffer.ReadFloat(saved_range::kRadians);
  const bool hFlip = buffer.ReadByte() != 0;
  const bool vFlip = buffer.ReadByte() != 0;
  const TString image = buffer.ReadString();
  const float hudFactor = buffer.ReadFloat(saved_range::kFactor);
  const float swapFactor = buffer.ReadFloat(saved_range::kUnit);
  if (buffer.Failed()) return false;
  mOriginOffset = {originX, originY};
  mAngle = angle;
  mHFlip = hFlip;
  mVFlip = vFlip;
  mSwapFactor = swapFactor;
  // An empty name means the initial image, which stays as it is.
  if (image.HasText() && VK50::CheckOutsideName(image)) SetImagePath(image);
  // Without a HUD image, the factor is 0 whatever was saved.
  mHudImageFactor = mHudImage.HasText() ? hudFactor : 0;
  // An active fade needs the animation task to run.
  if (GetFade() != nullptr) StartAnimTask();
  return true;
}

void TGameItem::RestoreInitialState() {
  LoadImage();
  mAngle = mInitialAngle;
  mScale = mInitialScale;
  mState = mInitialState;
  mImagePath = mInitialImage;
  mMissingImages.clear();
  // The missing list is cleared so that the initial image is looked up again; the size keeps the
  // current mItemWidth and mItemHeight.
  mTexture = mImagePath.HasText() ? RequestImage(mImagePath) : nullptr;
  SetColor(mInitialColour);
  SetPosition(mInitialX, mInitialY);
  SetSize(mItemWidth, mItemHeight);
  // Visibility follows itDisabled in the restored state.
  SetFlag(VK50::kWindowVisible, !HasState(itDisabled));
  // Depth is restored only when the neighbour still shares the item's parent.
  if (mDepthNeighbour != nullptr && mDepthNeighbour->GetParent() == GetParent()) Reorder(4, mDepthNeighbour);
  UpdateCenter();
}
