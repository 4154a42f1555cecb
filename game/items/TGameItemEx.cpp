#include "game/items/TGameItemEx.h"

#include <cmath>

#include "core/app/TApplication.h"
#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TSprite.h"
#include "game/core/DeveloperFlags.h"
#include "game/core/HeldItem.h"
#include "game/core/TGame.h"
#include "game/core/TGameTimer.h"
#include "game/core/WindowTreeState.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameItem.h"
#include "game/items/SplineFile.h"

using VK50::TString;
using VK50::TVec2;

namespace {

constexpr std::int32_t kRenderTargetKind = 1;
// The transforms' flag bits: mirrored horizontally, vertically, and the bit
// the item keeps set.
constexpr std::int32_t kFlipH = 0x1;
constexpr std::int32_t kFlipV = 0x2;
constexpr std::int32_t kKeptFlag = 0x10;
// The most the saved animation strings and a spline name may hold.
constexpr std::int32_t kMaxSavedText = 4096;

void SetFlagBit(VK50::TDrawTransform& transform, std::int32_t bit, bool on) {
  transform.flags = (on ? transform.flags | bit : transform.flags & ~bit) | kKeptFlag;
}

}  // namespace

VK50_NO_ICF VK50::TWindow* GameItemEx() { return new TGameItemEx; }

bool TGameItemEx::TAdoptTextureTask::Run() {
  mItem.UpdateSplinePosition();
  return true;
}

TGameItemEx::TGameItemEx() {
  mDrawTransform.flags = kKeptFlag;
  mTargetTransform.flags = kKeptFlag;
}

TGameItemEx::~TGameItemEx() { UnregisterRestoreTask(); }

bool TGameItemEx::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameItemEx) || TWindowRGBA::IsA(identity);
}

TGameItemEx* TGameItemEx::Cast(VK50::TWindow* window) {
  return CastGameWindow<TGameItemEx>(window, VK50::TypeIdentityOf(&GameItemEx));
}

void TGameItemEx::Init(VK50::TWindowStyle& style) {
  TWindowRGBA::Init(style);
  LoadShapes(style);
}

void TGameItemEx::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  mState = static_cast<std::uint32_t>(style.GetInt("state", static_cast<std::int32_t>(mState)));
  SetPosition(0, 0);
  SetSize(1024, 768);
  mSprite = VK50::TSprite::Create();
  mSplineName = style.GetString("spline", TString());
  mHasSpline = mSplineName.HasText();
  const TString image = style.GetString("image", TString());
  std::shared_ptr<VK50::TAnimatedTexture> animation =
      image.HasText() ? VK50::TAnimatedTexture::Get(image, true) : nullptr;
  if (animation != nullptr && animation->GetFrameCount() > 0) {
    // A frame animation: the spline chooses its frames.
    mAnimatedSprite = VK50::TAnimatedSprite::Create();
    mAnimatedSprite->SetTexture(animation);
    if (auto clock = GetWindowAnimClock(TGame::Get())) mAnimatedSprite->SetAnimationClock(clock);
    mSprite = mAnimatedSprite;
    const VK50::TRect frame = animation->GetFrameRect(0);
    mFrameSize = TVec2(static_cast<float>(frame.right - frame.left), static_cast<float>(frame.bottom - frame.top));
  } else if (image.HasText()) {
    if (std::shared_ptr<VK50::TTexture> texture = VK50::TTexture::GetTexture(image)) {
      mSprite->SetTexture(texture);
      // The whole picture is the sprite's one frame.
      VK50::TDrawTransform& own = mSprite->GetTransform();
      own.words[2] = texture->GetWidth();
      own.words[3] = texture->GetHeight();
      mFrameSize = TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    }
  }
  if (mHasSpline) MakeRenderTarget();
  PlaceAt(static_cast<float>(style.GetInt("x", 0)), static_cast<float>(style.GetInt("y", 0)));
  LoadSpline();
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
  const int diagonal = static_cast<int>(std::sqrt(w * w + h * h));
  mHalfDiagonal = static_cast<float>(diagonal) * 0.5f;
  mRenderTarget = diagonal > 0 ? VK50::TTexture::CreateTexture(diagonal, diagonal, true, kRenderTargetKind) : nullptr;
  if (mRenderTarget == nullptr) return;
  RegisterRestoreTask();
  RenderToTarget();
}

void TGameItemEx::RegisterRestoreTask() {
  VK50::TApplication* application = VK50::TApplication::GetInstance();
  if (application == nullptr) return;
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
  mTargetTransform.transform[0] = zoom;
  mTargetTransform.transform[4] = zoom;
}

void TGameItemEx::PlaceAt(float x, float y) {
  mPosition = TVec2(x, y);
  mDrawTransform.transform[6] = x;
  mDrawTransform.transform[7] = y;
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
  if (mRenderTarget == nullptr && mSprite != nullptr && mSprite->GetTexture() != nullptr) MakeRenderTarget();
  LoadSpline();
}

void TGameItemEx::LoadSpline() {
  if (!mHasSpline) return;
  if (!LoadSplineFile(mSplineName, mSpline)) return;
  UpdateSplinePosition();
}

void TGameItemEx::StartSplineMove() {
  mSplineTime = 0;
  mSplinePlaying = true;
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(20);
}

bool TGameItemEx::GetSplineState(float t, TSplineState& state) const {
  return mHasSpline && EvaluateSpline(mSpline, t, state);
}

bool TGameItemEx::EvaluateAt(float t, TSplineState& state) {
  if (!GetSplineState(t, state)) return false;
  mTangentAngle = state.angle;
  mEvaluatedSegment = state.segment;
  if (mRenderTarget != nullptr) RenderToTarget();
  return true;
}

void TGameItemEx::UpdateSplinePosition() {
  TSplineState state;
  if (!EvaluateAt(mSplineTime, state)) return;
  mSpriteOffset = state.offset;
  PlaceAt(state.position.x, state.position.y);
}

bool TGameItemEx::Update() {
  TWindowRGBA::Update();
  if (mHasSpline && mSplinePlaying) {
    mSplineTime += GetGameFrameDelta();
    if (mSplineTime >= mSpline.maxTime) {
      mSplineTime = mSpline.maxTime;
      mSplinePlaying = false;
    }
    UpdateSplinePosition();
  }
  return true;
}

// --- picture ---

void TGameItemEx::DrawIntoTarget(int frame, float alpha, std::int32_t mode) {
  if (frame >= 0 && mAnimatedSprite != nullptr) mAnimatedSprite->SetFrame(frame);
  // The picture's centre on the target's, turned by the path angle.
  const VK50::TRect bounds = mSprite->GetBounds(VK50::TDrawTransform(), 0);
  const float cx = static_cast<float>(bounds.left + bounds.right) * 0.5f;
  const float cy = static_cast<float>(bounds.top + bounds.bottom) * 0.5f;
  VK50::TDrawTransform transform(TVec2(-cx, -cy));
  transform.transform *= VK50::TMat3::MakeRotation(mTangentAngle);
  transform.transform[6] += mHalfDiagonal;
  transform.transform[7] += mHalfDiagonal;
  transform.mode = mode;
  // The sprite draws in its own colour; the record's factor is its alpha.
  transform.factor = alpha;
  mSprite->Draw(transform, 0);
}

void TGameItemEx::RenderToTarget() {
  if (mRenderTarget == nullptr || mSprite == nullptr) return;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  if (renderer == nullptr || !renderer->BeginRenderTarget(mRenderTarget)) return;
  // Cleared while the new target's full viewport holds.
  renderer->ClearColor(VK50::TColor(0, 0, 0, 0));
  {
    VK50::T2dDrawScope scope;
    if (mAnimatedSprite != nullptr && mHasSpline && !mSpline.points.empty()) {
      const TSplineFrame frame = ChooseSplineFrame(mSpline, mSplineTime, mEvaluatedSegment);
      if (frame.previous >= 0 && frame.previous != frame.frame && frame.progress < frame.morphTime) {
        // Copied first, then blended over with its colour's weight; alpha
        // adds up to the pictures' own.
        const float r = frame.progress / frame.morphTime;
        DrawIntoTarget(frame.previous, 1 - r, 5);
        DrawIntoTarget(frame.frame, r, 6);
      } else {
        DrawIntoTarget(frame.frame, 1, 5);
      }
    } else {
      DrawIntoTarget(-1, 1, 5);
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
  if (mHasSpline && mSplinePlaying && mRenderTarget != nullptr) {
    const int size = mRenderTarget->GetWidth();
    const int left = static_cast<int>(mTargetTransform.transform[6]);
    const int top = static_cast<int>(mTargetTransform.transform[7]);
    VK50::TDraw2d::GetInstance().DrawImage(VK50::TRect(left, top, left + size, top + size), mRenderTarget,
                                           VK50::TColor(colour.r, colour.g, colour.b, alpha));
  } else if (mSprite != nullptr) {
    VK50::TDrawTransform transform = mDrawTransform;
    if (mZoom != 1) {
      transform.transform[6] = mGlobalOrigin.x + (mPosition.x - mGlobalOrigin.x) * mZoom;
      transform.transform[7] = mGlobalOrigin.y + (mPosition.y - mGlobalOrigin.y) * mZoom;
      transform.transform.Scale(mZoom);
    }
    if (mAngle != 0) {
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
  if ((mState & itTrigger) == 0 || (mState & itAvailable) == 0) return false;
  if (GetShapeCount() > 0 && !TShapeHitTestEntity::HitTest(static_cast<float>(point.x) - mPosition.x,
                                                           static_cast<float>(point.y) - mPosition.y)) {
    return false;
  }
  RunItemText("if GameInfo then GameInfo.gameItemPostClick() end");
  if (mOnLocate.HasText()) {
    SetItemLuaString("thisItem", GetName());
    TGameItem* held = GetHeldItem();
    SetItemLuaString("capturedItem", held != nullptr ? held->GetName() : TString());
    RunItemText(mOnLocate);
  }
  RunItemText("if GameInfo then GameInfo.gameItemPreClick() end");
  return true;
}

bool TGameItemEx::OnMouseMove(const VK50::TPoint&) {
  if ((mState & itTrigger) == 0 || (mState & itAvailable) == 0) return false;
  if (mOnSetCursor.HasText()) {
    SetItemLuaString("thisItem", GetName());
    RunItemText(mOnSetCursor);
  } else if (TGame* game = TGame::Get()) {
    game->SetCursorId(1);
  }
  return true;
}

void TGameItemEx::FadeTo(float alpha, float seconds) {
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
  if (alpha > 0 && seconds == 0) mState &= ~itHidden;
  TWindowRGBA::FadeTo(alpha, seconds);
}

void TGameItemEx::OnFadeFinished() {
  if (GetAlpha() == 0) mState |= itHidden;
}

// --- save ---

void TGameItemEx::Serialize(VK50::TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  buffer.AppendInt32(static_cast<std::int32_t>(mState));
  WriteMotionState(mDrawTransform, buffer);
  buffer.AppendFloat(mAngle);
  buffer.AppendByte(mHFlip ? 1 : 0);
  buffer.AppendByte(mVFlip ? 1 : 0);
  buffer.AppendString(mSplineName);
  buffer.AppendFloat(mSpline.length);
  buffer.AppendByte(mHasSpline ? 1 : 0);
  buffer.AppendFloat(mSplineTime);
  buffer.AppendFloat(mTangentAngle);
  buffer.AppendFloat(mSpline.maxTime);
  buffer.AppendByte(mSplinePlaying ? 1 : 0);
  WriteMotionState(mTargetTransform, buffer);
  // Frame stepping and its cross-fade, and the sprite's animation: the
  // picture here has one frame and no animation, so their neutral values.
  buffer.AppendByte(0);
  buffer.AppendByte(0);
  buffer.AppendInt32(0);
  buffer.AppendInt32(-1);
  buffer.AppendInt32(-1);
  buffer.AppendInt32(0);
  buffer.AppendString(TString());
  buffer.AppendString(TString());
  for (int i = 0; i < 3; ++i) buffer.AppendInt32(0);
  buffer.AppendByte(1);
}

bool TGameItemEx::Deserialize(VK50::TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  const std::uint32_t state = static_cast<std::uint32_t>(buffer.ReadInt32());
  VK50::TDrawTransform drawTransform = mDrawTransform;
  const bool motion = ReadMotionState(buffer, drawTransform);
  const float angle = buffer.ReadFloat();
  const bool hFlip = buffer.ReadByte() != 0;
  const bool vFlip = buffer.ReadByte() != 0;
  const TString splineName = buffer.ReadString();
  const float length = buffer.ReadFloat();
  const bool hasSpline = buffer.ReadByte() != 0;
  const float splineTime = buffer.ReadFloat();
  const float tangentAngle = buffer.ReadFloat();
  const float maxTime = buffer.ReadFloat();
  const bool playing = buffer.ReadByte() != 0;
  VK50::TDrawTransform targetTransform = mTargetTransform;
  const bool targetMotion = ReadMotionState(buffer, targetTransform);
  buffer.ReadByte();
  buffer.ReadByte();
  for (int i = 0; i < 4; ++i) buffer.ReadInt32();
  const TString animation = buffer.ReadString();
  const TString instance = buffer.ReadString();
  for (int i = 0; i < 3; ++i) buffer.ReadInt32();
  buffer.ReadByte();
  // The whole record is read before anything changes: a short or damaged
  // record leaves the item as it was.
  if (buffer.Failed() || !motion || !targetMotion || splineName.ByteLength() > kMaxSavedText ||
      animation.ByteLength() > kMaxSavedText || instance.ByteLength() > kMaxSavedText) {
    return false;
  }
  mState = state;
  mDrawTransform = drawTransform;
  mTargetTransform = targetTransform;
  mAngle = angle;
  mHFlip = hFlip;
  mVFlip = vFlip;
  if (splineName.HasText()) SetSpline(splineName);
  mHasSpline = hasSpline && splineName.HasText();
  mSpline.length = length;
  mSplineTime = splineTime;
  mTangentAngle = tangentAngle;
  mSpline.maxTime = maxTime;
  mSplinePlaying = playing;
  mPosition = TVec2(mDrawTransform.transform[6], mDrawTransform.transform[7]);
  UpdateSplinePosition();
  return true;
}
