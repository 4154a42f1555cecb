// A timeline of an animated texture: a named list of keyframes with a
// default frame time, a computed length and a weak reference to the texture
// that owns it (which it never keeps alive).
//
// Rules for callers:
// - The reader that builds a timeline appends its keyframes, then calls
//   ResolveJumps once (which also computes the length). The keyframes do not
//   change after that; only the default frame time may.
// - Keyframe indices are read with GetKeyframe, which checks them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/sprite/TAnimation.h"

namespace VK50 {

class TKeyFramedAnimation : public T2dAnimation {
 public:
  VK50_TYPE_IDENTITY(TKeyFramedAnimation)

  TKeyFramedAnimation(const TString& name, std::int32_t defaultFrameTime)
      : T2dAnimation(name), mDefaultFrameTime(defaultFrameTime) {}

  VK50_NAMED_KIND(const char*, "TKeyFramedAnimation")
  float GetLength() const override { return mLength; }

  TQvVectorList<T2dKeyFrame>& GetKeyframes() override { return mKeyframes; }
  const TQvVectorList<T2dKeyFrame>& GetKeyframes() const override { return mKeyframes; }
  int FindKeyframe(const TString& name) const override;
  std::int32_t GetDefaultFrameTime() const override { return mDefaultFrameTime; }
  // Stores it and computes the length again.
  void SetDefaultFrameTime(std::int32_t ms) override;
  std::shared_ptr<TAnimatedTexture> GetTexture() const override { return mTexture.lock(); }
  void SetTexture(const std::weak_ptr<TAnimatedTexture>& texture) { mTexture = texture; }

  int GetKeyframeCount() const { return static_cast<int>(mKeyframes.GetCount()); }
  // The keyframe at the index, or null outside 0 .. count - 1.
  const T2dKeyFrame* GetKeyframe(int index) const;

  // Jump targets given by name become keyframe indices written in decimal
  // (an unknown name logs "Frame name not found: %s" and becomes 0); a
  // target starting with a digit stays as written. Then ComputeLength.
  void ResolveJumps();
  // Seconds: the durations of the frame and none keyframes.
  void ComputeLength();

 private:
  TQvVectorList<T2dKeyFrame> mKeyframes;
  float mLength = 0.0f;
  std::int32_t mDefaultFrameTime;
  std::weak_ptr<TAnimatedTexture> mTexture;
};

}  // namespace VK50
