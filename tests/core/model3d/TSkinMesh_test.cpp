/*
 * Tests TSkinMesh: it moves each vertex of its source mesh by up to four weighted joints of a
 * skeleton, for both the lit and the coloured vertex layout. Joints the skeleton lacks are logged
 * once, malformed messages are refused, messages round-trip, and drawing shows the source mesh
 * until ApplySkin poses it. Rig places joints at known offsets. kCases gives one vertex at (1, 1,
 * 1) per influence set, with identity inverse bind matrices, so each expected position is the
 * weighted sum of (1, 1, 1) plus each joint's offset.
 */
#include "core/model3d/TSkinMesh.h"

#include <gtest/gtest.h>

#include "tests/common/LogCapture.h"
#include "ModelFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "core/model3d/TSkeleton.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/skin.pb.h"

namespace VK50 {
namespace {

using model_test::Translation;

// Joints j0 at the origin and j1, j2, j3 10 units along x, y and z.
std::shared_ptr<TSkeleton> Rig(const char* name = "rig", bool withJ3 = true) {
  // The constructor takes a rest matrix, a joint name, a node name and a parent index; withJ3
  // false leaves out j3 to test a missing joint.
  std::vector<TBone> bones{TBone(TMat4(), "j0", "n0", -1), TBone(Translation(10, 0, 0), "j1", "n1", 0),
                           TBone(Translation(0, 10, 0), "j2", "n2", 0)};
  if (withJ3) bones.push_back(TBone(Translation(0, 0, 10), "j3", "n3", 0));
  return std::make_shared<TSkeleton>(name, std::move(bones));
}

struct Influences {
  std::vector<unsigned> bones;
  std::vector<float> weights;
  TVec3 expected;
};

// One vertex at (1, 1, 1) with normal (0, 0, 1) per influence set, over
// identity inverse bind matrices.
const std::vector<Influences> kCases = {
    {{1}, {1}, {11, 1, 1}},
    {{1, 2}, {0.5f, 0.5f}, {6, 6, 1}},
    {{1, 2, 3}, {0.5f, 0.25f, 0.25f}, {6, 3.5f, 3.5f}},
    {{0, 1, 2, 3}, {0.25f, 0.25f, 0.25f, 0.25f}, {3.5f, 3.5f, 3.5f}},
    // The sum stops at the first zero weight.
    {{1, 2, 3, 0}, {1, 0, 0.5f, 0}, {11, 1, 1}},
};

// One vertex per case and index list 0..n-1. Every vertex gets normal (0, 0, 1) and one colour,
// and the bone palette is always j0..j3 with identity matrices, however many of them the cases
// use.
VkProtoBuf::Skin SkinMessage(bool coloured, const std::vector<Influences>& cases = kCases) {
  VkProtoBuf::Skin skin;
  skin.set_name("skin");
  std::vector<TVec3> positions(cases.size(), TVec3(1, 1, 1));
  std::vector<unsigned> indices;
  for (unsigned i = 0; i < cases.size(); ++i) indices.push_back(i);
  *skin.mutable_mesh() = model_test::LitMesh("skinsource", positions, indices, 6);
  for (auto& vertex : *skin.mutable_mesh()->mutable_vertices()) {
    Vec3ToProto(TVec3(0, 0, 1), vertex.mutable_normal());
    PackedToProto(0xff123456u, vertex.mutable_color());
  }
  // Switches the source to the coloured layout, whose skinned vertices keep their colour and have
  // no normal.
  if (coloured) skin.mutable_mesh()->set_vertex_type(VkProtoBuf::Mesh::POSITION_COLOR_UV);
  for (const Influences& c : cases) {
    auto* data = skin.add_vertex_skin_data();
    for (unsigned b : c.bones) data->add_bone_indices(b);
    for (float w : c.weights) data->add_weights(w);
  }
  for (const char* bone : {"j0", "j1", "j2", "j3"}) {
    skin.add_bone_names(bone);
    Mat4ToProto(TMat4(), skin.add_bone_matrices());
  }
  return skin;
}

TEST(SkinMesh, SkinsBothLayoutsWithOneToFourInfluences) {
  for (bool coloured : {false, true}) {
    const auto skin = TSkinMesh::CreateFromProto("models/man", SkinMessage(coloured));
    ASSERT_TRUE(skin);
    skin->ApplySkin(Rig());
    for (std::size_t v = 0; v < kCases.size(); ++v) {
      // For the three-joint case, 0.5·(11, 1, 1) + 0.25·(1, 11, 1) + 0.25·(1, 1, 11) = (6, 3.5,
      // 3.5).
      const TVec3& e = kCases[v].expected;
      if (coloured) {
        ASSERT_TRUE(skin->GetColouredVertices());
        EXPECT_FALSE(skin->GetLitVertices());
        const TVertex2d& out = skin->GetColouredVertices()[v];
        EXPECT_EQ(TVec3(out.x, out.y, out.z), e) << v;
        EXPECT_EQ(out.color, 0xff123456u) << v;
      } else {
        const TVertex3d& out = skin->GetLitVertices()[v];
        EXPECT_EQ(TVec3(out.x, out.y, out.z), e) << v;
        EXPECT_EQ(TVec3(out.nx, out.ny, out.nz), TVec3(0, 0, 1)) << v;
      }
    }
    // The source is left as it was.
    const auto& source = skin->GetSource();
    // Skinning writes to its own vertices; the source mesh keeps (1, 1, 1).
    const float x = coloured ? source->GetColouredVertices()[0].x : source->GetLitVertices()[0].x;
    EXPECT_EQ(x, 1.0f);
  }
}

TEST(SkinMesh, ABoneTheSkeletonLacksIsLoggedOnceAndLeftOut) {
  const auto skin = TSkinMesh::CreateFromProto("models/man", SkinMessage(false));
  LogCapture log;
  // Skinning twice against the same short skeleton must not log the missing joint a second time.
  skin->ApplySkin(Rig("short", false));
  skin->ApplySkin(Rig("short", false));
  const auto lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "ERROR: TSkinMesh skin: skeleton short has no joint j3; its influences are left out"),
            1);
  // Four quarters, j3's left out.
  const TVertex3d& out = skin->GetLitVertices()[3];
  // The weights are not scaled back up to 1 without j3: 0.25·(1, 1, 1) + 0.25·(11, 1, 1) +
  // 0.25·(1, 11, 1) = (3.25, 3.25, 0.75).
  EXPECT_EQ(TVec3(out.x, out.y, out.z), TVec3(3.25f, 3.25f, 0.75f));
}

TEST(SkinMesh, RefusesInfluencesOutsideThePaletteAndSkinsWithoutAMesh) {
  struct Case {
    const char* what;
    VkProtoBuf::Skin skin;
    const char* line;
  };
  std::vector<Case> cases;
  // Index 4 points past the four bone names, so it is outside the palette.
  cases.push_back({"bone beyond the palette", SkinMessage(false, {{{4}, {1}, {}}}),
                   "ERROR: TSkinMesh models/man<skin>: bone index 4 is beyond the 4 bones"});
  cases.push_back({"five influences", SkinMessage(false, {{{0, 1, 2, 3, 0}, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, {}}}),
                   "ERROR: TSkinMesh models/man<skin>: a vertex has 5 influences, more than four"});
  VkProtoBuf::Skin noMesh = SkinMessage(false);
  // With no vertices, the embedded mesh yields no source mesh, and the skin is refused.
  noMesh.mutable_mesh()->clear_vertices();
  cases.push_back({"mesh without vertices", noMesh, "ERROR: TSkinMesh models/man<skin>: its mesh gives no mesh"});
  VkProtoBuf::Skin shortData = SkinMessage(false);
  // One influence record per vertex is required; dropping the last leaves 4 for 5.
  shortData.mutable_vertex_skin_data()->RemoveLast();
  cases.push_back({"fewer records than vertices", shortData,
                   "ERROR: TSkinMesh models/man<skin>: 4 influence records for 5 vertices"});
  VkProtoBuf::Skin names = SkinMessage(false);
  // Bone names and bone matrices are paired, so their counts must match.
  names.add_bone_names("extra");
  cases.push_back({"names and matrices", names, "ERROR: TSkinMesh models/man<skin>: 5 bone names for 4 bone matrices"});
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_FALSE(TSkinMesh::CreateFromProto("models/man", c.skin)) << c.what;
    EXPECT_TRUE(log.Contains(c.line)) << c.what;
  }
}

TEST(SkinMesh, WritesWhatItReads) {
  const auto skin = TSkinMesh::CreateFromProto("models/man", SkinMessage(false));
  VkProtoBuf::Skin written;
  skin->ToSkinProto(written);
  EXPECT_EQ(written.vertex_skin_data(4).bone_indices_size(), 1);  // up to the first zero weight
  const auto again = TSkinMesh::CreateFromProto("models/man", written);
  ASSERT_TRUE(again);
  again->ApplySkin(Rig());
  for (std::size_t v = 0; v < kCases.size(); ++v) {
    // Skinning the reread copy gives the same positions, so nothing that affects the sum was lost
    // in writing.
    const TVertex3d& out = again->GetLitVertices()[v];
    EXPECT_EQ(TVec3(out.x, out.y, out.z), kCases[v].expected) << v;
  }
}

class SkinDrawTest : public testing::RenderTest {};

TEST_F(SkinDrawTest, DrawsItsSourceUntilSkinnedThenThePose) {
  Start();
  const auto skin = TSkinMesh::CreateFromProto(
      "m", model_test::OneBoneSkin("skin", model_test::ColouredQuad("quad", -0.25f, -0.25f, 0.25f, 0.25f, 0xffff0000u),
                                   "j"));
  ASSERT_TRUE(skin);
  auto effect = T3dEffect::Create();
  effect->SetCullMode(1);
  // The joint j sits 0.5 up, which is 192 of the 384 pixels in the half-height.
  auto skeleton = std::make_shared<TSkeleton>("s", std::vector<TBone>{TBone(Translation(0, 0.5f, 0), "j", "n", -1)});
  const auto draw = [&] {
    ASSERT_TRUE(mRenderer->Begin3d());
    mRenderer->SetEffect(effect);
    skin->Draw();
    mRenderer->End3d();
  };
  // Exact: a flat colour well inside the quad or well outside it.
  auto pixels = DrawFrame(draw);
  // Before ApplySkin, the source quad draws at the centre.
  EXPECT_EQ(pixels.At(512, 384), 0xffff0000u);
  skin->ApplySkin(skeleton);
  pixels = DrawFrame(draw);
  // After skinning, the centre is clear and the quad sits 192 pixels higher.
  EXPECT_EQ(pixels.At(512, 384), 0xff000000u);
  EXPECT_EQ(pixels.At(512, 384 - 192), 0xffff0000u);
}

}  // namespace
}  // namespace VK50
