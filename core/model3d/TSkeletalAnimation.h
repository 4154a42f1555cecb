// Skeletal animations: named channels, one per skeleton node, each holding
// one rotation, translation and scale key per frame, evenly spaced over the
// animation's length in seconds. A skeleton samples every running animation
// for each of its bones (TSkeleton.h). A running animation is a
// T3dAnimationInstance: an animation instance with a blend weight.
//
// Frame timing: with K the rotation key count of the first channel that has
// at least two keys, the frame rate is K / length for every channel; each
// channel limits its key indices by its own count. Times are clamped to
// [0, length]: an animation plays once and holds its last key.
//
// Rules:
// - Built on the loader thread (P3D) and sampled on the main thread only
//   after the container has loaded; immutable once made, shared read-only.
// - CreateFromProto refuses (with a log line naming the animation) a length
//   that is not above 0, a channel without keys, and a channel with fewer
//   translations or scales than rotations: every animation it makes can be
//   sampled at any time.
#pragma once

#include <memory>
#include <vector>

#include "core/foundation/TQuat.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/sprite/TAnimation.h"
#include "core/sprite/TAnimationInstance.h"

namespace VkProtoBuf {
class SkeletalAnimation;
}

namespace VK50 {

class T3dAnimation : public TAnimation {
 public:
  VK50_TYPE_IDENTITY(T3dAnimation)

  using TAnimation::TAnimation;

  VK50_NAMED_KIND(const char*, "T3dAnimation")

  virtual void ToProto(VkProtoBuf::SkeletalAnimation& message) const = 0;
  // The pose of a node at t seconds; false (outputs untouched) when no
  // channel names the node.
  virtual bool Sample(const TString& node, float t, TQuat& rotation, TVec3& translation, TVec3& scale) const = 0;
  virtual float GetFrameRate() const = 0;

  // The animation itself when it is a 3D animation, else the first one down
  // its chain of targets; empty when there is none.
  static std::shared_ptr<T3dAnimation> Cast(const std::shared_ptr<TAnimation>& animation);
};

class TSkeletalAnimation : public T3dAnimation {
 public:
  VK50_TYPE_IDENTITY(TSkeletalAnimation)

  struct TChannel {
    TString node;
    std::vector<TQuat> rotations;
    std::vector<TVec3> translations;
    std::vector<TVec3> scales;
  };

  // Made loaded. The channels must keep the invariant above.
  TSkeletalAnimation(const TString& name, std::vector<TChannel> channels, float length);

  // The animation of a message, registered under base<name>; empty (logged)
  // when the message breaks the rules above.
  static std::shared_ptr<TSkeletalAnimation> CreateFromProto(const VkProtoBuf::SkeletalAnimation& message,
                                                             const TString& baseName);

  const char* GetClassName() const override { return "TSkeletalAnimation"; }
  bool IsA(TTypeIdentity identity) const override;
  bool Process() override { return GetLoadState() == kLoaded; }
  float GetLength() const override { return mLength; }
  void ToProto(VkProtoBuf::SkeletalAnimation& message) const override;
  bool Sample(const TString& node, float t, TQuat& rotation, TVec3& translation, TVec3& scale) const override;
  float GetFrameRate() const override;

  const std::vector<TChannel>& GetChannels() const { return mChannels; }

 private:
  std::vector<TChannel> mChannels;
  float mLength;
  // Fixed by the channels and the length, so worked out once.
  float mFrameRate = 0;
};

// A playing 3D animation with its blend weight; weight 0 turns it off.
class T3dAnimationInstance : public TAnimationInstance {
 public:
  T3dAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock, float weight = 1.0f)
      : TAnimationInstance(std::move(animation), std::move(clock)), mWeight(weight) {}

  float GetWeight() const { return mWeight; }
  void SetWeight(float weight) { mWeight = weight; }

 private:
  float mWeight;
};

}  // namespace VK50
