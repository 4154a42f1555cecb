#include <cmath>

#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/model3d/TSkeletalAnimation.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Doc;
using dae_test::Entries;
using dae_test::FloatSource;

const char* const kIdentity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";

// An animation "id" with times, matrices (16 values each) and a channel per
// target, all sampling the one sampler.
std::string Animation(const std::string& id, const std::string& times, const std::string& matrices,
                      const std::vector<std::string>& targets) {
  int values = 0;
  for (std::size_t i = 0; i < matrices.size(); ++i)
    if (matrices[i] != ' ' && (i == 0 || matrices[i - 1] == ' ')) ++values;
  std::string text = "<animation id=\"" + id + "\">" + FloatSource(id + "-t", times, {"TIME"}) +
                     "<source id=\"" + id + "-m\"><float_array id=\"" + id + "-ma\" count=\"" +
                     std::to_string(values) + "\">" + matrices + "</float_array><technique_common><accessor source=\"#" +
                     id + "-ma\" count=\"" + std::to_string(values / 16) +
                     "\" stride=\"16\"><param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common>"
                     "</source><sampler id=\"" + id + "-s\"><input semantic=\"INPUT\" source=\"#" + id +
                     "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id + "-m\"/></sampler>";
  for (const std::string& target : targets) text += "<channel source=\"#" + id + "-s\" target=\"" + target + "\"/>";
  return text + "</animation>";
}

std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

std::shared_ptr<TSkeletalAnimation> AnimationAt(TDaeReadContext& context, std::size_t i) {
  auto animations = Entries(context.animations);
  return i < animations.size() ? std::dynamic_pointer_cast<TSkeletalAnimation>(animations[i]) : nullptr;
}

TEST_F(DaeTest, ChannelsOfWholeMatricesMakeOneAnimationPerLibrary) {
  std::string times;
  for (int i = 0; i <= 30; ++i) times += std::to_string(i * 1.25 / 30) + " ";
  LogCapture log;
  Read(Doc("<library_animations>" +
           Animation("a", times, Repeat(kIdentity, 31),
                     {"Bone1/transform", "Bone1/translate", "Bone1/transform(3)(0)"}) +
           Animation("b", "0 2", Repeat(kIdentity, 2), {"Bone2/matrix"}) +
           Animation("short", "0 1 3", Repeat(kIdentity, 2), {"Bone3/transform"}) +
           "<animation id=\"outer\">" + Animation("inner", "0 9", Repeat(kIdentity, 2), {"Bone4/transform"}) +
           "</animation></library_animations><library_animations>" +
           Animation("c", "0 1", Repeat(kIdentity, 2), {"Bone1/transform"}) + "</library_animations>"));
  EXPECT_TRUE(mContext.success);
  EXPECT_EQ(mContext.animations.GetCount(), 2u);
  auto first = AnimationAt(mContext, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetName(), TString("animation"));
  EXPECT_FLOAT_EQ(first->GetLength(), 2.0f);
  ASSERT_EQ(first->GetChannels().size(), 2u);
  EXPECT_EQ(first->GetChannels()[0].node, TString("Bone1"));
  EXPECT_EQ(first->GetChannels()[0].rotations.size(), 31u);
  EXPECT_EQ(first->GetChannels()[1].node, TString("Bone2"));
  EXPECT_TRUE(log.Contains("ERROR: Collada File models/test.dae: channel Bone3/transform has 3 keys and 2 matrices; skipped"));
  auto second = AnimationAt(mContext, 1);
  ASSERT_TRUE(second);
  EXPECT_FLOAT_EQ(second->GetLength(), 1.0f);
}

TEST_F(DaeTest, KeyMatricesSplitIntoTranslationScaleAndRotation) {
  // A quarter turn about z, scaled by 2, moved by (1, 2, 3) in units of 0.5.
  Read(Doc("<library_animations>" +
               Animation("a", "0 1", std::string("0 -2 0 1 2 0 0 2 0 0 2 3 0 0 0 1 ") + kIdentity, {"N/transform"}) +
               "</library_animations>",
           "0.5"));
  auto animation = AnimationAt(mContext, 0);
  ASSERT_TRUE(animation);
  const auto& channel = animation->GetChannels()[0];
  EXPECT_EQ(channel.translations[0], TVec3(0.5f, 1.0f, 1.5f));
  EXPECT_EQ(channel.scales[0], TVec3(2, 2, 2));
  const TQuat q = channel.rotations[0];
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(q.z), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-5f);
  EXPECT_EQ(channel.scales[1], TVec3(1, 1, 1));
  EXPECT_EQ(channel.rotations[1].w * channel.rotations[1].w, 1.0f);
}

}  // namespace
}  // namespace VK50
