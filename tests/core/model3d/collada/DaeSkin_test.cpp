#include <algorithm>

#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeleton.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Doc;
using dae_test::Entries;
using dae_test::Fixture;
using dae_test::FloatSource;
using dae_test::Geometry;
using Influences = std::vector<std::vector<std::pair<unsigned, float>>>;

// One triangle over positions 0, 1, 2 (position 0 written twice with two
// normals, so it splits into vertices 0 and 3), skinned by a controller
// "skin" with six joints J0..J5 (inverse binds moving by -i in x), the
// weights and the vertex_weights body; a scene with the quad on a skeleton.
std::string SkinDoc(const std::string& weights, const std::string& vertexWeights, const char* unit = nullptr) {
  const std::string geometry = Geometry(
      "tri",
      FloatSource("pos", "0 0 0 1 0 0 0 1 0", {"X", "Y", "Z"}) + FloatSource("nrm", "0 0 1 0 1 0", {"X", "Y", "Z"}),
      "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
      "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>0 0 1 0 2 0 0 1 1 0 2 0</p></triangles>");
  std::string binds;
  for (int i = 0; i < 6; ++i) binds += "1 0 0 " + std::to_string(-i) + " 0 1 0 0 0 0 1 0 0 0 0 1 ";
  const std::string controller =
      "<controller id=\"skin\"><skin source=\"#tri\">"
      "<bind_shape_matrix>1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1</bind_shape_matrix>"
      "<source id=\"joints\"><Name_array id=\"joints-array\" count=\"6\">J0 J1 J2 J3 J4 J5</Name_array>"
      "<technique_common><accessor source=\"#joints-array\" count=\"6\"><param name=\"JOINT\" type=\"name\"/>"
      "</accessor></technique_common></source>"
      "<source id=\"binds\"><float_array id=\"binds-array\" count=\"96\">" + binds + "</float_array>"
      "<technique_common><accessor source=\"#binds-array\" count=\"6\" stride=\"16\">"
      "<param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>" +
      FloatSource("weights", weights, {"WEIGHT"}) +
      "<joints><input semantic=\"JOINT\" source=\"#joints\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#binds\"/>"
      "</joints><vertex_weights count=\"3\">" + vertexWeights + "</vertex_weights></skin></controller>";
  std::string nodes = "<node id=\"N0\" sid=\"J0\">";
  for (int i = 1; i < 6; ++i) nodes += "<node id=\"N" + std::to_string(i) + "\" sid=\"J" + std::to_string(i) + "\"/>";
  nodes += "</node>";
  return Doc("<library_geometries>" + geometry + "</library_geometries><library_controllers>" + controller +
                 "</library_controllers><library_visual_scenes><visual_scene id=\"s\">" + nodes +
                 "<node id=\"body\"><instance_controller url=\"#skin\"><skeleton>#N0</skeleton>"
                 "</instance_controller></node></visual_scene></library_visual_scenes>"
                 "<scene><instance_visual_scene url=\"#s\"/></scene>",
             unit);
}

const char* const kJointThenWeight = "<input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>"
                                     "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/>";

class DaeSkinTest : public DaeTest {
 protected:
  std::shared_ptr<TSkinMesh> Skin() {
    for (const auto& mesh : Entries(mContext.meshes))
      if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh)) return skin;
    return nullptr;
  }
};

TEST_F(DaeSkinTest, TheFourLargestInfluencesAreKeptAndNormalised) {
  // Position 0: six influences; position 1: one of 0.5; position 2: the
  // bind shape (-1) besides J5.
  Read(SkinDoc("0.4 0.3 0.1 0.1 0.05 0.05 0.5 0.25",
               std::string(kJointThenWeight) +
                   "<vcount>6 1 2</vcount><v>0 0 1 1 2 2 3 3 4 4 5 5 1 6 -1 7 5 6</v>"));
  auto skin = Skin();
  ASSERT_TRUE(skin);
  EXPECT_TRUE(mContext.success);
  const Influences influences = dae_test::Influences(*skin);
  ASSERT_EQ(influences.size(), 4u);
  const Influences expected = {
      {{0, 0.4f / 0.9f}, {1, 0.3f / 0.9f}, {3, 0.1f / 0.9f}, {2, 0.1f / 0.9f}},
      {{1, 1.0f}},
      {{5, 1.0f}},
      // Vertex 3 is position 0 again (its second normal).
      {{0, 0.4f / 0.9f}, {1, 0.3f / 0.9f}, {3, 0.1f / 0.9f}, {2, 0.1f / 0.9f}},
  };
  for (std::size_t v = 0; v < expected.size(); ++v) {
    ASSERT_EQ(influences[v].size(), expected[v].size()) << v;
    for (std::size_t i = 0; i < expected[v].size(); ++i) {
      EXPECT_EQ(influences[v][i].first, expected[v][i].first) << v << " " << i;
      EXPECT_NEAR(influences[v][i].second, expected[v][i].second, 1e-6f) << v << " " << i;
    }
  }
}

TEST_F(DaeSkinTest, InputsArePlacedByTheirOffsetsAndZeroSumsGiveNoInfluence) {
  Read(SkinDoc("0 1", "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/>"
                      "<input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>"
                      "<vcount>1 1 1</vcount><v>4 1 2 1 3 0</v>"));
  auto skin = Skin();
  ASSERT_TRUE(skin);
  const Influences influences = dae_test::Influences(*skin);
  ASSERT_EQ(influences.size(), 4u);
  EXPECT_EQ(influences[0], (std::vector<std::pair<unsigned, float>>{{4, 1.0f}}));
  EXPECT_EQ(influences[1], (std::vector<std::pair<unsigned, float>>{{2, 1.0f}}));
  EXPECT_TRUE(influences[2].empty());
}

TEST_F(DaeSkinTest, SkinMatricesScaleTheBindTranslationsByTheUnit) {
  Read(SkinDoc("1", std::string(kJointThenWeight) + "<vcount>1 1 1</vcount><v>0 0 1 0 2 0</v>", "0.5"));
  auto skin = Skin();
  ASSERT_TRUE(skin);
  const auto binds = dae_test::InverseBinds(*skin);
  ASSERT_EQ(binds.size(), 6u);
  // Inverse bind of J3 moves by -3 units, scaled to -1.5; the bind shape's
  // y of 2 becomes 1; rotations stay.
  EXPECT_NEAR(binds[3][3], -1.5f, 1e-5f);
  EXPECT_NEAR(binds[3][7], 1.0f, 1e-5f);
  EXPECT_NEAR(binds[3][0], 1.0f, 1e-6f);
  EXPECT_EQ(skin->GetName(), TString("skin"));
  auto models = Entries(mContext.models);
  ASSERT_EQ(models.size(), 1u);
  auto model = std::dynamic_pointer_cast<TSkinnedModel>(models[0]);
  ASSERT_TRUE(model && model->GetSkeleton());
  EXPECT_EQ(model->GetSkeleton()->GetBones().size(), 6u);
}

TEST_F(DaeSkinTest, AControllerThatCannotBeBuiltFailsTheLoad) {
  // Five joint names for six bind matrices: a bone could not be bound.
  std::string doc = SkinDoc("1", std::string(kJointThenWeight) + "<vcount>1 1 1</vcount><v>0 0 1 0 2 0</v>");
  doc.replace(doc.find("count=\"6\">J0"), 10, "count=\"5\">");
  Read(doc);
  EXPECT_FALSE(Skin());
  EXPECT_FALSE(mContext.success);
}

// A geometry of two triangles elements makes two meshes, each skinned; a
// damaged skin is read once for the controller, so one line names it.
TEST_F(DaeSkinTest, ASkinOverTwoMeshesIsReadOnce) {
  const struct {
    const char* vcount;
    std::size_t skins;
    int lines;
  } cases[] = {{"1 1 1", 2, 0}, {"1 1 one", 0, 1}};
  for (const auto& c : cases) {
    std::string doc = SkinDoc("1", std::string(kJointThenWeight) + "<vcount>" + c.vcount + "</vcount><v>0 0 1 0 2 0</v>");
    const std::size_t from = doc.find("<triangles");
    const std::size_t to = doc.find("</triangles>") + std::string("</triangles>").size();
    doc.insert(to, doc.substr(from, to - from));
    LogCapture log;
    Read(doc);
    std::size_t skins = 0;
    for (const auto& mesh : Entries(mContext.meshes)) skins += std::dynamic_pointer_cast<TSkinMesh>(mesh) ? 1 : 0;
    EXPECT_EQ(skins, c.skins) << c.vcount;
    EXPECT_EQ(mContext.success, c.lines == 0) << c.vcount;
    const std::vector<std::string> lines = log.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "ERROR: Collada File models/test.dae: controller 'skin': vertex_weights vcount holds 'one', "
                         "which is not an integer; the skin is not loaded"),
              c.lines)
        << c.vcount;
  }
}

}  // namespace
}  // namespace VK50

namespace VK50 {
namespace {

// tests/fixtures/collada/polylist.dae: a skinned, animated mesh whose faces
// are a polylist. The skin has no mesh to deform and is skipped as the
// geometry's polylist is: the log says which controller, which geometry and
// why, right after the line of the geometry itself, and the rest of the
// document (its animation) loads.
TEST_F(DaeSkinTest, ASkinWithoutAMeshIsSkippedAndSaysWhichControllerGeometryAndWhy) {
  LogCapture log;
  auto container = Load("models/polylist.dae", Fixture("polylist.dae"));
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(container->GetMeshes().GetCount(), 0u);
  EXPECT_EQ(container->GetAnimations().GetCount(), 1u);
  EXPECT_EQ(dae_test::LinesAbout(log.Take(), "models/polylist.dae"), (std::vector<std::string>{
                          "WARNING: Collada File models/polylist.dae: geometry 'mesh-1': 1 polylist not read (only "
                          "triangles, trifans and tristrips are); the mesh has no triangles",
                          "WARNING: Collada File models/polylist.dae: controller 'mesh-1-skin' skins geometry 'mesh-1', "
                          "which built no mesh (1 polylist not read); the skin is not loaded",
                      }));
}

}  // namespace
}  // namespace VK50
