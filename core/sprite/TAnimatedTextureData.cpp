/*
 * Holds a description's frame list and its timelines by name. ResetFrames sizes the frames and
 * clears the size maxima. Each added timeline gets the texture as a weak owner, and
 * CreateDefaultTimeline builds one that steps through every frame.
 */
#include "core/sprite/TAnimatedTextureData.h"

namespace VK50 {

// A negative count gives no frames. frameCount then equals frames.size().
void TAnimatedTextureData::ResetFrames(std::int32_t count) {
  frames.clear();
  frames.resize(static_cast<std::size_t>(count > 0 ? count : 0));
  frameCount = static_cast<std::int32_t>(frames.size());
  maxFrameWidth = 0;
  maxFrameHeight = 0;
}

// A timeline whose name is already present replaces the earlier one.
void TAnimatedTextureData::AddTimeline(const std::shared_ptr<TKeyFramedAnimation>& timeline,
                                       const std::weak_ptr<TAnimatedTexture>& owner) {
  timeline->SetTexture(owner);
  timelines[timeline->GetName()] = timeline;
}

std::shared_ptr<TKeyFramedAnimation> TAnimatedTextureData::GetTimeline(const TString& name) const {
  const auto found = timelines.find(name);
  return found != timelines.end() ? found->second : nullptr;
}

// Named "main", with one kFrame keyframe per frame in order: 3 frames give frames 0, 1 and 2. It
// replaces any existing "main".
void CreateDefaultTimeline(TAnimatedTextureData& data, const std::weak_ptr<TAnimatedTexture>& owner) {
  auto timeline = std::make_shared<TKeyFramedAnimation>("main", 50);
  for (std::int32_t i = 0; i < data.frameCount; ++i) {
    T2dKeyFrame keyframe;
    keyframe.frame = i;
    keyframe.command = T2dKeyFrame::kFrame;
    timeline->GetKeyframes().PushBack(keyframe);
  }
  data.AddTimeline(timeline, owner);
}

}  // namespace VK50
