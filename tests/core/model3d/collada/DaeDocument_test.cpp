#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/model3d/TDaeFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Doc;
using dae_test::Entries;
using dae_test::Fixture;

TEST_F(DaeTest, TheRootMustBeOneCOLLADAElement) {
  const struct {
    const char* text;
    const char* line;  // null: loads
  } cases[] = {
      {"", "ERROR: Collada File models/doc.dae has no root element."},
      {"<!-- only a comment -->", "ERROR: Collada File models/doc.dae has no root element."},
      {"<collada/>", "ERROR: Collada File models/doc.dae missing 'COLLADA' element."},
      {"<COLLADAX/>", "ERROR: Collada File models/doc.dae missing 'COLLADA' element."},
      {"<?xml version=\"1.0\"?><!-- made by hand --><COLLADA/>", nullptr},
  };
  for (const auto& c : cases) {
    mFolder.Write("assets/models/doc.dae", c.text);
    TDaeFile file("models/doc.dae");
    LogCapture log;
    EXPECT_EQ(file.Load(), c.line == nullptr) << c.text;
    if (c.line != nullptr) {
      EXPECT_TRUE(log.Contains(c.line)) << c.text;
      EXPECT_EQ(file.GetLoadState(), TAsset::kNotLoaded) << c.text;
    } else {
      EXPECT_EQ(file.GetLoadState(), TAsset::kLoaded);
    }
  }
}

TEST_F(DaeTest, TheUnitScalesPositionsBindMatricesBonesAndKeyTranslations) {
  auto container = Load("models/skinned.dae", Fixture("skinned.dae"));
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);

  auto meshes = Entries(container->GetMeshes());
  ASSERT_EQ(meshes.size(), 2u);
  // Two triangles sharing an edge: four corners, six indices.
  EXPECT_EQ(meshes[0]->GetVertexCount(), 4);
  EXPECT_EQ(meshes[0]->GetIndexCount(), 6);
  TVertex3d* vertices = meshes[0]->GetLitVertices();
  ASSERT_NE(vertices, nullptr);
  EXPECT_FLOAT_EQ(vertices[0].x, -0.5f);
  EXPECT_FLOAT_EQ(vertices[2].y, 1.0f);

  auto skin = std::dynamic_pointer_cast<TSkinMesh>(meshes[1]);
  ASSERT_TRUE(skin);
  auto binds = dae_test::InverseBinds(*skin);
  ASSERT_EQ(binds.size(), 2u);
  EXPECT_NEAR(binds[1][7], -1.0f, 1e-6f);
  EXPECT_NEAR(binds[1][5], 1.0f, 1e-6f);

  auto models = Entries(container->GetModels());
  ASSERT_EQ(models.size(), 1u);
  auto model = std::dynamic_pointer_cast<TSkinnedModel>(models[0]);
  ASSERT_TRUE(model && model->GetSkeleton());
  const auto& bones = model->GetSkeleton()->GetBones();
  ASSERT_EQ(bones.size(), 2u);
  EXPECT_FLOAT_EQ(bones[1].mRest[7], 1.0f);

  auto animations = Entries(container->GetAnimations());
  ASSERT_EQ(animations.size(), 1u);
  auto animation = std::dynamic_pointer_cast<TSkeletalAnimation>(animations[0]);
  ASSERT_TRUE(animation);
  ASSERT_EQ(animation->GetChannels().size(), 1u);
  EXPECT_FLOAT_EQ(animation->GetChannels()[0].translations[1].x, 0.5f);
  EXPECT_FLOAT_EQ(animation->GetChannels()[0].translations[1].y, 1.0f);
}

// Values separated by tabs and line breaks read as those separated by
// spaces.
TEST_F(DaeTest, TheCopyWithTabsAndLineBreaksLoadsTheSameValues) {
  auto plain = Load("models/plain.dae", Fixture("skinned.dae"));
  auto tabs = Load("models/tabs.dae", Fixture("skinned_tabs.dae"));
  ASSERT_TRUE(plain && tabs);
  ASSERT_EQ(tabs->GetLoadState(), TAsset::kLoaded);
  auto a = Entries(plain->GetMeshes());
  auto b = Entries(tabs->GetMeshes());
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a[0]->GetVertexCount(), b[0]->GetVertexCount());
  for (int i = 0; i < a[0]->GetVertexCount(); ++i) {
    const TVertex3d& x = a[0]->GetLitVertices()[i];
    const TVertex3d& y = b[0]->GetLitVertices()[i];
    EXPECT_EQ(std::make_tuple(x.x, x.y, x.z, x.nx, x.ny, x.nz, x.u, x.v),
              std::make_tuple(y.x, y.y, y.z, y.nx, y.ny, y.nz, y.u, y.v));
  }
  auto skinA = std::dynamic_pointer_cast<TSkinMesh>(a[1]);
  auto skinB = std::dynamic_pointer_cast<TSkinMesh>(b[1]);
  ASSERT_TRUE(skinA && skinB);
  EXPECT_EQ(dae_test::Influences(*skinA), dae_test::Influences(*skinB));
  EXPECT_EQ(dae_test::InverseBinds(*skinA), dae_test::InverseBinds(*skinB));
  auto animA = std::dynamic_pointer_cast<TSkeletalAnimation>(Entries(plain->GetAnimations())[0]);
  auto animB = std::dynamic_pointer_cast<TSkeletalAnimation>(Entries(tabs->GetAnimations())[0]);
  ASSERT_TRUE(animA && animB);
  EXPECT_EQ(animA->GetLength(), animB->GetLength());
  EXPECT_EQ(animA->GetChannels()[0].translations, animB->GetChannels()[0].translations);
}

TEST(DaeTokens, SplitOnAnyXmlWhiteSpaceAndStopAtTheEnd) {
  EXPECT_EQ(DaeParseIntList(" 1\t2\r\n3\n\n -4 "), (std::vector<int>{1, 2, 3, -4}));
  EXPECT_EQ(DaeParseIntList(""), std::vector<int>{});
  // Values out of range and words read 0, as atoi would for words.
  EXPECT_EQ(DaeParseIntList("99999999999 x 7"), (std::vector<int>{0, 0, 7}));
  EXPECT_FLOAT_EQ(DaeParseFloat("2.5e1"), 25.0f);
  EXPECT_FLOAT_EQ(DaeParseFloat("+1.5"), 1.5f);
  const TMat4 m = DaeParseMatrix("1 2\t3 4\n5", 2.0f);
  EXPECT_FLOAT_EQ(m[3], 8.0f);
  EXPECT_FLOAT_EQ(m[4], 5.0f);
  EXPECT_FLOAT_EQ(m[5], 0.0f);  // missing values read 0
}

class DaeSourceTest : public ::testing::Test {
 protected:
  const TDaeAccessor* ReadSource(const std::string& xml) {
    mDocument.Clear();
    mDocument.Parse(xml.c_str());
    EXPECT_FALSE(mDocument.Error());
    mOk = DaeReadSource(mContext, mDocument.RootElement());
    const auto found = mContext.floatAccessors.find(DaeAttribute(mDocument.RootElement(), "id"));
    return found != mContext.floatAccessors.end() ? &found->second : nullptr;
  }

  TiXmlDocument mDocument;
  TDaeReadContext mContext;
  bool mOk = false;
};

TEST_F(DaeSourceTest, UnnamedParamsSkipComponentsAndStrideZeroReadsAsOne) {
  const TDaeAccessor* xz = ReadSource(
      "<source id=\"s\"><float_array id=\"a\" count=\"6\">1 2 3 4 5 6</float_array><technique_common>"
      "<accessor source=\"#a\" count=\"2\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
      "<param type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>");
  ASSERT_TRUE(mOk && xz);
  EXPECT_EQ(xz->positions, (std::vector<int>{0, 2}));
  EXPECT_EQ(xz->Float(1, 0), 4.0f);
  EXPECT_EQ(xz->Float(1, 1), 6.0f);
  EXPECT_EQ(xz->Float(1, 2), 0.0f);  // no third component
  EXPECT_EQ(xz->Float(2, 0), 0.0f);  // outside the array

  const TDaeAccessor* zero = ReadSource(
      "<source id=\"t\"><float_array id=\"b\" count=\"3\">7 8 9</float_array><technique_common>"
      "<accessor source=\"#b\" count=\"3\" stride=\"0\"><param name=\"V\" type=\"float\"/></accessor>"
      "</technique_common></source>");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->stride, 1);
  EXPECT_EQ(zero->Float(2, 0), 9.0f);

  const TDaeAccessor* matrix = ReadSource(
      "<source id=\"m\"><float_array id=\"c\" count=\"16\">1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1</float_array>"
      "<technique_common><accessor source=\"#c\" count=\"1\" stride=\"16\"><param name=\"T\" type=\"float4x4\"/>"
      "</accessor></technique_common></source>");
  ASSERT_TRUE(matrix);
  EXPECT_EQ(matrix->positions.size(), 16u);
  const auto matrices = DaeReadMatrixSource(*matrix, 0.5f);
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0][3], 2.5f);
  EXPECT_EQ(matrices[0][11], 3.5f);
}

TEST_F(DaeSourceTest, CountsBeyondTheTextReadOnlyWhatIsThere) {
  const TDaeAccessor* big = ReadSource(
      "<source id=\"s\"><float_array id=\"a\" count=\"2000000000\">1 2</float_array><technique_common>"
      "<accessor source=\"#a\" count=\"2000000000\" stride=\"16\"><param name=\"T\" type=\"float4x4\"/>"
      "</accessor></technique_common></source>");
  ASSERT_TRUE(big);
  EXPECT_EQ(mContext.floatArrays["a"]->size(), 2u);
  EXPECT_EQ(big->RealCount(), 1);
  EXPECT_EQ(DaeReadMatrixSource(*big, 1.0f).size(), 1u);
  // An accessor naming no array fails its source.
  EXPECT_EQ(ReadSource("<source id=\"u\"><technique_common><accessor source=\"#nothing\" count=\"1\"/>"
                       "</technique_common></source>"),
            nullptr);
  EXPECT_FALSE(mOk);
}

}  // namespace
}  // namespace VK50

namespace VK50 {
namespace {

// Crafted bad documents: each loads what is sound, fails cleanly, and never
// reads outside what the text holds (the sanitizers watch).
TEST_F(DaeTest, HostileDocumentsFailCleanly) {
  const std::string tri = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
  const std::string positions = dae_test::FloatSource("pos", "0 0 0 1 0 0 0 1 0", {"X", "Y", "Z"});
  const struct {
    const char* what;
    std::string text;
    bool loads;
  } cases[] = {
      {"cut short", Doc(dae_test::Geometry("g", positions, "<triangles count=\"1\">" + tri + "<p>0 1 2</p>"))
                        .substr(0, 200),
       false},
      {"huge triangle count", Doc("<library_geometries>" +
                                  dae_test::Geometry("g", positions,
                                                     "<triangles count=\"2000000000\">" + tri + "<p>0 1 2</p></triangles>") +
                                  "</library_geometries>"),
       true},
      {"index beyond the positions", Doc("<library_geometries>" +
                                         dae_test::Geometry("g", positions,
                                                            "<triangles count=\"1\">" + tri + "<p>0 -7 99999</p></triangles>") +
                                         "</library_geometries>"),
       true},
      {"offset far beyond the stride", Doc("<library_geometries>" +
                                           dae_test::Geometry("g", positions,
                                                              "<triangles count=\"1\"><input semantic=\"VERTEX\" "
                                                              "source=\"#v\" offset=\"99999999\"/><p>0 1 2</p></triangles>") +
                                           "</library_geometries>"),
       false},
      {"no primitives", Doc("<library_geometries>" + dae_test::Geometry("g", positions, "") + "</library_geometries>"),
       true},
      {"strip without corners", Doc("<library_geometries>" +
                                    dae_test::Geometry("g", positions, "<tristrips count=\"1\">" + tri + "<p/></tristrips>") +
                                    "</library_geometries>"),
       false},
      {"animation of one instant", Doc("<library_animations><animation>" +
                                       dae_test::FloatSource("t", "0", {"TIME"}) +
                                       "<source id=\"m\"><float_array id=\"ma\" count=\"16\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
                                       "</float_array><technique_common><accessor source=\"#ma\" count=\"1\" stride=\"16\">"
                                       "<param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>"
                                       "<sampler id=\"s\"><input semantic=\"INPUT\" source=\"#t\"/>"
                                       "<input semantic=\"OUTPUT\" source=\"#m\"/></sampler>"
                                       "<channel source=\"#s\" target=\"N/matrix\"/></animation></library_animations>"),
       false},
  };
  for (const auto& c : cases) {
    mFolder.Write("assets/models/bad.dae", c.text);
    TDaeFile file("models/bad.dae");
    LogCapture log;
    EXPECT_EQ(file.Load(), c.loads) << c.what;
    EXPECT_EQ(file.GetAnimations().GetCount(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace VK50
