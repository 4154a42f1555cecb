/*
 * Checks how the COLLADA reader turns library_geometries into meshes. Each test builds a document
 * from the DaeTestSupport helpers (Doc, Geometry, FloatSource), passes it to Read, which fills the
 * fixture's mContext, or to Load, which returns a container. It then inspects the meshes, vertex
 * origins, geometry instances, registered assets and log lines. The local helpers only wrap XML or
 * unpack results for comparison.
 */
#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/foundation/TColor.h"
#include "core/model3d/TMesh.h"
#include "core/render/TAssetManager.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Doc;
using dae_test::Entries;
using dae_test::FloatSource;
using dae_test::Geometry;

// The four corners of a unit square in z = 0, indexed 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1); most
// geometries below reuse it.
const std::string kPositions = FloatSource("pos", "0 0 0 1 0 0 1 1 0 0 1 0", {"X", "Y", "Z"});

// Each call makes a separate library element, so concatenating two results gives a document with
// two geometry libraries.
std::string Library(const std::string& geometries) {
  return "<library_geometries>" + geometries + "</library_geometries>";
}

// Keeps the order of context.meshes; the cast gives a null pointer for any mesh that is not a
// TMeshImpl.
std::vector<std::shared_ptr<TMeshImpl>> Meshes(TDaeReadContext& context) {
  std::vector<std::shared_ptr<TMeshImpl>> out;
  for (const auto& mesh : Entries(context.meshes)) out.push_back(std::dynamic_pointer_cast<TMeshImpl>(mesh));
  return out;
}

// Copies GetIndexCount() entries starting at GetIndices(), so index lists compare as vectors.
std::vector<int> Indices(TMesh& mesh) {
  return std::vector<int>(mesh.GetIndices(), mesh.GetIndices() + mesh.GetIndexCount());
}

TEST_F(DaeTest, SharedCornersMakeOneVertexAndOriginsListEverySplit) {
  // Triangles 0 1 2 and 0 2 3; position 0 takes a second normal in the
  // second triangle, so it splits.
  Read(Doc(Library(Geometry(
      "quad", kPositions + FloatSource("nrm", "0 0 1 0 1 0", {"X", "Y", "Z"}),
      "<triangles count=\"2\" material=\"m\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
      "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>0 0 1 0 2 0 0 1 2 0 3 0</p></triangles>"))));
  // Corners as (position, normal) are (0,0) (1,0) (2,0) (0,1) (2,0) (3,0); the five distinct pairs
  // become vertices 0 to 4 in order of first use.
  auto meshes = Meshes(mContext);
  ASSERT_EQ(meshes.size(), 1u);
  TMeshImpl& mesh = *meshes[0];
  // Triangle lists report primitive type 4; the later tests show 2 for lines and 3 for line
  // strips.
  EXPECT_EQ(mesh.GetPrimitiveType(), 4);
  EXPECT_EQ(mesh.GetVertexCount(), 5);
  EXPECT_EQ(Indices(mesh), (std::vector<int>{0, 1, 2, 3, 2, 4}));
  // Position 0 produced vertex 0 (normal 0) and vertex 3 (normal 1); vertex 3 therefore carries
  // normal (0,1,0).
  EXPECT_EQ(mContext.vertexOrigins[&mesh][0], (std::vector<std::uint16_t>{0, 3}));
  EXPECT_EQ(mesh.GetLitVertices()[3].ny, 1.0f);
  // The geometry instance records the triangles' material attribute.
  ASSERT_EQ(mContext.geometryInstances["quad"].size(), 1u);
  EXPECT_EQ(mContext.geometryInstances["quad"][0].material, "m");
  EXPECT_TRUE(mContext.success);
}

TEST_F(DaeTest, VertexLayoutsFollowTheInputs) {
  const std::string colours = FloatSource("col", "1 0 0 0.5", {"R", "G", "B", "A"});
  const std::string normals = FloatSource("nrm", "0 0 2", {"X", "Y", "Z"});
  // Builds one triangle with VERTEX at offset 0 plus the given inputs; p must hold one value per
  // offset for each corner.
  const auto tri = [](const std::string& inputs, const std::string& p) {
    return "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>" + inputs + "<p>" + p +
           "</p></triangles>";
  };
  Read(Doc(Library(
      Geometry("plain", kPositions, tri("", "0 1 2")) +
      Geometry("coloured", kPositions + colours,
               tri("<input semantic=\"COLOR\" source=\"#col\" offset=\"1\"/>", "0 0 1 0 2 0")) +
      Geometry("both", kPositions + colours + normals,
               tri("<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
                   "<input semantic=\"COLOR\" source=\"#col\" offset=\"1\"/>",
                   "0 0 1 0 2 0")))));
  auto meshes = Meshes(mContext);
  ASSERT_EQ(meshes.size(), 3u);
  // Without normals the lit form makes its own; texture coordinates are 0.
  ASSERT_NE(meshes[0]->GetLitVertices(), nullptr);
  EXPECT_EQ(meshes[0]->GetLitVertices()[0].u, 0.0f);
  EXPECT_EQ(meshes[0]->GetLitVertices()[0].v, 0.0f);
  ASSERT_NE(meshes[1]->GetColouredVertices(), nullptr);
  // The source colour has alpha 0.5, but the expected packed colour has alpha 1.
  EXPECT_EQ(meshes[1]->GetColouredVertices()[0].color, ColorToPacked(TColor(1, 0, 0, 1)));
  // Normals win over colours and are taken as written.
  ASSERT_NE(meshes[2]->GetLitVertices(), nullptr);
  EXPECT_EQ(meshes[2]->GetLitVertices()[0].nz, 2.0f);
}

TEST_F(DaeTest, TextureSetsAndSharedOffsets) {
  const std::string st = FloatSource("st", "0.25 0.75 0.5 0.5 1 1", {"S", "T"});
  const std::string s = FloatSource("s", "0.5", {"S"});
  // VERTEX and TEXCOORD share offset 0; a NORMAL of set 1 is skipped but
  // keeps its place at offset 1, so every corner holds two values.
  Read(Doc(Library(
      Geometry("shared", kPositions + st,
               "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
               "<input semantic=\"TEXCOORD\" source=\"#st\" offset=\"0\" set=\"1\"/>"
               "<input semantic=\"NORMAL\" source=\"#st\" offset=\"1\" set=\"1\"/><p>0 9 1 9 2 9</p></triangles>") +
      Geometry("sonly", kPositions + st + s,
               "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
               "<input semantic=\"TEXCOORD\" source=\"#s\" offset=\"1\" set=\"0\"/>"
               "<input semantic=\"TEXCOORD\" source=\"#st\" offset=\"1\" set=\"1\"/><p>0 0 1 0 2 0</p></triangles>"))));
  auto meshes = Meshes(mContext);
  ASSERT_EQ(meshes.size(), 2u);
  // Offset 1 is never looked up, because the set-1 NORMAL is skipped. The value 9 lies outside
  // every source, yet no corner fails and the three corners stay three vertices.
  EXPECT_EQ(meshes[0]->GetVertexCount(), 3);
  EXPECT_EQ(meshes[0]->GetLitVertices()[1].x, 1.0f);
  EXPECT_EQ(meshes[0]->GetLitVertices()[0].u, 0.25f);
  // Position index 0 also indexes st because the two share offset 0; st pair 0 is (0.25, 0.75),
  // giving v = 1 - 0.75.
  EXPECT_EQ(meshes[0]->GetLitVertices()[0].v, 0.25f);  // 1 - T
  EXPECT_EQ(meshes[0]->GetLitVertices()[1].u, 0.5f);
  // Set 0 wins; with S alone v is 0.
  EXPECT_EQ(meshes[1]->GetLitVertices()[0].u, 0.5f);
  EXPECT_EQ(meshes[1]->GetLitVertices()[0].v, 0.0f);
}

TEST_F(DaeTest, EveryPOfAStripOrFanIsOneStripOrFan) {
  Read(Doc(Library(Geometry(
      "strips", kPositions,
      "<trifans count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2 3</p></trifans>"
      "<tristrips count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2 3</p><p>3 2 1</p>"
      "</tristrips>"))));
  // One mesh is made per primitive element, not per p: the fan is one mesh, and the strip element
  // with two p entries is another.
  auto meshes = Meshes(mContext);
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0]->GetPrimitiveType(), 4);
  // Fan 0 1 2 3 becomes triangles (0,1,2) and (0,2,3), so fans and strips both become triangle
  // lists.
  EXPECT_EQ(Indices(*meshes[0]), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  // Strips alternate their winding; each p starts its own strip.
  EXPECT_EQ(Indices(*meshes[1]), (std::vector<int>{0, 1, 2, 2, 1, 3, 3, 2, 1}));
}

TEST_F(DaeTest, OnlyTheFirstGeometryLibraryIsReadAndNamesStayFree) {
  const std::string tri =
      "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>";
  const std::string lines =
      "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1</p></lines>"
      "<linestrip count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></linestrip>";
  Read(Doc(Library(Geometry("g", kPositions, tri + lines)) + Library(Geometry("other", kPositions, tri))));
  auto meshes = Meshes(mContext);
  // The geometry g has three primitive elements, giving three meshes. The second library is
  // ignored, so "other" gets no instance.
  ASSERT_EQ(meshes.size(), 3u);
  EXPECT_EQ(meshes[1]->GetPrimitiveType(), 2);
  EXPECT_EQ(meshes[2]->GetPrimitiveType(), 3);
  EXPECT_EQ(mContext.geometryInstances.count("other"), 0u);
  TAssetManager* assets = GetAssetManager();
  // Meshes after the first from the same geometry are registered with one more trailing underscore
  // each, while GetName stays the geometry id.
  EXPECT_EQ(assets->FindAsset("g"), meshes[0]);
  EXPECT_EQ(assets->FindAsset("g_"), meshes[1]);
  EXPECT_EQ(assets->FindAsset("g__"), meshes[2]);
  for (const auto& mesh : meshes) EXPECT_EQ(mesh->GetName(), TString("g"));
}

TEST_F(DaeTest, PrimitivesBeyondSixteenBitIndicesAndEmptyOnesFail) {
  std::string positions;
  std::string p;
  // 21,846 triangles of fresh corners: 65,538 vertices.
  for (int i = 0; i < 65538; ++i) {
    // Each position is (i,0,0), so no two corners share a position and none merge; 21,846 × 3 =
    // 65,538 distinct vertices, three past the 16-bit limit of 65,535.
    positions += std::to_string(i) + " 0 0 ";
    p += std::to_string(i) + " ";
  }
  const std::string big = Geometry("big", FloatSource("pos", positions, {"X", "Y", "Z"}),
                                   "<triangles count=\"21846\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                                   "<p>" + p + "</p></triangles>");
  // A triangles element with no p at all.
  const std::string empty = Geometry(
      "empty", kPositions, "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/></triangles>");
  LogCapture log;
  Read(Doc(Library(big + empty)));
  // Neither the oversized nor the empty geometry yields a mesh, and either failure clears success;
  // the log line checked names only big.
  EXPECT_TRUE(Meshes(mContext).empty());
  EXPECT_FALSE(mContext.success);
  EXPECT_TRUE(log.Contains(
      "ERROR: Collada File models/test.dae: geometry big makes more than 65535 vertices in one primitive; not loaded"));
}

// Polygon lists and polygons are outside what the reader reads: a document
// made of them loads, but each geometry that skipped some says which and
// how many, in one line.
TEST_F(DaeTest, SkippedPolygonFormsAreNamedOncePerGeometry) {
  const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
  const std::string polylist = "<polylist count=\"1\">" + vertex + "<vcount>4</vcount><p>0 1 2 3</p></polylist>";
  const std::string polygons = "<polygons count=\"1\">" + vertex + "<p>0 1 2 3</p></polygons>";
  const std::string triangles = "<triangles count=\"1\">" + vertex + "<p>0 1 2</p></triangles>";
  const std::string lines = "<lines count=\"1\">" + vertex + "<p>0 1</p></lines>";
  // The scene instances all four geometries, so the container is loaded through a whole scene, not
  // just the geometry library.
  const std::string scene =
      "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#mesh-1\"/>"
      "<instance_geometry url=\"#mixed\"/><instance_geometry url=\"#wire\"/><instance_geometry url=\"#plain\"/>"
      "</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>";
  LogCapture log;
  auto container = Load("models/exported.dae",
                        Doc(Library(Geometry("mesh-1", kPositions, polylist) +
                                    Geometry("mixed", kPositions, triangles + polylist + polygons + polygons) +
                                    Geometry("wire", kPositions, lines + polylist) +
                                    Geometry("plain", kPositions, triangles)) +
                            scene));
  ASSERT_TRUE(container);
  // Skipped polygon forms only warn; the container still reaches kLoaded.
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  // The four geometries give three meshes: triangles from mixed and plain and lines from wire,
  // while mesh-1 has nothing the reader reads.
  EXPECT_EQ(container->GetMeshes().GetCount(), 3u);
  // Counts are grouped by kind within a geometry's line, and plain, which skipped nothing, gets no
  // line. The ending depends on whether any triangles were read: wire has lines, yet still reports
  // that it has no triangles.
  EXPECT_EQ(dae_test::LinesAbout(log.Take(), "models/exported.dae"), (std::vector<std::string>{
                        "WARNING: Collada File models/exported.dae: geometry 'mesh-1': 1 polylist not read (only "
                        "triangles, trifans and tristrips are); the mesh has no triangles",
                        "WARNING: Collada File models/exported.dae: geometry 'mixed': 1 polylist and 2 polygons not "
                        "read (only triangles, trifans and tristrips are); the mesh is drawn without them",
                        "WARNING: Collada File models/exported.dae: geometry 'wire': 1 polylist not read (only "
                        "triangles, trifans and tristrips are); the mesh has no triangles",
                    }));
}

}  // namespace
}  // namespace VK50
