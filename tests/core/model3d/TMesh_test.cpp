/*
 * Tests how TMeshImpl::CreateFromProto builds a mesh from a Mesh message. It covers how primitive
 * type values map, how normals are generated for vertices that lack them, and which vertex types
 * and indices make it refuse to build a mesh. It also checks that a mesh written back with ToProto
 * reads in again the same, in both the lit and the coloured layout.
 */
#include "core/model3d/TMesh.h"

#include <gtest/gtest.h>

#include "tests/common/LogCapture.h"
#include "ModelFixtures.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/SchemaReader.h"

namespace VK50 {
namespace {

using model_test::LitMesh;

// Unit-square corners in the order (0,0), (1,0), (0,1), (1,1). A strip over 0 1 2 3 therefore
// covers the square, and a list 0 1 2 leaves vertex 3 unused.
const std::vector<TVec3> kCorner = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

// Reads the lit vertex array, so it is only used on lit meshes.
TVec3 NormalOf(TMesh& mesh, int v) {
  const TVertex3d& vertex = mesh.GetLitVertices()[v];
  return {vertex.nx, vertex.ny, vertex.nz};
}

TEST(Mesh, PrimitiveTypesMapFromTheMessageAndDefaultToAList) {
  struct Case {
    int value;  // 0: absent
    int primitive;
  };
  // Message values 1 to 6 map one to one, and an absent value gives a list.
  const Case cases[] = {{0, kPrimitiveTriangleList}, {1, kPrimitiveTriangleList}, {2, kPrimitiveTriangleFan},
                        {3, kPrimitiveTriangleStrip}, {4, kPrimitiveLineList},   {5, kPrimitiveLineStrip},
                        {6, kPrimitivePointList}};
  for (const Case& c : cases) {
    const auto mesh = TMeshImpl::CreateFromProto("m", LitMesh("a", kCorner, {0, 1, 2}, c.value));
    ASSERT_TRUE(mesh) << c.value;
    EXPECT_EQ(mesh->GetPrimitiveType(), c.primitive) << c.value;
  }
  // Any other value is a fan; read from a file, such a value is dropped by
  // the schema reader and the field's default, a list, applies.
  EXPECT_EQ(ProtoToPrimitiveType(9), kPrimitiveTriangleFan);
  std::string bytes = LitMesh("a", kCorner, {0, 1, 2}).SerializeAsString();
  // The two appended bytes follow the serialized mesh. The reader must still accept the message,
  // and the mesh comes out a list.
  bytes += std::string("\x28\x09", 2);
  VkProtoBuf::Mesh read;
  ASSERT_TRUE(ReadSchemaMessage(bytes.data(), bytes.size(), read));
  EXPECT_EQ(TMeshImpl::CreateFromProto("m", read)->GetPrimitiveType(), kPrimitiveTriangleList);
}

// Face normals are cross products of the edges from the first vertex. Triangle (0,1,2) of kCorner
// gives (1,0,0)×(0,1,0) = (0,0,1).
TEST(Mesh, GeneratesMissingNormalsForListsStripsAndFansAndKeepsGivenOnes) {
  // List: vertex 0 has its own normal, 1 and 2 take the face's.
  VkProtoBuf::Mesh list = LitMesh("list", kCorner, {0, 1, 2});
  Vec3ToProto(TVec3(1, 0, 0), list.mutable_vertices(0)->mutable_normal());
  auto mesh = TMeshImpl::CreateFromProto("m", list);
  EXPECT_EQ(NormalOf(*mesh, 0), TVec3(1, 0, 0));
  EXPECT_EQ(NormalOf(*mesh, 1), TVec3(0, 0, 1));
  EXPECT_EQ(NormalOf(*mesh, 3), TVec3(0, 0, 0));  // in no triangle

  // Strip (0 1 2) and (1 2 3) without alternating: the two faces point
  // opposite ways, so vertices 1 and 2 sum to zero and stay there.
  mesh = TMeshImpl::CreateFromProto("m", LitMesh("strip", kCorner, {0, 1, 2, 3}, 3));
  EXPECT_EQ(NormalOf(*mesh, 0), TVec3(0, 0, 1));
  EXPECT_EQ(NormalOf(*mesh, 1), TVec3(0, 0, 0));
  EXPECT_EQ(NormalOf(*mesh, 3), TVec3(0, 0, -1));

  // Fan (0 1 2), (0 2 3) over unnormalised faces of different sizes.
  const std::vector<TVec3> fan = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  mesh = TMeshImpl::CreateFromProto("m", LitMesh("fan", fan, {0, 1, 2, 3}, 2));
  // The fan faces give (0,0,4) and (4,0,0). Vertex 0 sums to (4,0,4), which normalises to (h,0,h).
  // Vertices 1 and 3 each see one face only.
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(NormalOf(*mesh, 0).z, h, 1e-6);
  EXPECT_NEAR(NormalOf(*mesh, 0).x, h, 1e-6);
  EXPECT_EQ(NormalOf(*mesh, 1), TVec3(0, 0, 1));
  EXPECT_EQ(NormalOf(*mesh, 3), TVec3(1, 0, 0));

  // Lines get none.
  mesh = TMeshImpl::CreateFromProto("m", LitMesh("lines", kCorner, {0, 1, 2, 3}, 4));
  EXPECT_EQ(NormalOf(*mesh, 1), TVec3(0, 0, 0));
}

TEST(Mesh, RefusesUnknownVertexTypesAndIndicesOutsideTheVertices) {
  struct Case {
    const char* what;
    int vertexType;
    unsigned index;
    const char* line;  // null: made
  };
  // Index 3 is the last of four vertices and is accepted. Index 4 equals the count and is refused.
  // 70000 is checked at full width.
  const Case cases[] = {
      {"last vertex", 1, 3, nullptr},
      {"vertex type 3", 3, 0, "TMeshImpl : Attempt to create a mesh with unknown vertex type 3"},
      {"index at the count", 1, 4, "ERROR: TMeshImpl models/box<lid>: index 4 is not below the vertex count 4"},
      // Cut to 16 bits it would name vertex 4464 instead.
      {"index past 16 bits", 2, 70000,
       "ERROR: TMeshImpl models/box<lid>: index 70000 is not below the vertex count 4"},
  };
  for (const Case& c : cases) {
    VkProtoBuf::Mesh message = LitMesh("lid", kCorner, {0, 1, c.index});
    message.set_vertex_type(static_cast<VkProtoBuf::Mesh_VertexType>(c.vertexType));
    LogCapture log;
    const auto mesh = TMeshImpl::CreateFromProto("models/box", message);
    // A mesh is made exactly when no log line is expected.
    EXPECT_EQ(mesh != nullptr, c.line == nullptr) << c.what;
    if (c.line) {
      EXPECT_TRUE(log.Contains(c.line)) << c.what;
    }
  }
  // No vertices: no mesh and nothing said.
  LogCapture log;
  // No vertices: nothing is made, and nothing is logged.
  EXPECT_FALSE(TMeshImpl::CreateFromProto("models/box", LitMesh("none", {}, {})));
  EXPECT_TRUE(log.Take().empty());
}

TEST(Mesh, WritesWhatItReadsInBothLayouts) {
  // A coloured list and a lit strip. The strip's vertex 3 carries the generated normal (0,0,-1)
  // through the write.
  for (const VkProtoBuf::Mesh& source :
       {model_test::ColouredQuad("quad", 0, 0, 1, 1, 0x80ff0000u), LitMesh("tri", kCorner, {0, 1, 2, 3}, 3)}) {
    const auto mesh = TMeshImpl::CreateFromProto("m", source);
    VkProtoBuf::Mesh written;
    mesh->ToProto(written);
    const auto again = TMeshImpl::CreateFromProto("m", written);
    ASSERT_TRUE(again) << source.name();
    EXPECT_EQ(again->GetPrimitiveType(), mesh->GetPrimitiveType());
    ASSERT_EQ(again->GetIndexCount(), mesh->GetIndexCount());
    EXPECT_EQ(again->GetIndices()[2], mesh->GetIndices()[2]);
    ASSERT_EQ(again->GetVertexCount(), mesh->GetVertexCount());
    EXPECT_EQ(again->GetColouredVertices() != nullptr, mesh->GetColouredVertices() != nullptr);
    if (mesh->GetColouredVertices()) {
      EXPECT_EQ(again->GetColouredVertices()[1].color, 0x80ff0000u);
    } else {
      EXPECT_EQ(NormalOf(*again, 3), NormalOf(*mesh, 3));
    }
  }
}

}  // namespace
}  // namespace VK50
