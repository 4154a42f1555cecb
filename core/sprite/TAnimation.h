// The animation bases shared by 2D timelines, 3D skeletal animations and the
// asset manager's animation proxy, and the keyframe record of 2D timelines.
//
// - TAnimation: a named animation asset with a length. It may stand for
//   another animation (GetTarget); its is-a test then also answers for the
//   target.
// - T2dAnimation: an animation played as a timeline of keyframes; the
//   timeline operations are filled in by TKeyFramedAnimation. 3D animations
//   derive from TAnimation, never from T2dAnimation.
//
// Rules for callers:
// - Animations are held by shared pointers.
// - Reach a 2D animation through T2dAnimation::Cast, never a plain cast: a
//   stand-in answers the 2D is-a test for its target without being one.
// - Main thread, or the loader thread while the owning texture loads.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TQvVectorList.h"
#include "core/foundation/TString.h"
#include "core/foundation/TypeIdentity.h"
#include "core/render/TAsset.h"

namespace VK50 {

class TAnimatedTexture;

// One keyframe of a timeline (field names mirror the description file).
struct T2dKeyFrame {
  enum : std::int32_t {
    kFrame = 0,
    kJumpTo = 1,
    kSwitchToTimeline = 2,
    kLua = 3,
    kNone = 4,
    kComment = 5,
  };
  // Values of time other than a duration.
  static constexpr std::int32_t kPause = -1;
  static constexpr std::int32_t kNoTime = -2;

  std::int32_t time = kNoTime;  // ms to stay; kNoTime: the default frame time
  std::int32_t frame = 0;       // frame index from 0, for kFrame
  std::int32_t command = kNone;
  TString name;       // target of jumps by name
  TString parameter;  // jump target, switch target, Lua text or comment

  // Milliseconds spent on this keyframe: 0 for jumps, switches, Lua and
  // pauses; for kNoTime the override when it is not kNoTime, else the
  // timeline's default. Never negative: a negative stay means nothing.
  std::int32_t GetDuration(std::int32_t overrideTime, std::int32_t defaultFrameTime) const;
};

class TAnimation : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TAnimation)

  TAnimation() = default;
  explicit TAnimation(const TString& name) : mName(name) {}

  virtual const char* GetClassName() const { return "TAnimation"; }
  const char* GetTypeName() const override { return GetClassName(); }
  // Own identity or an asset's, else the target's answer.
  bool IsA(TTypeIdentity identity) const override;
  bool IsKindOf(TTypeIdentity identity) const override { return identity == TypeIdentity(); }
  // The animation this one stands for; empty for real animations.
  virtual std::shared_ptr<TAnimation> GetTarget() const { return {}; }
  // Seconds.
  virtual float GetLength() const = 0;

  const TString& GetName() const { return mName; }
  void SetName(const TString& name) { mName = name; }

 private:
  TString mName;
};

class T2dAnimation : public TAnimation {
 public:
  VK50_TYPE_IDENTITY(T2dAnimation)

  using TAnimation::TAnimation;

  VK50_NAMED_KIND(const char*, "T2dAnimation")

  virtual TQvVectorList<T2dKeyFrame>& GetKeyframes() = 0;
  virtual const TQvVectorList<T2dKeyFrame>& GetKeyframes() const = 0;
  // Index of the first keyframe named so; -1 when none.
  virtual int FindKeyframe(const TString& name) const = 0;
  virtual std::int32_t GetDefaultFrameTime() const = 0;
  virtual void SetDefaultFrameTime(std::int32_t ms) = 0;
  // The owning texture while it lives.
  virtual std::shared_ptr<TAnimatedTexture> GetTexture() const = 0;

  // The animation itself when it is a 2D animation, else the first 2D
  // animation down its chain of targets; empty when there is none (a chain
  // longer than kMaxTargetChain counts as none).
  static std::shared_ptr<T2dAnimation> Cast(const std::shared_ptr<TAnimation>& animation);
  static constexpr int kMaxTargetChain = 64;
};

}  // namespace VK50
