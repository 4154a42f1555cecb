/*
 * Tests TSkeleton: global bone matrices built parents first from rest matrices, lookups by node
 * and by joint name, weighted blending of animation instances into per-bone overrides, how scale
 * is applied, refusal of bad parent indices, round trips, and drawing a mesh attached to a node.
 * Body gives a three-bone skeleton, Pose a one-key animation of one node, and Play an instance of
 * it with a weight and an optional clock. ApplyAnimations sets or clears the overrides, and
 * UpdatePose then recomputes the globals, so a test calls them in that order before reading
 * mGlobal.
 */
#include "core/model3d/TSkeleton.h"

#include <gtest/gtest.h>

#include "tests/common/LogCapture.h"
#include "ModelFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/schema/skeleton.pb.h"

namespace VK50 {
namespace {

using model_test::BoneDesc;

using model_test::Translation;

// root (node "root") at (1, 0, 0); arm (node "arm") 2 further along x;
// leg (node "leg") below the root.
std::shared_ptr<TSkeleton> Body() {
  // Each TBone takes a rest matrix, a joint name, a node name and a parent index, with -1 marking
  // the root; arm's global becomes 1 + 2 = 3 along x.
  return std::make_shared<TSkeleton>(
      "body", std::vector<TBone>{TBone(Translation(1, 0, 0), "jroot", "root", -1),
                                 TBone(Translation(2, 0, 0), "jarm", "arm", 0),
                                 TBone(Translation(0, -1, 0), "jleg", "leg", 0)});
}

// A one-key animation of one node.
std::shared_ptr<TAnimation> Pose(const std::string& node, TVec3 translation, TVec3 scale = TVec3(1, 1, 1)) {
  TSkeletalAnimation::TChannel channel;
  channel.node = node.c_str();
  channel.rotations = {TQuat()};
  channel.translations = {translation};
  channel.scales = {scale};
  return std::make_shared<TSkeletalAnimation>("pose", std::vector<TSkeletalAnimation::TChannel>{channel}, 1.0f);
}

std::shared_ptr<T3dAnimationInstance> Play(std::shared_ptr<TAnimation> animation, float weight,
                                           std::shared_ptr<TClock> clock = nullptr) {
  // The constructor takes the clock before the weight, the reverse of Play's order.
  return std::make_shared<T3dAnimationInstance>(std::move(animation), std::move(clock), weight);
}

TEST(Skeleton, PosesParentsFirstFromTheRestMatrices) {
  auto body = Body();
  EXPECT_EQ(body->GetBones()[1].mGlobal, Translation(3, 0, 0));
  EXPECT_EQ(body->GetBones()[2].mGlobal, Translation(1, -1, 0));
  // FindNode matches node names and FindJoint matches joint names; leg is a node name, so
  // FindJoint returns -1.
  EXPECT_EQ(body->FindNode("arm"), 1);
  EXPECT_EQ(body->FindJoint("jleg"), 2);
  EXPECT_EQ(body->FindJoint("leg"), -1);
}

TEST(Skeleton, BlendsInstancesByWeightAndSkipsWeightZero) {
  auto body = Body();
  auto clock = TClock::Create();
  clock->SetTime(5000);
  T3dAnimationList list;
  list.PushBack(Play(Pose("arm", TVec3(0, 0, 0)), 1, clock));
  list.PushBack(Play(Pose("arm", TVec3(4, 0, 0)), 3, clock));
  auto off = Play(Pose("arm", TVec3(100, 0, 0)), 0, clock);
  list.PushBack(off);
  // The clock goes back: instances that run start again from its time; the
  // one with weight 0 is not touched.
  clock->SetTime(1000);
  // The weighted mean is (0·1 + 4·3) / (1 + 3) = 3; the weight-0 instance's 100 is left out
  // entirely.
  body->ApplyAnimations(list);
  const TBone& arm = body->GetBones()[1];
  EXPECT_EQ(arm.mOverrideTranslation, TVec3(3, 0, 0));
  // Once the clock has moved back to 1000, the running instance's time restarts at 0, while the
  // weight-0 instance keeps a time above 1000.
  EXPECT_EQ(list.Front()->GetTime(), 0.0f);
  EXPECT_GT(off->GetTime(), 1000.0f);
  // Bones no channel names show their rest pose.
  EXPECT_FALSE(body->GetBones()[0].HasOverride());
  body->UpdatePose();
  // The override replaces the arm's rest translation: 1 from the root plus 3 gives 4. The leg has
  // no channel and keeps its rest global.
  EXPECT_EQ(body->GetBones()[1].mGlobal, Translation(4, 0, 0));
  EXPECT_EQ(body->GetBones()[2].mGlobal, Translation(1, -1, 0));

  // Without instances every bone goes back to rest.
  T3dAnimationList none;
  body->ApplyAnimations(none);
  body->UpdatePose();
  // arm is a reference into the bone array, so it shows the cleared override.
  EXPECT_FALSE(arm.HasOverride());
  EXPECT_EQ(body->GetBones()[1].mGlobal, Translation(3, 0, 0));
}

TEST(Skeleton, ScalesChildrenButNotTheRoot) {
  auto body = Body();
  T3dAnimationList list;
  list.PushBack(Play(Pose("root", TVec3(1, 0, 0), TVec3(2, 2, 2)), 1));
  list.PushBack(Play(Pose("arm", TVec3(2, 0, 0), TVec3(2, 2, 2)), 1));
  body->ApplyAnimations(list);
  body->UpdatePose();
  // The root's scale of 2 is dropped, and its global stays a pure translation.
  EXPECT_EQ(body->GetBones()[0].mGlobal, Translation(1, 0, 0));
  const TMat4& arm = body->GetBones()[1].mGlobal;
  // The arm's scale of 2 appears on the diagonal while element 3 stays 3, as in the unscaled pose.
  EXPECT_EQ(arm[0], 2.0f);
  EXPECT_EQ(arm[5], 2.0f);
  EXPECT_EQ(arm[3], 3.0f);
}

TEST(Skeleton, RefusesParentsOutOfOrderAndWritesWhatItReads) {
  struct Case {
    int parent;
    const char* line;  // null: made
  };
  // A parent must be an earlier bone or -1. A bone's own index, an index past the end and -2 are
  // all refused.
  const Case cases[] = {
      {0, nullptr},
      {1, "ERROR: TSkeleton body: bone 1 (b1) has parent index 1"},
      {5, "ERROR: TSkeleton body: bone 1 (b1) has parent index 5"},
      {-2, "ERROR: TSkeleton body: bone 1 (b1) has parent index -2"},
  };
  for (const Case& c : cases) {
    const auto message = model_test::Skeleton("body", {{"b0", "n0", -1, TVec3(1, 2, 3)},
                                                       {"b1", "n1", c.parent, TVec3(4, 5, 6)}});
    LogCapture log;
    const auto skeleton = TSkeleton::CreateFromProto(message);
    ASSERT_EQ(skeleton != nullptr, c.line == nullptr) << c.parent;
    if (c.line) {
      EXPECT_TRUE(log.Contains(c.line)) << c.parent;
      continue;
    }
    VkProtoBuf::Skeleton written;
    skeleton->ToProto(written);
    // A skeleton that is accepted writes back the exact bytes it was read from.
    EXPECT_EQ(written.SerializeAsString(), message.SerializeAsString());
  }
}

class SkeletonDrawTest : public testing::RenderTest {};

TEST_F(SkeletonDrawTest, AMeshFollowsItsBoneThroughTheTransposedMatrix) {
  Start();
  // Clip space: the bone moves the quad 384 pixels to the right.
  auto skeleton = std::make_shared<TSkeleton>("s", std::vector<TBone>{TBone(Translation(0.75f, 0, 0), "j", "hand", -1)});
  const auto quad =
      TMeshImpl::CreateFromProto("m", model_test::ColouredQuad("q", -0.25f, -0.25f, 0.25f, 0.25f, 0xff00ff00u));
  auto effect = T3dEffect::Create();
  effect->SetCullMode(1);
  const auto pixels = DrawFrame([&] {
    ASSERT_TRUE(mRenderer->Begin3d());
    mRenderer->SetEffect(effect);
    skeleton->DrawMesh("hand", quad);
    // DrawMesh puts the identity world matrix back after drawing.
    EXPECT_EQ(mRenderer->GetWorldMatrix(), TMat4());
    // A node the skeleton lacks still draws the quad, untransformed, at the centre.
    skeleton->DrawMesh("nobody", quad);
    mRenderer->End3d();
  });
  // Exact: flat colour, well inside both quads.
  EXPECT_EQ(pixels.At(512 + 384, 384), 0xff00ff00u);
  EXPECT_EQ(pixels.At(512, 384), 0xff00ff00u);
  // The quads are 128 pixels across in each direction from their centres, covering 384..640 and
  // 768..1024, so 700 falls between them.
  EXPECT_EQ(pixels.At(700, 384), 0xff000000u);
}

}  // namespace
}  // namespace VK50
