// The spline-moving game item (script type "GameItemEx"). It is a game
// window but not a TGameItem: the game's visitors change its state word
// directly. The window covers the whole screen; the item is a sprite drawn
// at a point inside it, which a spline read from "assets/splines/<name>"
// can carry along a path over time, turning with it (SplinePath.h).
//
// While it follows a spline, or steps the frames of its animation itself
// ("morphTime" above 0), the sprite is drawn into the item's own render
// target (a square of the picture's diagonal, so that any turn fits), which
// the frame draws in its place. Stepped frames advance every "frameTime"
// milliseconds (by default the frame time of the animation's "main"
// timeline) and cross-fade from the frame before over "morphTime". That drawing happens outside the frame's
// drawing pass, under the renderer lock (BeginRenderTarget); after the
// display device is restored the item's task in the application's
// device-restore list draws the target again.
//
// Rules: main thread only. The restore task lives in the item and leaves the
// list with it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TDrawTransform.h"
#include "core/foundation/TTask.h"
#include "core/foundation/TVec.h"
#include "game/base/TShapeHitTestEntity.h"
#include "game/base/TWindowRGBA.h"
#include "game/items/SplinePath.h"

namespace VK50 {
class TAnimatedSprite;
class TSprite;
class TTexture;
}  // namespace VK50

VK50::TWindow* GameItemEx();

class TGameItemEx : public TWindowRGBA, public TShapeHitTestEntity {
 public:
  TGameItemEx();
  ~TGameItemEx() override;

  // "shapes".
  void Init(VK50::TWindowStyle& style) override;
  // The item's keys (see the class comment), the spline and its first
  // place; the window becomes the whole screen.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The render target while the spline plays, else the sprite; the hit
  // shapes under the developer switch (IsHitShapeDebugOn).
  void Draw() override;
  // Advances the spline time and the stepped frames by the game's frame
  // time, places the item and redraws its render target.
  bool Update() override;
  // A hit on an available trigger runs the click hooks and "OnLocate".
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseMove(const VK50::TPoint& point) override;
  void FadeTo(float alpha, float seconds) override;
  void OnFadeFinished() override;
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;
  VK50_WINDOW_KIND("TGameItemEx")

  static TGameItemEx* Cast(VK50::TWindow* window);

  std::uint32_t GetState() const { return mState; }
  void SetState(std::uint32_t state) { mState = state; }
  // A dialog's queued change sets the state at once, without side effects.
  void ApplyDeferredState(std::uint32_t setBits, std::uint32_t clearBits) override {
    SetState((GetState() | setBits) & ~clearBits);
  }
  // The motions of a path item (TWindowRGBA's item calls): mode 1 adds the
  // state bits (0 clears the word), any other mode takes them off.
  TItemShape GetItemShape() const override { return TItemShape::kPath; }
  float GetItemAngle() const override { return mAngle; }
  void SetItemAngle(float radians) override { mAngle = radians; }
  float GetItemZoom() const override { return mZoom; }
  void SetItemZoom(float zoom) override { SetZoom(zoom); }
  VK50::TVec2 GetPathOrigin() const override {
    return {mDrawTransform.transform[6], mDrawTransform.transform[7]};
  }
  void PlaceOnPath(float x, float y) override { PlaceAt(x, y); }
  void ApplyItemStateBits(std::uint32_t bits, std::uint8_t mode) override {
    SetState(mode == 1 ? (bits == 0 ? 0 : mState | bits) : mState & ~bits);
  }
  // 0 clears the word; other bits are added.
  void AddState(std::uint32_t bits) { mState = bits == 0 ? 0 : mState | bits; }
  bool HasState(std::uint32_t bits) const { return (mState & bits) != 0; }
  float GetAngle() const { return mAngle; }
  void SetAngle(float radians) { mAngle = radians; }
  float GetZoom() const { return mZoom; }
  // The zoom and the uniform scale of the target transform.
  void SetZoom(float zoom);
  const VK50::TVec2& GetPosition() const { return mPosition; }
  const VK50::TDrawTransform& GetDrawTransform() const { return mDrawTransform; }
  VK50::TDrawTransform& GetDrawTransform() { return mDrawTransform; }
  const VK50::TDrawTransform& GetTargetTransform() const { return mTargetTransform; }
  // The position, the drawing transform's translation and, plus the
  // sprite's offset, the target transform's translation.
  void PlaceAt(float x, float y);
  void SetHFlip(bool on);
  void SetVFlip(bool on);
  // The window colour goes from one colour to the other over the seconds
  // (at once for a time that is not positive); the item shows.
  void StartColorMorph(float seconds, const VK50::TColor& from, const VK50::TColor& to);
  bool IsColorMorphing() const { return mColourMorphActive; }

  // --- spline ---
  // Names the spline ("" removes it) and reads its file; the time restarts.
  void SetSpline(const VK50::TString& name);
  const VK50::TString& GetSplineName() const { return mSplineName; }
  bool HasSpline() const { return mHasSpline; }
  // Reads "assets/splines/<name>" into the spline, then places the item.
  void LoadSpline();
  void StartSplineMove();
  bool IsSplinePlaying() const { return mSplinePlaying; }
  float GetSplineTime() const { return mSplineTime; }
  void SetSplineTime(float seconds) { mSplineTime = seconds; }
  // MaxTime of the spline; 0 without one.
  float GetMaxTime() const { return mHasSpline ? mSpline.maxTime : 0; }
  void ClearSpline() { mSpline.points.clear(); }
  void AddSplinePoint(const TSplinePoint& point) { mSpline.points.push_back(point); }
  const TSpline& GetSpline() const { return mSpline; }
  // The spline editor writes the spline-level values directly.
  TSpline& GetSpline() { return mSpline; }
  // The place at the time, without moving the item; false without a spline
  // or points. With a render target the picture for the time is drawn.
  bool EvaluateAt(float t, TSplineState& state);
  // The place at the time, for the scripts ("GetItemSplineState"): false
  // without a spline or points; changes nothing.
  bool GetSplineState(float t, TSplineState& state) const;
  // Places the item at the spline time and redraws its render target.
  void UpdateSplinePosition();
  float GetTangentAngle() const { return mTangentAngle; }

  // --- frames ---
  // With frame morphing the item steps the frames from the current one,
  // the cross-fade restarting; otherwise the sprite plays the timeline.
  void StartAnimation(const VK50::TString& name);
  // Frame stepping ends; without frame morphing the sprite's timeline stops.
  void StopFrames();
  // The frame animation of that name replaces the sprite's ("main" ready
  // to play, its frame time taken), the render target follows its size;
  // the cross-fade lasts morphTime from now on.
  void SetAnimationAsset(const VK50::TString& name, std::int32_t morphTime);
  bool IsFrameMorph() const { return mFrameMorph; }
  bool IsFrameStepping() const { return mFrameStepping; }
  // -1 before the first step.
  std::int32_t GetPreviousFrame() const { return mPreviousFrame; }
  // Milliseconds.
  std::int32_t GetMorphTime() const { return mMorphTime; }
  std::int32_t GetFrameTime() const { return mFrameTime; }
  std::uint32_t GetFrameElapsed() const { return mFrameElapsed; }
  // The sprite's current frame (0 for a plain picture).
  int GetFrame() const;
  void SetFrame(int frame);

  // --- picture ---
  const std::shared_ptr<VK50::TTexture>& GetRenderTarget() const { return mRenderTarget; }
  const std::shared_ptr<VK50::TSprite>& GetSprite() const { return mSprite; }
  // Draws the sprite into the render target, centred and turned. An
  // animation's frame is the one the spline time chooses (ChooseSplineFrame),
  // cross-faded from the frame before over the segment's morph time.
  void RenderToTarget();
  // The sprite when "image" names a frame animation, else null.
  const std::shared_ptr<VK50::TAnimatedSprite>& GetAnimatedSprite() const { return mAnimatedSprite; }
  int GetRenderCount() const { return mRenderCount; }
  // The task the device-restore list runs, and whether it is in that list.
  VK50::TTask& GetRestoreTask() { return mRestoreTask; }
  bool IsRestoreTaskRegistered() const { return mRestoreRegistered; }

 private:
  // Redraws the target after a device restore; never leaves the list.
  class TAdoptTextureTask : public VK50::TTask {
   public:
    explicit TAdoptTextureTask(TGameItemEx& item) : mItem(item) {}
    bool Run() override;

   private:
    TGameItemEx& mItem;
  };

  void MakeRenderTarget();
  void StepColourMorph(float seconds);
  // Frame and cross-fade from the stepping: the frame after every
  // frameTime, the previous one fading out over morphTime.
  void StepFrames(float seconds);
  void RenderSteppedFrame();
  // The frame (-1: the sprite as it is) into the cleared target, over the
  // previous frame while progress is below length (any one unit).
  void RenderFrames(int frame, int previous, float progress, float length);
  // One frame (-1: the sprite as it is) centred on the target with the alpha
  // and blend mode.
  void DrawIntoTarget(int frame, float alpha, std::int32_t mode);
  void RegisterRestoreTask();
  void UnregisterRestoreTask();

  std::uint32_t mState = 0;
  float mAngle = 0;
  float mZoom = 1;
  VK50::TVec2 mPosition;
  VK50::TVec2 mFrameSize;
  bool mHFlip = false;
  bool mVFlip = false;
  float mColourElapsed = 0, mColourDuration = 0;
  bool mColourMorphActive = false;
  VK50::TColor mColourFrom, mColourTo;
  std::shared_ptr<VK50::TSprite> mSprite;
  std::shared_ptr<VK50::TAnimatedSprite> mAnimatedSprite;
  // The segment of the last evaluation: its point's morph time is the
  // cross-fade's length.
  int mEvaluatedSegment = 0;
  VK50::TDrawTransform mDrawTransform;
  VK50::TDrawTransform mTargetTransform;
  TSpline mSpline;
  std::shared_ptr<VK50::TTexture> mRenderTarget;
  // Draws the render target with the target transform.
  std::shared_ptr<VK50::TSprite> mTargetSprite;
  float mHalfDiagonal = 0;
  VK50::TString mSplineName;
  float mSplineTime = 0;
  bool mSplinePlaying = false;
  float mTangentAngle = 0;
  std::int32_t mBlend = 0;
  TAdoptTextureTask mRestoreTask{*this};
  bool mRestoreRegistered = false;
  bool mHasSpline = false;
  bool mFrameMorph = false;
  std::int32_t mPreviousFrame = -1;
  bool mFrameStepping = false;
  std::int32_t mMorphTime = 0;
  std::int32_t mFrameTime = -1;
  std::uint32_t mFrameElapsed = 0;
  // The sprite's offset in the target: the anchor's negative.
  VK50::TVec2 mSpriteOffset;
  VK50::TVec2 mGlobalOrigin;
  VK50::TString mOnLocate;
  VK50::TString mOnSetCursor;
  int mRenderCount = 0;
  // The stepped frame the target shows settled, or -1 (see StepFrames).
  int mSettledFrame = -1;
};
