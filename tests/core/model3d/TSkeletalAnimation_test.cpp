/*
 * Tests TSkeletalAnimation built from protobuf messages: sampling a node's rotation, translation
 * and scale at a time, the frame rate taken from a reference channel, holding the first and last
 * keys, round trips, and refusing messages that cannot be sampled. Helper channels give key k a
 * turn of 0.4·k about z and a translation of (k, 0, 0), so a sampled value can be read back as a
 * key position. Each refusal is checked by the exact line the animation logs.
 */
#include "core/model3d/TSkeletalAnimation.h"

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "tests/common/LogCapture.h"
#include "ModelFixtures.h"
#include "core/schema/skeletalanimation.pb.h"

namespace VK50 {
namespace {

using model_test::AddChannel;

// A unit quaternion in (x, y, z, w) order for a turn about z; the tests get the angle back as
// 2·atan2(z, w).
TQuat AboutZ(float angle) { return TQuat(0, 0, std::sin(angle / 2), std::cos(angle / 2)); }

// Keys k = 0 .. n-1: a turn of 0.4·k about z and the translation (k, 0, 0).
void AddCountingChannel(VkProtoBuf::SkeletalAnimation& message, const std::string& node, int keys) {
  std::vector<TQuat> rotations;
  std::vector<TVec3> translations;
  for (int k = 0; k < keys; ++k) {
    rotations.push_back(AboutZ(0.4f * k));
    translations.push_back(TVec3(static_cast<float>(k), 0, 0));
  }
  AddChannel(message, node, rotations, translations);
}

// Channels in order: empty with one key, hip with 4 keys and long with 8 keys, over a length of 2.
std::shared_ptr<TSkeletalAnimation> TwoSecondWalk() {
  VkProtoBuf::SkeletalAnimation message;
  message.set_name("walk");
  message.set_length(2);
  AddChannel(message, "empty", {TQuat(0, 0, 0, 1)}, {TVec3(7, 7, 7)});
  AddCountingChannel(message, "hip", 4);
  AddCountingChannel(message, "long", 8);
  return TSkeletalAnimation::CreateFromProto(message, "models/man");
}

TEST(SkeletalAnimation, SamplesEvenlySpacedKeysAndHoldsTheEnds) {
  const auto walk = TwoSecondWalk();
  ASSERT_TRUE(walk);
  // The one-key channel comes first; the reference channel is the first
  // with two keys or more.
  EXPECT_FLOAT_EQ(walk->GetFrameRate(), 2.0f);
  struct Case {
    float t;
    float translation;
    float angle;
  };
  // Hip's 4 keys over 2 seconds give a rate of 2, so time 0.75 is frame 1.5, halfway between keys
  // 1 and 2: translation 1.5 and angle 0.6.
  const Case cases[] = {
      {-1, 0, 0},        // before the start: key 0
      {0.5f, 1, 0.4f},   // key 1
      {0.75f, 1.5f, 0.6f},  // halfway between keys 1 and 2
      {1.5f, 3, 1.2f},   // the last key ...
      {2, 3, 1.2f},      // ... held to the length
      {3, 3, 1.2f},      // and beyond
  };
  for (const Case& c : cases) {
    TQuat q;
    TVec3 t;
    TVec3 s;
    ASSERT_TRUE(walk->Sample("hip", c.t, q, t, s)) << c.t;
    EXPECT_NEAR(t.x, c.translation, 1e-5) << c.t;
    EXPECT_NEAR(2 * std::atan2(q.z, q.w), c.angle, 1e-4) << c.t;
    // The helper channels sample to a unit scale.
    EXPECT_EQ(s, TVec3(1, 1, 1)) << c.t;
  }
}

// A file's length just above 0 passes the reader but makes the frame rate
// infinite: the frame index is then out of every integer's range.
TEST(SkeletalAnimation, ALengthNearZeroSamplesItsFirstAndLastKeys) {
  VkProtoBuf::SkeletalAnimation message;
  message.set_name("blink");
  // 1e-40 is above 0 but so small that 4 keys divided by it overflow a float to infinity.
  message.set_length(1e-40f);
  AddCountingChannel(message, "hip", 4);
  const auto blink = TSkeletalAnimation::CreateFromProto(message, "models/man");
  ASSERT_TRUE(blink);
  EXPECT_TRUE(std::isinf(blink->GetFrameRate()));
  // A time of 0 or less samples key 0, and any time above 0 samples key 3, the last.
  for (const auto& [time, key] : {std::pair{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 3.0f}}) {
    TQuat q;
    TVec3 t;
    TVec3 s;
    ASSERT_TRUE(blink->Sample("hip", time, q, t, s)) << time;
    EXPECT_EQ(t.x, key) << time;
    EXPECT_NEAR(2 * std::atan2(q.z, q.w), 0.4f * key, 1e-4) << time;
  }
}

TEST(SkeletalAnimation, ChannelsKeepTheirOwnKeyCountsAndUnknownNodesAreLeftAlone) {
  const auto walk = TwoSecondWalk();
  ASSERT_TRUE(walk);
  TQuat q;
  TVec3 t;
  TVec3 s;
  for (float time : {-1.0f, 0.0f, 1.3f, 5.0f}) {
    // A one-key channel gives that key at every time, negative or beyond the length.
    ASSERT_TRUE(walk->Sample("empty", time, q, t, s));
    EXPECT_EQ(t, TVec3(7, 7, 7)) << time;
  }
  // The reference channel's rate: an 8-key channel only reaches key 4.
  ASSERT_TRUE(walk->Sample("long", 2, q, t, s));
  EXPECT_NEAR(t.x, 4, 1e-5);
  ASSERT_TRUE(walk->Sample("long", 1.9f, q, t, s));
  EXPECT_NEAR(t.x, 3.8f, 1e-4);

  t = TVec3(9, 9, 9);
  // Node names are matched case by case; a miss returns false and leaves the outputs as they were.
  EXPECT_FALSE(walk->Sample("Hip", 1, q, t, s));
  EXPECT_EQ(t, TVec3(9, 9, 9));
}

TEST(SkeletalAnimation, WritesWhatItReads) {
  const auto walk = TwoSecondWalk();
  VkProtoBuf::SkeletalAnimation written;
  walk->ToProto(written);
  const auto again = TSkeletalAnimation::CreateFromProto(written, "models/man");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetName(), TString("walk"));
  EXPECT_EQ(again->GetLength(), 2.0f);
  // Channels keep their order, so index 2 is long and index 1 is hip.
  ASSERT_EQ(again->GetChannels().size(), 3u);
  EXPECT_EQ(again->GetChannels()[2].translations.size(), 8u);
  EXPECT_EQ(again->GetChannels()[1].rotations[3], walk->GetChannels()[1].rotations[3]);
}

TEST(SkeletalAnimation, RefusesWhatCannotBeSampled) {
  struct Case {
    const char* what;
    float length;
    int rotations, translations, scales;
    const char* line;
  };
  const Case cases[] = {
      {"zero length", 0, 2, 2, 2, "ERROR: TSkeletalAnimation models/man<bad>: length 0 is not above 0"},
      {"negative length", -1, 2, 2, 2, "ERROR: TSkeletalAnimation models/man<bad>: length -1 is not above 0"},
      {"no keys", 1, 0, 0, 0,
       "ERROR: TSkeletalAnimation models/man<bad>: channel hip has 0 rotations, 0 translations and 0 scales"},
      {"short translations", 1, 3, 2, 3,
       "ERROR: TSkeletalAnimation models/man<bad>: channel hip has 3 rotations, 2 translations and 3 scales"},
      {"short scales", 1, 3, 3, 1,
       "ERROR: TSkeletalAnimation models/man<bad>: channel hip has 3 rotations, 3 translations and 1 scales"},
  };
  for (const Case& c : cases) {
    VkProtoBuf::SkeletalAnimation message;
    message.set_name("bad");
    message.set_length(c.length);
    // A valid arm channel comes first, so each refusal is caused by hip alone.
    AddCountingChannel(message, "arm", 2);
    auto* channel = message.add_channels();
    channel->set_name("hip");
    // Each rotation is made the identity by setting w to 1; positions and scales are left at their
    // default values.
    for (int k = 0; k < c.rotations; ++k) channel->add_rotations()->mutable_xyzw()->set_w(1);
    for (int k = 0; k < c.translations; ++k) channel->add_positions();
    for (int k = 0; k < c.scales; ++k) channel->add_scales();
    // A fresh capture for each case, so a line from one case cannot satisfy another.
    LogCapture log;
    EXPECT_FALSE(TSkeletalAnimation::CreateFromProto(message, "models/man")) << c.what;
    EXPECT_TRUE(log.Contains(c.line)) << c.what;
  }
}

}  // namespace
}  // namespace VK50
