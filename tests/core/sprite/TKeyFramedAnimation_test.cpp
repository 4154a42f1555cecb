#include "core/sprite/TKeyFramedAnimation.h"

#include <gtest/gtest.h>

#include "tests/common/SpriteTestSupport.h"
#include "core/sprite/TAnimatedTextureData.h"

namespace {

using namespace VK50;
using sprite_test::Key;
using sprite_test::LogCapture;

TEST(KeyFramedAnimation, LengthCountsFrameAndNoneKeyframesOnly) {
  TKeyFramedAnimation timeline("t", 100);
  auto& keys = timeline.GetKeyframes();
  // A kNoTime frame takes the default time, 100 ms here.
  keys.PushBack(Key(T2dKeyFrame::kFrame, T2dKeyFrame::kNoTime));
  keys.PushBack(Key(T2dKeyFrame::kFrame, 250));
  // The Lua and comment keys add nothing even with times set, and the pause frame adds nothing
  // either, so the length is 100 + 250 = 350 ms.
  keys.PushBack(Key(T2dKeyFrame::kLua, 900, "x=1"));
  keys.PushBack(Key(T2dKeyFrame::kFrame, T2dKeyFrame::kPause));
  keys.PushBack(Key(T2dKeyFrame::kComment, 700, "note"));
  timeline.ResolveJumps();
  EXPECT_FLOAT_EQ(timeline.GetLength(), 0.35f);

  // The length follows the new default without another ResolveJumps: 200 + 250 = 450 ms.
  timeline.SetDefaultFrameTime(200);
  EXPECT_FLOAT_EQ(timeline.GetLength(), 0.45f);
}

TEST(KeyFramedAnimation, DurationsNeverGoNegative) {
  const T2dKeyFrame noTime = Key(T2dKeyFrame::kFrame, T2dKeyFrame::kNoTime);
  // The first argument overrides a kNoTime key's own time, and the second is used only when that
  // override is also kNoTime.
  EXPECT_EQ(noTime.GetDuration(T2dKeyFrame::kNoTime, 50), 50);
  EXPECT_EQ(noTime.GetDuration(30, 50), 30);
  // A negative default clamps to 0, as does a kNone key with a negative time, and a jump key
  // always lasts 0.
  EXPECT_EQ(noTime.GetDuration(T2dKeyFrame::kNoTime, -100), 0);
  EXPECT_EQ(Key(T2dKeyFrame::kNone, -7).GetDuration(T2dKeyFrame::kNoTime, 50), 0);
  EXPECT_EQ(Key(T2dKeyFrame::kJumpTo, 300, "0").GetDuration(T2dKeyFrame::kNoTime, 50), 0);
}

TEST(KeyFramedAnimation, JumpTargetsResolveByName) {
  LogCapture log;
  TKeyFramedAnimation timeline("t", 50);
  auto& keys = timeline.GetKeyframes();
  keys.PushBack(Key(T2dKeyFrame::kJumpTo, T2dKeyFrame::kNoTime, "loop"));
  keys.PushBack(Key(T2dKeyFrame::kJumpTo, T2dKeyFrame::kNoTime, "nowhere"));
  keys.PushBack(Key(T2dKeyFrame::kJumpTo, T2dKeyFrame::kNoTime, "2x"));
  T2dKeyFrame loop = Key(T2dKeyFrame::kFrame, 10);
  loop.name = "loop";
  keys.PushBack(loop);
  keys.PushBack(loop);  // a name used twice: the first counts
  timeline.ResolveJumps();

  // "loop" resolves to the first key carrying that name, index 3, written back into the parameter
  // as text.
  EXPECT_STREQ(timeline.GetKeyframe(0)->parameter.Data(), "3");
  // An unknown name becomes index 0 and logs one line, while "2x" stays as written and logs
  // nothing.
  EXPECT_STREQ(timeline.GetKeyframe(1)->parameter.Data(), "0");
  EXPECT_STREQ(timeline.GetKeyframe(2)->parameter.Data(), "2x");
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Frame name not found: nowhere"});
  EXPECT_EQ(timeline.FindKeyframe("loop"), 3);
  EXPECT_EQ(timeline.FindKeyframe("none"), -1);
  // Out-of-range indices on either side give nullptr rather than failing.
  EXPECT_EQ(timeline.GetKeyframe(5), nullptr);
  EXPECT_EQ(timeline.GetKeyframe(-1), nullptr);
}

TEST(KeyFramedAnimation, DefaultTimelineShowsEveryFrameFor50Ms) {
  TAnimatedTextureData data;
  data.ResetFrames(12);
  CreateDefaultTimeline(data, {});
  ASSERT_EQ(data.timelines.size(), 1u);
  const auto timeline = data.GetTimeline("main");
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(timeline->GetDefaultFrameTime(), 50);
  ASSERT_EQ(timeline->GetKeyframeCount(), 12);
  for (int i = 0; i < 12; ++i) {
    const T2dKeyFrame* key = timeline->GetKeyframe(i);
    EXPECT_EQ(key->frame, i);
    EXPECT_EQ(key->command, T2dKeyFrame::kFrame);
    EXPECT_EQ(key->time, T2dKeyFrame::kNoTime);
    EXPECT_EQ(key->GetDuration(T2dKeyFrame::kNoTime, timeline->GetDefaultFrameTime()), 50);
  }
  // The built timeline reads a length of 0 rather than 12 × 50 ms = 0.6 s, and it has no texture
  // yet.
  EXPECT_EQ(timeline->GetLength(), 0.0f);
  EXPECT_EQ(timeline->GetTexture(), nullptr);
}

// A stand-in that answers for the animation it points at, as the asset
// manager's proxy does, and a 3D animation beside the 2D ones.
class TStandIn : public TAnimation {
 public:
  explicit TStandIn(std::shared_ptr<TAnimation> target) : mTarget(std::move(target)) {}
  std::shared_ptr<TAnimation> GetTarget() const override { return mTarget; }
  float GetLength() const override { return 0; }
  // The field is public so the test can close the chain into a loop.
  std::shared_ptr<TAnimation> mTarget;
};
// It derives from TAnimation directly, so it is an animation but never a 2D one.
class T3dLike : public TAnimation {
 public:
  float GetLength() const override { return 1; }
};

TEST(KeyFramedAnimation, IdentitiesAndCast) {
  auto timeline = std::make_shared<TKeyFramedAnimation>("t", 50);
  EXPECT_STREQ(timeline->GetClassName(), "TKeyFramedAnimation");
  EXPECT_TRUE(timeline->IsA(TKeyFramedAnimation::TypeIdentity()));
  EXPECT_TRUE(timeline->IsA(T2dAnimation::TypeIdentity()));
  EXPECT_TRUE(timeline->IsKindOf(TAnimation::TypeIdentity()));
  EXPECT_EQ(T2dAnimation::Cast(timeline), timeline);

  auto threeD = std::make_shared<T3dLike>();
  EXPECT_TRUE(threeD->IsA(TAnimation::TypeIdentity()));
  EXPECT_FALSE(threeD->IsA(T2dAnimation::TypeIdentity()));
  EXPECT_EQ(T2dAnimation::Cast(threeD), nullptr);
  EXPECT_EQ(T2dAnimation::Cast(nullptr), nullptr);

  // The stand-in says it is 2D but is not: the cast answers its target.
  auto standIn = std::make_shared<TStandIn>(std::make_shared<TStandIn>(timeline));
  EXPECT_TRUE(standIn->IsA(T2dAnimation::TypeIdentity()));
  EXPECT_FALSE(standIn->IsKindOf(T2dAnimation::TypeIdentity()));
  EXPECT_EQ(T2dAnimation::Cast(standIn), timeline);

  // A chain of stand-ins that loops ends as none.
  auto a = std::make_shared<TStandIn>(nullptr);
  auto b = std::make_shared<TStandIn>(a);
  a->mTarget = b;
  EXPECT_EQ(T2dAnimation::Cast(a), nullptr);
  // Breaking the loop lets the two shared pointers release each other.
  a->mTarget = nullptr;
}

}  // namespace
