/*
 * A window that shows a sprite, either a whole texture or a frame animation, which can follow a
 * spline path and cross-fade between animation frames. While a spline plays or frames cross-fade,
 * the picture is rendered into a square render target turned by the path's tangent, and that
 * target is drawn through mTargetTransform; otherwise the sprite is drawn directly through
 * mDrawTransform. PostChildrenInit builds everything from the window style. Update advances the
 * spline, a colour morph and frame stepping, and a device restore task redraws the target.
 * Serialize writes a fixed sequence of fields that Deserialize reads back in the same order,
 * applying nothing until the whole record has been read.
 */
#include "game/items/TGameItemEx.h"

#include <algorithm>
#include <cmath>

#include "core/app/TApplication.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TLoadingScreen.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/sprite/TSprite.h"
#include "game/base/DeveloperFlags.h"
#include "game/items/GameAniFunctions.h"
#include "game/base/TGameBase.h"
#include "game/base/TGameTimer.h"
#include "game/base/MotionState.h"
#include "game/base/SavedRanges.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameItem.h"
#include "game/items/SplineFile.h"

using VK50::TString;
using VK50::TVec2;

namespace {

// The texture kind passed to CreateTexture for the render target.
constexpr std::int32_t kRenderTargetKind = 1;
// The transforms' flag bits: mirrored horizontally, vertically, and the bit
// the item keeps set.
constexpr std::int32_t kFlipH = 0x1;
constexpr std::int32_t kFlipV = 0x2;
constexpr std::int32_t kKeptFlag = 0x10;
// The most the saved animation strings and a spline name may hold.
constexpr std::int32_t kMaxSavedText = 4096;
// A path's length in pixels.
constexpr VK50::TFloatRange kSplineLength{0.0f, saved_range::kPixels.most};

void SetFlagBit(VK50::TDrawTransform& transform, std::int32_t bit, bool on) {
  // The kept bit is ORed in on every call, so it is never cleared. For example, 0x10 turned on
  // with kFlipH gives 0x11, and turned off gives 0x10 again.
  transform.flags = (on ? transform.flags | bit : transform.flags & ~bit) | kKeptFlag;
}

// The default frame time of the animation's "main" timeline in ms; -1
// without one.
std::int32_t MainFrameTime(VK50::TAnimatedTexture& animation) {
  const std::shared_ptr<VK50::TKeyFramedAnimation> main = animation.GetTimeline("main");
  return main != nullptr ? main->GetDefaultFrameTime() : -1;
}

// A sprite that draws the whole texture as its one frame.
std::shared_ptr<VK50::TSprite> WholeTextureSprite(const std::shared_ptr<VK50::TTexture>& texture) {
  std::shared_ptr<VK50::TSprite> sprite = VK50::TSprite::Create();
  sprite->SetTexture(texture);
  VK50::TDrawTransform& own = sprite->GetTransform();
  own.words[2] = texture->GetWidth();
  own.words[3] = texture->GetHeight();
  return sprite;
}

// Seconds of a frame that count: none for a broken delta.
float UsableDelta(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f; }

}  // namespace

// IsA and Cast both use this factory's address as the type identity.
VK50_NO_ICF VK50::TWindow* GameItemEx() { return new TGameItemEx; }

// Registered with the application's device restore tasks while a render target exists, so that the
// target is drawn again after the device is restored.
bool TGameItemEx::TAdoptTextureTask::Run() {
  // Without a spline the stepped frame is drawn again, so that a restored
  // device shows the picture even while the stepping stands still.
  if (mItem.mHasSpline) {
    mItem.UpdateSplinePosition();
  } else {
    mItem.RenderToTarget();
  }
  return true;
}

TGameItemEx::TGameItemEx() {
  // Both transforms carry the kept bit from the start, as every SetFlagBit call also sets it.
  mDrawTransform.flags = kKeptFlag;
  mTargetTransform.flags = kKeptFlag;
}

// Unregistering stops the application's list from pointing at a member task of a destroyed item.
TGameItemEx::~TGameItemEx() { UnregisterRestoreTask(); }

bool TGameItemEx::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameItemEx) || TWindowRGBA::IsA(identity);
}

TGameItemEx* TGameItemEx::Cast(VK50::TWindow* window) {
  return VK50::CastByIdentity<TGameItemEx>(window, VK50::TypeIdentityOf(&GameItemEx));
}

void TGameItemEx::Init(VK50::TWindowStyle& style) {
  TWindowRGBA::Init(style);
  LoadShapes(style);
}

void TGameItemEx::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  // Long scene builds keep the loading screen moving (it limits itself).
  if (VK50::TLoadingScreen* loading = VK50::TLoadingScreen::GetExisting()) loading->Draw();
  // The style's state replaces the current one, which serves as its default.
  mState = static_cast<std::uint32_t>(style.GetInt("state", static_cast<std::int32_t>(mState)));
  // The window covers a fixed 1024 x 768 area at its origin. The picture is placed by PlaceAt, and
  // hit tests measure against mPosition.
  SetPosition(0, 0);
  SetSize(1024, 768);
  mSprite = VK50::TSprite::Create();
  // A cross-fade time below 0 is none.
  mMorphTime = std::max(style.GetInt("morphTime", 0), 0);
  // Frame cross-fading is on only for a positive morph time.
  mFrameMorph = mMorphTime > 0;
  mSplineName = style.GetString("spline", TString());
  mHasSpline = mSplineName.HasText();
  const TString image = style.GetString("image", TString());
  std::shared_ptr<VK50::TAnimatedTexture> animation =
      image.HasText() ? VK50::TAnimatedTexture::Get(image, true) : nullptr;
  // An image with frames becomes an animated sprite; another image becomes a still sprite; with no
  // image, or an image that cannot be found, the empty sprite created above is kept.
  if (animation != nullptr && animation->GetFrameCount() > 0) {
    // A frame animation: the spline chooses its frames.
    mAnimatedSprite = VK50::TAnimatedSprite::Create();
    mAnimatedSprite->SetTexture(animation);
    if (auto clock = GetWindowAnimClock(TGameBase::Get())) mAnimatedSprite->SetAnimationClock(clock);
    mSprite = mAnimatedSprite;
    const VK50::TRect frame = animation->GetFrameRect(0);
    mFrameSize = TVec2(static_cast<float>(frame.right - frame.left), static_cast<float>(frame.bottom - frame.top));
    mFrameTime = style.GetInt("frameTime", -1);
    // A negative or missing style frame time falls back to the "main" timeline's; without that
    // timeline it stays -1 and StepFrames holds the frame.
    if (mFrameTime < 0) mFrameTime = MainFrameTime(*animation);
  } else if (image.HasText()) {
    if (std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::GetTexture(image)) {
      mSprite = WholeTextureSprite(texture);
      mFrameSize = TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    }
  }
  // A render target is made only when a spline or frame cross-fading needs one.
  if (mHasSpline || mFrameMorph) MakeRenderTarget();
  PlaceAt(static_cast<float>(style.GetInt("x", 0)), static_cast<float>(style.GetInt("y", 0)));
  if (VK50::TLuaFunction* animation = style.GetFunction("OnAnimation")) StartAniFunc(this, animation);
  if (style.GetBool("start", false)) StartAnimation("main");
  // The spline is loaded after PlaceAt, so its position replaces the style's x and y.
  LoadSpline();
  // The window animation steps this item every 20 ms.
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(20);
  mOnLocate = style.GetString("OnLocate", TString());
  mOnSetCursor = style.GetString("OnSetCursor", TString());
  mGlobalOrigin = TVec2(static_cast<float>(style.GetNumber("global_origin_x", 0)),
                        static_cast<float>(style.GetNumber("global_origin_y", 0)));
  SetZoom(static_cast<float>(style.GetNumber("zoom", 1)));
  SetHFlip(style.GetBool("hFlip", false));
  SetVFlip(style.GetBool("vFlip", false));
  mBlend = style.GetInt("blend", 0);
}

void TGameItemEx::MakeRenderTarget() {
  const float w = mFrameSize.x;
  const float h = mFrameSize.y;
  // The square's side is the frame's diagonal, so any rotation fits. For example, a 30 x 40 frame
  // gives a side of 50 and a half diagonal of 25.
  const int diagonal = VK50::TruncateToInt32(std::sqrt(w * w + h * h));
  mHalfDiagonal = static_cast<float>(diagonal) * 0.5f;
  mRenderTarget = diagonal > 0 ? VK50::TTexture::CreateTexture(diagonal, diagonal, true, kRenderTargetKind) : nullptr;
  // With a zero-sized frame or a failed texture, the restore task and target sprite are dropped,
  // so Draw falls back to the direct sprite.
  if (mRenderTarget == nullptr) {
    UnregisterRestoreTask();
    mTargetSprite.reset();
    return;
  }
  mTargetSprite = WholeTextureSprite(mRenderTarget);
  RegisterRestoreTask();
  // The target is filled at once rather than waiting for the first update.
  RenderToTarget();
}

void TGameItemEx::RegisterRestoreTask() {
  VK50::TApplication* application = VK50::TApplication::GetInstance();
  if (application == nullptr) return;
  // The task is removed before being added, so it is never registered twice.
  UnregisterRestoreTask();
  application->GetDeviceRestoreTasks().AddTask(&mRestoreTask);
  mRestoreRegistered = true;
}

void TGameItemEx::UnregisterRestoreTask() {
  if (!mRestoreRegistered) return;
  if (VK50::TApplication* application = VK50::TApplication::GetInstance()) {
    application->GetDeviceRestoreTasks().RemoveTask(&mRestoreTask);
  }
  mRestoreRegistered = false;
}

void TGameItemEx::SetZoom(float zoom) {
  mZoom = zoom;
  // The zoom goes straight into the target transform's scale entries; the direct path applies
  // mZoom in Draw.
  mTargetTransform.transform[0] = zoom;
  mTargetTransform.transform[4] = zoom;
}

void TGameItemEx::PlaceAt(float x, float y) {
  mPosition = TVec2(x, y);
  mDrawTransform.transform[6] = x;
  mDrawTransform.transform[7] = y;
  // The target is placed at the point plus the spline's sprite offset.
  mTargetTransform.transform[6] = x + mSpriteOffset.x;
  mTargetTransform.transform[7] = y + mSpriteOffset.y;
}

void TGameItemEx::SetHFlip(bool on) {
  mHFlip = on;
  SetFlagBit(mDrawTransform, kFlipH, on);
  SetFlagBit(mTargetTransform, kFlipH, on);
}

void TGameItemEx::SetVFlip(bool on) {
  mVFlip = on;
  SetFlagBit(mDrawTransform, kFlipV, on);
  SetFlagBit(mTargetTransform, kFlipV, on);
}

// --- spline ---

void TGameItemEx::SetSpline(const TString& name) {
  mSplineName = name;
  mSplineTime = 0;
  mHasSpline = name.HasText();
  if (!mHasSpline) return;
  // A target is made on demand when the sprite has a texture to render.
  if (mRenderTarget == nullptr && mSprite != nullptr && mSprite->GetTexture() != nullptr) MakeRenderTarget();
  LoadSpline();
}

void TGameItemEx::LoadSpline() {
  if (!mHasSpline) return;
  // A spline that cannot be loaded leaves the current position as it is.
  if (!LoadSplineFile(mSplineName, mSpline)) return;
  UpdateSplinePosition();
}

void TGameItemEx::StartSplineMove() {
  mSplineTime = 0;
  mSplinePlaying = true;
  // Reschedules the 20 ms steps, since playing needs updates.
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(20);
}

bool TGameItemEx::GetSplineState(float t, TSplineState& state) const {
  return mHasSpline && EvaluateSpline(mSpline, t, state);
}

bool TGameItemEx::EvaluateAt(float t, TSplineState& state) {
  if (!GetSplineState(t, state)) return false;
  // The tangent angle and segment of the last evaluation steer both the target's rotation and the
  // frame chosen in RenderToTarget.
  mTangentAngle = state.angle;
  mEvaluatedSegment = state.segment;
  if (mRenderTarget != nullptr) RenderToTarget();
  return true;
}

void TGameItemEx::UpdateSplinePosition() {
  TSplineState state;
  if (!EvaluateAt(mSplineTime, state)) return;
  // The offset is taken before PlaceAt, which adds it to the target transform.
  mSpriteOffset = state.offset;
  PlaceAt(state.position.x, state.position.y);
}

bool TGameItemEx::Update() {
  TWindowRGBA::Update();
  if (mHasSpline && mSplinePlaying) {
    mSplineTime += GetGameFrameDelta();
    // Playing stops at the spline's last time, and the time is clamped there so the final point is
    // exact.
    if (mSplineTime >= mSpline.maxTime) {
      mSplineTime = mSpline.maxTime;
      mSplinePlaying = false;
    }
    UpdateSplinePosition();
  }
  if (mColourMorphActive) StepColourMorph(GetGameFrameDelta());
  // Frames are stepped only while cross-fading is on and StartAnimation has started stepping.
  if (mFrameMorph && mFrameStepping) StepFrames(GetGameFrameDelta());
  return true;
}

void TGameItemEx::StartColorMorph(float seconds, const VK50::TColor& from, const VK50::TColor& to) {
  mColourDuration = seconds;
  mColourElapsed = 0;
  mColourMorphActive = true;
  mColourFrom = from;
  mColourTo = to;
  mState &= ~itHidden;
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(20);
}

void TGameItemEx::StepColourMorph(float seconds) {
  // A non-finite or non-positive delta adds nothing to the elapsed time.
  mColourElapsed += UsableDelta(seconds);
  float r = mColourDuration > 0 ? mColourElapsed / mColourDuration : 1.0f;
  // The morph ends on reaching the end and sets the ratio to exactly 1, so the final colour is
  // exact.
  if (!(r < 1)) {
    r = 1;
    mColourMorphActive = false;
  }
  const VK50::TColor& a = mColourFrom;
  const VK50::TColor& b = mColourTo;
  SetColor(VK50::TColor(a.r + (b.r - a.r) * r, a.g + (b.g - a.g) * r, a.b + (b.b - a.b) * r,
                        std::clamp(a.a + (b.a - a.a) * r, 0.0f, 1.0f)));
}

// --- frames ---

void TGameItemEx::StartAnimation(const TString& name) {
  // With cross-fading the item steps its own frames and the name is not used; otherwise the sprite
  // plays the named timeline.
  if (mFrameMorph) {
    mFrameElapsed = 0;
    // -1 means there is no previous frame yet, so the first frame is shown without a cross-fade.
    mPreviousFrame = -1;
    mFrameStepping = true;
    if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(20);
  } else if (mAnimatedSprite != nullptr) {
    mAnimatedSprite->PlayAnimation(name);
  }
}

void TGameItemEx::StopFrames() {
  if (!mFrameMorph && mAnimatedSprite != nullptr) mAnimatedSprite->StopAnimation();
  mFrameStepping = false;
}

void TGameItemEx::SetAnimationAsset(const TString& name, std::int32_t morphTime) {
  std::shared_ptr<VK50::TAnimatedTexture> animation = VK50::TAnimatedTexture::Get(name, true);
  // An animation without frames has nothing to step through.
  if (animation == nullptr || animation->GetFrameCount() <= 0) {
    VK50::Log(VK50::FormatString("ERROR: TGameItemEx: no frame animation '%s'", name));
    return;
  }
  // Any running animation is stopped before the sprite is replaced.
  StopFrames();
  mAnimatedSprite = VK50::TAnimatedSprite::Create();
  mAnimatedSprite->SetTexture(animation);
  if (auto clock = GetWindowAnimClock(TGameBase::Get())) mAnimatedSprite->SetAnimationClock(clock);
  mSprite = mAnimatedSprite;
  // Stepped frames are the item's own: the timeline plays only without them.
  if (!mFrameMorph) mAnimatedSprite->PlayAnimation("main");
  mFrameTime = MainFrameTime(*animation);
  const VK50::TRect frame = animation->GetFrameRect(0);
  mFrameSize = TVec2(static_cast<float>(frame.right - frame.left), static_cast<float>(frame.bottom - frame.top));
  // A cross-fade or spline needs a target sized to the new frames; otherwise the target and its
  // restore task are dropped.
  if (mFrameMorph || mHasSpline) {
    MakeRenderTarget();
  } else {
    UnregisterRestoreTask();
    mRenderTarget.reset();
    mTargetSprite.reset();
  }
  mMorphTime = std::max(morphTime, 0);
}

int TGameItemEx::GetFrame() const { return mAnimatedSprite != nullptr ? mAnimatedSprite->GetFrame() : 0; }

void TGameItemEx::SetFrame(int frame) {
  if (mAnimatedSprite != nullptr) mAnimatedSprite->SetFrame(frame);
}

void TGameItemEx::StepFrames(float seconds) {
  // Whole milliseconds; a broken frame delta adds none.
  mFrameElapsed += VK50::TruncateToInteger<std::uint32_t>(std::min(UsableDelta(seconds) * 1000.0f, 4.0e9f));
  const int count = mAnimatedSprite != nullptr ? mAnimatedSprite->GetFrameCount() : 0;
  // A negative frame time (an animation without "main" to take it from)
  // holds the frame, as does an animation without frames.
  if (mFrameTime >= 0 && count > 0 && mFrameElapsed >= static_cast<std::uint32_t>(mFrameTime)) {
    mFrameElapsed = 0;
    const int current = mAnimatedSprite->GetFrame();
    // The frame wraps at the end: with 4 frames, frame 3 is followed by 0.
    const int next = current >= 0 && current + 1 < count ? current + 1 : 0;
    // The frame before the new one is kept for the cross-fade; at a wrap it is the last frame,
    // unless no frame has been stepped since StartAnimation.
    if (next > 0) {
      mPreviousFrame = next - 1;
    } else if (mPreviousFrame != -1) {
      mPreviousFrame = count - 1;
    }
    mAnimatedSprite->SetFrame(next);
  }
  // A settled frame (no cross-fade left to show) that is on the target
  // already is not drawn again every update; any other drawing of the target
  // forgets it.
  const int frame = GetFrame();
  // For example, with a 200 ms morph, 250 ms elapsed counts as settled.
  const bool settled = mPreviousFrame < 0 || mPreviousFrame == frame ||
                       mFrameElapsed >= static_cast<std::uint32_t>(mMorphTime);
  if (settled && frame == mSettledFrame) return;
  RenderSteppedFrame();
  if (settled) mSettledFrame = frame;
}

void TGameItemEx::RenderSteppedFrame() {
  RenderFrames(GetFrame(), mPreviousFrame, static_cast<float>(mFrameElapsed), static_cast<float>(mMorphTime));
}

// --- picture ---

void TGameItemEx::DrawIntoTarget(int frame, float alpha, std::int32_t mode) {
  // A frame of -1 keeps the sprite's current frame.
  if (frame >= 0 && mAnimatedSprite != nullptr) mAnimatedSprite->SetFrame(frame);
  // The picture's centre on the target's, turned by the path angle.
  const VK50::TRect bounds = mSprite->GetBounds(VK50::TDrawTransform(), 0);
  const float cx = static_cast<float>(bounds.left + bounds.right) * 0.5f;
  const float cy = static_cast<float>(bounds.top + bounds.bottom) * 0.5f;
  VK50::TDrawTransform transform(TVec2(-cx, -cy));
  transform.transform *= VK50::TMat3::MakeRotation(mTangentAngle);
  // The rotated picture is moved to the target's centre, half its diagonal from each edge.
  transform.transform[6] += mHalfDiagonal;
  transform.transform[7] += mHalfDiagonal;
  transform.mode = mode;
  // The sprite draws in its own colour; the record's factor is its alpha.
  transform.factor = alpha;
  mSprite->Draw(transform, 0);
}

void TGameItemEx::RenderToTarget() {
  // On a loaded spline, the path's segment and time choose the frames and the progress of the
  // cross-fade.
  if (mAnimatedSprite != nullptr && mHasSpline && !mSpline.points.empty()) {
    const TSplineFrame frame = ChooseSplineFrame(mSpline, mSplineTime, mEvaluatedSegment);
    RenderFrames(frame.frame, frame.previous, frame.progress, frame.morphTime);
  } else if (mFrameMorph) {
    RenderSteppedFrame();
  } else {
    // A frame of -1 with no previous frame draws the sprite's current frame at full weight.
    RenderFrames(-1, -1, 0, 0);
  }
}

void TGameItemEx::RenderFrames(int frame, int previous, float progress, float length) {
  // Any rendering clears the settled frame, so StepFrames draws again afterwards.
  mSettledFrame = -1;
  if (mRenderTarget == nullptr || mSprite == nullptr) return;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  if (renderer == nullptr || !renderer->BeginRenderTarget(mRenderTarget)) return;
  // Cleared while the new target's full viewport holds.
  renderer->ClearColor(VK50::TColor(0, 0, 0, 0));
  {
    VK50::T2dDrawScope scope;
    // For example, progress 50 of a length of 200 gives r = 0.25: the previous frame is drawn at
    // weight 0.75 and the current one at 0.25.
    if (previous >= 0 && previous != frame && length > 0 && progress < length) {
      // Copied first, then blended over with its colour's weight; alpha
      // adds up to the pictures' own.
      const float r = progress / length;
      DrawIntoTarget(previous, 1 - r, 5);
      DrawIntoTarget(frame, r, 6);
    } else {
      DrawIntoTarget(frame, 1, 5);
    }
    renderer->Flush();
  }
  renderer->EndRenderTarget();
  ++mRenderCount;
}

void TGameItemEx::Draw() {
  if ((mState & itHidden) != 0 || !IsShown()) return;
  const float alpha = GetEffectiveAlpha();
  const VK50::TColor colour = GetColor();
  // The target is drawn only while frames cross-fade or the spline plays; a spline that has
  // stopped falls back to the direct sprite.
  if ((mFrameMorph || (mHasSpline && mSplinePlaying)) && mTargetSprite != nullptr) {
    VK50::TDrawTransform transform = mTargetTransform;
    transform.color = VK50::TColor(colour.r, colour.g, colour.b, alpha);
    transform.factor = alpha;
    transform.mode = mBlend;
    VK50::T2dDrawScope scope;
    mTargetSprite->Draw(transform, 0);
  } else if (mSprite != nullptr) {
    VK50::TDrawTransform transform = mDrawTransform;
    if (mZoom != 1) {
      // Zoom scales the position about the global origin: with origin 0, position 100 and zoom 2,
      // the picture lands at 200.
      transform.transform[6] = mGlobalOrigin.x + (mPosition.x - mGlobalOrigin.x) * mZoom;
      transform.transform[7] = mGlobalOrigin.y + (mPosition.y - mGlobalOrigin.y) * mZoom;
      transform.transform.Scale(mZoom);
    }
    if (mAngle != 0) {
      // Rotation turns the picture about its placed point, which is kept as it was.
      const TVec2 at(transform.transform[6], transform.transform[7]);
      transform.transform *= VK50::TMat3::MakeRotation(mAngle);
      transform.transform[6] = at.x;
      transform.transform[7] = at.y;
    }
    transform.color = VK50::TColor(colour.r, colour.g, colour.b, alpha);
    transform.factor = alpha;
    transform.mode = mBlend;
    VK50::T2dDrawScope scope;
    mSprite->Draw(transform, 0);
  }
  if (IsHitShapeDebugOn() || IsEditMode()) DrawShapes();
}

// --- input and alpha ---

bool TGameItemEx::OnMouseDown(const VK50::TPoint& point) {
  // Clicks count only while the item is both a trigger and available.
  if ((mState & itTrigger) == 0 || (mState & itAvailable) == 0) return false;
  // With hit shapes, the point is tested relative to the picture's position; without them, the
  // whole window counts.
  if (GetShapeCount() > 0 && !TShapeHitTestEntity::HitTest(static_cast<float>(point.x) - mPosition.x,
                                                           static_cast<float>(point.y) - mPosition.y)) {
    return false;
  }
  RunPostClickHook();
  if (mOnLocate.HasText()) {
    // The locate text reads the item's name and the held item's name, empty without one, from
    // script globals.
    SetItemLuaString("thisItem", GetName());
    TGameItem* held = GetHeldItem();
    SetItemLuaString("capturedItem", held != nullptr ? held->GetName() : TString());
    RunItemText(mOnLocate);
  }
  RunPreClickHook();
  return true;
}

bool TGameItemEx::OnMouseMove(const VK50::TPoint&) {
  if ((mState & itTrigger) == 0 || (mState & itAvailable) == 0) return false;
  if (mOnSetCursor.HasText()) {
    SetItemLuaString("thisItem", GetName());
    RunItemText(mOnSetCursor);
  } else if (TGameBase* game = TGameBase::Get()) {
    game->SetCursorId(1);
  }
  return true;
}

void TGameItemEx::FadeTo(float alpha, float seconds) {
  // A hidden, disabled or unshown item either just goes hidden at a target of 0 or is made visible
  // at alpha 0 before fading in.
  if ((mState & (itHidden | itDisabled)) != 0 || !IsShown()) {
    if (alpha <= 0) {
      mState |= itHidden;
      SetFlag(VK50::kWindowVisible, false);
      SetAlpha(0);
      return;
    }
    mState &= ~itHidden;
    SetFlag(VK50::kWindowVisible, true);
    SetAlpha(0);
  }
  // An immediate fade-in clears the hidden state at once.
  if (alpha > 0 && seconds == 0) mState &= ~itHidden;
  TWindowRGBA::FadeTo(alpha, seconds);
}

void TGameItemEx::OnFadeFinished() {
  // Only a fade ending at alpha 0 marks the item hidden.
  if (GetAlpha() == 0) mState |= itHidden;
}

// --- save ---

void TGameItemEx::Serialize(VK50::TBuffer& buffer) {
  // The field order here must match the reads in Deserialize one for one.
  TWindowRGBA::Serialize(buffer);
  buffer.AppendInt32(static_cast<std::int32_t>(mState));
  WriteMotionState(mDrawTransform, buffer);
  buffer.AppendFloat(saved_range::SavedAngle(mAngle), saved_range::kRadians);
  buffer.AppendByte(mHFlip ? 1 : 0);
  buffer.AppendByte(mVFlip ? 1 : 0);
  buffer.AppendString(mSplineName);
  buffer.AppendFloat(mSpline.length, kSplineLength);
  buffer.AppendByte(mHasSpline ? 1 : 0);
  buffer.AppendFloat(mSplineTime, saved_range::kSeconds);
  buffer.AppendFloat(saved_range::SavedAngle(mTangentAngle), saved_range::kRadians);
  buffer.AppendFloat(mSpline.maxTime, saved_range::kSeconds);
  buffer.AppendByte(mSplinePlaying ? 1 : 0);
  WriteMotionState(mTargetTransform, buffer);
  buffer.AppendByte(mFrameMorph ? 1 : 0);
  buffer.AppendByte(mFrameStepping ? 1 : 0);
  buffer.AppendInt32(mMorphTime);
  buffer.AppendInt32(mPreviousFrame);
  buffer.AppendInt32(mFrameTime);
  buffer.AppendInt32(static_cast<std::int32_t>(mFrameElapsed));
  // The sprite's animation by name, its running timeline, the frame shown,
  // the timeline's keyframe and frame, and whether it no longer plays.
  const std::shared_ptr<VK50::TAnimatedTexture> animation =
      mAnimatedSprite != nullptr ? mAnimatedSprite->GetAnimatedTexture() : nullptr;
  const std::shared_ptr<VK50::T2dAnimationInstance> instance =
      mAnimatedSprite != nullptr ? mAnimatedSprite->GetAnimationInstance() : nullptr;
  const std::shared_ptr<VK50::TKeyFramedAnimation> timeline = instance != nullptr ? instance->GetTimeline() : nullptr;
  buffer.AppendString(animation != nullptr ? animation->GetFileName() : TString());
  buffer.AppendString(timeline != nullptr ? timeline->GetName() : TString());
  buffer.AppendInt32(GetFrame());
  buffer.AppendInt32(instance != nullptr ? instance->GetKeyframeIndex() : -1);
  buffer.AppendInt32(instance != nullptr ? instance->GetCurrentFrame() : -1);
  // 1 is written when no timeline plays, so that a load stops the animation.
  buffer.AppendByte(instance == nullptr || !instance->IsPlaying() ? 1 : 0);
}

bool TGameItemEx::Deserialize(VK50::TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  const std::uint32_t state = static_cast<std::uint32_t>(buffer.ReadInt32());
  // The read goes into copies, so a failed read leaves the live transforms unchanged.
  VK50::TDrawTransform drawTransform = mDrawTransform;
  const bool motion = ReadMotionState(buffer, drawTransform);
  const float angle = buffer.ReadFloat(saved_range::kRadians);
  const bool hFlip = buffer.ReadByte() != 0;
  const bool vFlip = buffer.ReadByte() != 0;
  const TString splineName = buffer.ReadString();
  const float length = buffer.ReadFloat(kSplineLength);
  const bool hasSpline = buffer.ReadByte() != 0;
  const float splineTime = buffer.ReadFloat(saved_range::kSeconds);
  const float tangentAngle = buffer.ReadFloat(saved_range::kRadians);
  const float maxTime = buffer.ReadFloat(saved_range::kSeconds);
  const bool playing = buffer.ReadByte() != 0;
  VK50::TDrawTransform targetTransform = mTargetTransform;
  const bool targetMotion = ReadMotionState(buffer, targetTransform);
  const bool frameMorph = buffer.ReadByte() != 0;
  const bool frameStepping = buffer.ReadByte() != 0;
  const std::int32_t morphTime = buffer.ReadInt32();
  const std::int32_t previousFrame = buffer.ReadInt32();
  const std::int32_t frameTime = buffer.ReadInt32();
  const auto frameElapsed = static_cast<std::uint32_t>(buffer.ReadInt32());
  const TString animation = buffer.ReadString();
  const TString timeline = buffer.ReadString();
  const std::int32_t frame = buffer.ReadInt32();
  buffer.ReadInt32();  // keyframe index: the timeline restarts
  const std::int32_t timelineFrame = buffer.ReadInt32();
  const bool done = buffer.ReadByte() != 0;
  // The whole record is read before anything changes: a short or damaged
  // record leaves the item as it was.
  if (buffer.Failed() || !motion || !targetMotion || splineName.ByteLength() > kMaxSavedText ||
      animation.ByteLength() > kMaxSavedText || timeline.ByteLength() > kMaxSavedText) {
    return false;
  }
  mState = state;
  mDrawTransform = drawTransform;
  mTargetTransform = targetTransform;
  mAngle = angle;
  mHFlip = hFlip;
  mVFlip = vFlip;
  mFrameMorph = frameMorph;
  // Another animation than the sprite's is looked up again by its name,
  // which came from outside and must stay among the assets.
  const std::shared_ptr<VK50::TAnimatedTexture> current =
      mAnimatedSprite != nullptr ? mAnimatedSprite->GetAnimatedTexture() : nullptr;
  // The animation is loaded only when its name differs from the current sprite's and
  // CheckOutsideName accepts it.
  if (animation.HasText() && (current == nullptr || current->GetFileName() != animation) &&
      VK50::CheckOutsideName(animation)) {
    SetAnimationAsset(animation, morphTime);
  }
  // A saved cross-fade needs a target even when the animation was not reloaded.
  if (mFrameMorph && mRenderTarget == nullptr && mAnimatedSprite != nullptr) MakeRenderTarget();
  // SetSpline resets the spline time; the saved time is set after it.
  if (splineName.HasText()) SetSpline(splineName);
  mHasSpline = hasSpline && splineName.HasText();
  mSpline.length = length;
  mSplineTime = splineTime;
  mTangentAngle = tangentAngle;
  mSpline.maxTime = maxTime;
  mSplinePlaying = playing;
  mFrameStepping = frameStepping;
  mMorphTime = std::max(morphTime, 0);
  mFrameTime = frameTime;
  mFrameElapsed = frameElapsed;
  // Frames the animation does not have are not shown.
  const int count = mAnimatedSprite != nullptr ? mAnimatedSprite->GetFrameCount() : 0;
  // Indices from -1 up to count - 1 are accepted: with 4 frames, index 4 is rejected.
  const auto known = [count](std::int32_t index) { return index >= -1 && index < count; };
  mPreviousFrame = known(previousFrame) ? previousFrame : -1;
  if (mAnimatedSprite != nullptr) {
    // A saved running timeline is played again and moved to its saved frame; otherwise the
    // animation stops.
    if (!done && timeline.HasText()) {
      mAnimatedSprite->PlayAnimation(timeline);
      if (auto instance = mAnimatedSprite->GetAnimationInstance(); instance != nullptr && known(timelineFrame)) {
        instance->SetFrame(timelineFrame);
      }
    } else {
      mAnimatedSprite->StopAnimation();
    }
    if (known(frame)) mAnimatedSprite->SetFrame(frame);
  }
  // The position is taken from the loaded draw transform, so hit tests and zoom use it.
  mPosition = TVec2(mDrawTransform.transform[6], mDrawTransform.transform[7]);
  UpdateSplinePosition();
  // Without a spline, UpdateSplinePosition draws nothing, so the stepped frame is rendered here.
  if (mFrameMorph && !mHasSpline) RenderSteppedFrame();
  return true;
}
