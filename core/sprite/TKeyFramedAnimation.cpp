#include "core/sprite/TKeyFramedAnimation.h"

#include <algorithm>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

namespace VK50 {

std::int32_t T2dKeyFrame::GetDuration(std::int32_t overrideTime, std::int32_t defaultFrameTime) const {
  if (command == kJumpTo || command == kSwitchToTimeline || command == kLua) return 0;
  std::int32_t duration = time;
  // Example: time kNoTime, override kNoTime, default 50 gives 50. Time kPause (-1) is clamped to
  // 0.
  if (time == kNoTime) duration = overrideTime != kNoTime ? overrideTime : defaultFrameTime;
  return std::max<std::int32_t>(duration, 0);
}

bool TAnimation::IsA(TTypeIdentity identity) const {
  if (identity == TypeIdentity() || TAsset::IsA(identity)) return true;
  const std::shared_ptr<TAnimation> target = GetTarget();
  return target && target->IsA(identity);
}

bool T2dAnimation::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentity() || TAnimation::IsA(identity);
}

std::shared_ptr<T2dAnimation> T2dAnimation::Cast(const std::shared_ptr<TAnimation>& animation) {
  std::shared_ptr<TAnimation> current = animation;
  // The depth cap keeps a cycle of targets from looping forever.
  for (int depth = 0; current && depth < kMaxTargetChain; ++depth) {
    // A stand-in answers the is-a test for its target without being a 2D
    // animation itself: only a real one is taken.
    if (auto real = std::dynamic_pointer_cast<T2dAnimation>(current);
        real && real->IsA(T2dAnimation::TypeIdentity()))
      return real;
    // This one is not a real 2D animation, so the search follows its target.
    current = current->GetTarget();
  }
  return {};
}

bool TKeyFramedAnimation::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentity() || T2dAnimation::IsA(identity);
}

const T2dKeyFrame* TKeyFramedAnimation::GetKeyframe(int index) const {
  if (index < 0 || index >= GetKeyframeCount()) return nullptr;
  TQvIterator<T2dKeyFrame> it(mKeyframes.Begin());
  // The range is checked above, and the keyframe is reached by index through the vector list's
  // iterator rather than by walking.
  return static_cast<TQvVectorList<T2dKeyFrame>::TQvVectorListIter*>(it.Get())->At(index);
}

int TKeyFramedAnimation::FindKeyframe(const TString& name) const {
  TQvIterator<T2dKeyFrame> it(mKeyframes.Begin());
  TQvIterator<T2dKeyFrame> end(mKeyframes.End());
  // This is a linear scan from the front, so a duplicated name resolves to its first keyframe.
  for (int index = 0; !it.Equals(end); it.Next(), ++index)
    if (it.Value()->name == name) return index;
  return -1;
}

void TKeyFramedAnimation::SetDefaultFrameTime(std::int32_t ms) {
  mDefaultFrameTime = ms;
  ComputeLength();
}

void TKeyFramedAnimation::ResolveJumps() {
  TQvIterator<T2dKeyFrame> it(mKeyframes.Begin());
  TQvIterator<T2dKeyFrame> end(mKeyframes.End());
  for (; !it.Equals(end); it.Next()) {
    T2dKeyFrame& keyframe = *it.Value();
    if (keyframe.command != T2dKeyFrame::kJumpTo) continue;
    const char first = keyframe.parameter.Data()[0];
    // A target beginning with a digit is taken as an index already. This also keeps targets
    // resolved earlier from being looked up again.
    if (first >= '0' && first <= '9') continue;
    int index = FindKeyframe(keyframe.parameter);
    if (index < 0) {
      Log(FormatString("Frame name not found: %s", keyframe.parameter));
      index = 0;
    }
    // Example: parameter "loop" found at keyframe 3 becomes "3".
    keyframe.parameter = IntToString(index);
  }
  ComputeLength();
}

void TKeyFramedAnimation::ComputeLength() {
  double total = 0.0;
  TQvIterator<T2dKeyFrame> it(mKeyframes.Begin());
  TQvIterator<T2dKeyFrame> end(mKeyframes.End());
  for (; !it.Equals(end); it.Next()) {
    const T2dKeyFrame& keyframe = *it.Value();
    // Only frame and none keyframes count. Passing kNoTime as the override makes untimed keyframes
    // use the default. Example: three untimed frames at 50 ms plus one of 200 ms total 350 ms, so
    // the length is 0.35 s.
    if (keyframe.command == T2dKeyFrame::kFrame || keyframe.command == T2dKeyFrame::kNone)
      total += keyframe.GetDuration(T2dKeyFrame::kNoTime, mDefaultFrameTime);
  }
  mLength = static_cast<float>(total / 1000.0);
}

}  // namespace VK50
