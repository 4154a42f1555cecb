#include <cmath>

#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/foundation/TClock.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Doc;
using dae_test::Entries;
using dae_test::Fixture;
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
  for (const std::string& line : log.Take()) EXPECT_EQ(line.find("Collada File"), std::string::npos) << line;
  auto second = AnimationAt(mContext, 1);
  ASSERT_TRUE(second);
  EXPECT_FLOAT_EQ(second->GetLength(), 1.0f);
}

// The matrix a pose rebuilds from a key (TSkeleton::UpdatePose for a child
// bone): rotation with its columns scaled, the translation in 3, 7, 11.
TMat4 KeyMatrix(const TSkeletalAnimation::TChannel& channel, std::size_t k) {
  TMat4 m = channel.rotations[k].ToMatrix();
  const TVec3& s = channel.scales[k];
  for (int row = 0; row < 3; ++row) {
    m[4 * row] *= s.x;
    m[4 * row + 1] *= s.y;
    m[4 * row + 2] *= s.z;
  }
  m[3] = channel.translations[k].x;
  m[7] = channel.translations[k].y;
  m[11] = channel.translations[k].z;
  return m;
}

std::string MatrixText(const TMat4& m) {
  std::string text;
  for (int i = 0; i < 16; ++i) text += std::to_string(m[i]) + " ";
  return text;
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
  // The turn as written (the pose's TQuat::ToMatrix gives it back): x goes
  // to +y, not to -y as the transpose would have it.
  const TQuat q = channel.rotations[0];
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(q.z), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-5f);
  const TVec3 x = q.ToMatrix().TransformAffine(TVec3(1, 0, 0));
  EXPECT_NEAR(x.x, 0.0f, 1e-6f);
  EXPECT_NEAR(x.y, 1.0f, 1e-6f);
  EXPECT_EQ(channel.scales[1], TVec3(1, 1, 1));
  EXPECT_EQ(channel.rotations[1].w * channel.rotations[1].w, 1.0f);
}

// Every key gives back the matrix of the file: turns about each axis and
// about a slanted one, with translations and a scale that differs per axis.
TEST_F(DaeTest, EveryKeyRebuildsTheMatrixOfTheFile) {
  std::vector<TMat4> keys;
  const float c = std::cos(0.7f);
  const float s = std::sin(0.7f);
  keys.push_back(TMat4(1, 0, 0, 1, 0, c, -s, 2, 0, s, c, 3, 0, 0, 0, 1));     // about x
  keys.push_back(TMat4(c, 0, s, -1, 0, 1, 0, 0, -s, 0, c, 4, 0, 0, 0, 1));    // about y
  keys.push_back(TMat4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));    // a quarter about z
  keys.push_back(TMat4(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));   // a half about z
  // A turn of 120 degrees about (1, 1, 1): x to y, y to z, z to x.
  keys.push_back(TMat4(0, 0, 1, 5, 1, 0, 0, 6, 0, 1, 0, 7, 0, 0, 0, 1));
  // The quarter about z with scales 2, 3 and 4 along the bone's own axes.
  keys.push_back(TMat4(0, -3, 0, 1, 2, 0, 0, 1, 0, 0, 4, 1, 0, 0, 0, 1));
  std::string matrices;
  std::string times;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    matrices += MatrixText(keys[k]);
    times += std::to_string(k) + " ";
  }
  Read(Doc("<library_animations>" + Animation("a", times, matrices, {"N/transform"}) + "</library_animations>"));
  auto animation = AnimationAt(mContext, 0);
  ASSERT_TRUE(animation);
  const auto& channel = animation->GetChannels()[0];
  ASSERT_EQ(channel.rotations.size(), keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const TMat4 rebuilt = KeyMatrix(channel, k);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(rebuilt[i], keys[k][i], 1e-5f) << "key " << k << " element " << i;
  }
  EXPECT_NEAR(channel.scales[5].x, 2.0f, 1e-6f);
  EXPECT_NEAR(channel.scales[5].y, 3.0f, 1e-6f);
  EXPECT_NEAR(channel.scales[5].z, 4.0f, 1e-6f);
}

// tests/fixtures/collada/turning.dae: key 0 of each bone is its rest
// matrix, and key 1 turns Child a quarter about its own z. Posed at key 0
// the skeleton and the skin are at rest; at key 1 the corner one unit along
// Child's +x axis lies one unit along the axis the turn sends that axis to.
TEST_F(DaeTest, KeysPoseBonesAsTheFileWritesThem) {
  auto container = Load("models/turning.dae", Fixture("turning.dae"));
  ASSERT_TRUE(container);
  ASSERT_EQ(container->GetLoadState(), TAsset::kLoaded);
  auto models = Entries(container->GetModels());
  ASSERT_EQ(models.size(), 1u);
  auto model = std::dynamic_pointer_cast<TSkinnedModel>(models[0]);
  ASSERT_TRUE(model && model->GetSkeleton());
  const std::shared_ptr<TSkeleton>& skeleton = model->GetSkeleton();
  ASSERT_EQ(skeleton->GetBones().size(), 2u);
  std::vector<TMat4> rest;
  for (const TBone& bone : skeleton->GetBones()) rest.push_back(bone.mGlobal);
  // Child rests at (1, 0, 2), turned a quarter about x with Root.
  EXPECT_NEAR(rest[1][3], 1.0f, 1e-6f);
  EXPECT_NEAR(rest[1][11], 2.0f, 1e-6f);

  std::shared_ptr<TSkinMesh> skin;
  for (const auto& mesh : Entries(container->GetMeshes()))
    if (auto found = std::dynamic_pointer_cast<TSkinMesh>(mesh)) skin = found;
  ASSERT_TRUE(skin);
  const TVertex3d* source = skin->GetSource()->GetLitVertices();
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(skin->GetVertexCount(), 3);
  int onAxis = -1;
  for (int v = 0; v < 3; ++v)
    if (source[v].x == 2.0f && source[v].y == 0.0f && source[v].z == 2.0f) onAxis = v;
  ASSERT_GE(onAxis, 0);

  auto animations = Entries(container->GetAnimations());
  ASSERT_EQ(animations.size(), 1u);
  auto clock = TClock::Create();
  clock->SetTime(0);
  T3dAnimationList playing;
  playing.PushBack(std::make_shared<T3dAnimationInstance>(animations[0], clock, 1.0f));

  skeleton->ApplyAnimations(playing);
  skeleton->UpdatePose();
  for (std::size_t b = 0; b < rest.size(); ++b) {
    ASSERT_TRUE(skeleton->GetBones()[b].HasOverride()) << b;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(skeleton->GetBones()[b].mGlobal[i], rest[b][i], 1e-5f) << b << " " << i;
  }
  skin->ApplySkin(skeleton);
  for (int v = 0; v < 3; ++v) {
    const TVertex3d& out = skin->GetLitVertices()[v];
    EXPECT_NEAR(out.x, source[v].x, 1e-5f) << v;
    EXPECT_NEAR(out.y, source[v].y, 1e-5f) << v;
    EXPECT_NEAR(out.z, source[v].z, 1e-5f) << v;
  }

  clock->SetTime(1000);
  skeleton->ApplyAnimations(playing);
  skeleton->UpdatePose();
  skin->ApplySkin(skeleton);
  // The turn sends Child's +x to its +y, which Root's quarter about x
  // sends to +z: the corner moves from (2, 0, 2) to (1, 0, 3).
  const TVertex3d& moved = skin->GetLitVertices()[onAxis];
  EXPECT_NEAR(moved.x, 1.0f, 1e-5f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-5f);
  EXPECT_NEAR(moved.z, 3.0f, 1e-5f);
  // Child's origin stays where it was.
  const TMat4& child = skeleton->GetBones()[1].mGlobal;
  EXPECT_NEAR(child[3], 1.0f, 1e-5f);
  EXPECT_NEAR(child[7], 0.0f, 1e-5f);
  EXPECT_NEAR(child[11], 2.0f, 1e-5f);
}

}  // namespace
}  // namespace VK50
