/*
 * Builds, draws and serialises meshes. A mesh comes either from a schema message or from a caller
 * passing vertex and index arrays to a constructor. CreateFromProto checks the message's indices,
 * picks the lit or coloured layout by its vertex type, builds the mesh and registers it. Each
 * constructor fills only one of the two vertex arrays. Draw and ToProto choose the layout by
 * whether the lit array is empty.
 */
#include "core/model3d/TMesh.h"

#include <algorithm>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TVec.h"
#include "core/model3d/ContainerNames.h"
#include "core/render/TRenderer.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/mesh.pb.h"

namespace VK50 {

namespace {

TVec3 PositionOf(const TVertex3d& v) { return {v.x, v.y, v.z}; }

}  // namespace

// mVertexCount is declared after mLit, so it is initialised after the vector has been moved in. It
// therefore counts the moved vertices, not the emptied argument.
TMeshImpl::TMeshImpl(const TString& name, int primitiveType, std::vector<TVertex3d> vertices,
                     std::vector<std::uint16_t> indices)
    : TMesh(name),
      mPrimitiveType(primitiveType),
      mLit(std::move(vertices)),
      mIndices(std::move(indices)),
      mVertexCount(static_cast<int>(mLit.size())) {
  SetLoadState(kLoaded);
  GenerateNormals();
}

// Coloured vertices carry no normals, so this form skips GenerateNormals.
TMeshImpl::TMeshImpl(const TString& name, int primitiveType, std::vector<TVertex2d> vertices,
                     std::vector<std::uint16_t> indices)
    : TMesh(name),
      mPrimitiveType(primitiveType),
      mColoured(std::move(vertices)),
      mIndices(std::move(indices)),
      mVertexCount(static_cast<int>(mColoured.size())) {
  SetLoadState(kLoaded);
}

void TMeshImpl::GenerateNormals() {
  if (mPrimitiveType != kPrimitiveTriangleList && mPrimitiveType != kPrimitiveTriangleStrip &&
      mPrimitiveType != kPrimitiveTriangleFan)
    return;
  // The set of vertices to fill is fixed before any sum starts. Once a first face normal is added,
  // a vertex's normal is no longer zero, and a fresh zero test would drop its later faces.
  std::vector<bool> generated(mLit.size());
  bool any = false;
  for (std::size_t v = 0; v < mLit.size(); ++v) {
    generated[v] = mLit[v].nx == 0 && mLit[v].ny == 0 && mLit[v].nz == 0;
    any = any || generated[v];
  }
  if (!any) return;
  const std::size_t count = mIndices.size();
  // The face normal is the unnormalised cross product, so larger triangles weigh more in the sum.
  // For a=(0,0,0), b=(1,0,0), c=(0,1,0) it is (0,0,1), and only flagged corners receive it.
  const auto add = [&](std::size_t ia, std::size_t ib, std::size_t ic) {
    const std::uint16_t corner[3] = {mIndices[ia], mIndices[ib], mIndices[ic]};
    // Indices are checked by the readers; a caller's stray one is skipped.
    for (std::uint16_t c : corner)
      if (c >= mLit.size()) return;
    const TVec3 a = PositionOf(mLit[corner[0]]);
    const TVec3 n = TVec3::Cross(PositionOf(mLit[corner[1]]) - a, PositionOf(mLit[corner[2]]) - a);
    for (std::uint16_t c : corner) {
      if (!generated[c]) continue;
      mLit[c].nx += n.x;
      mLit[c].ny += n.y;
      mLit[c].nz += n.z;
    }
  };
  // Triangles are stepped by primitive type. A list of 8 indices gives (0,1,2) and (3,4,5) and
  // ignores the last 2. A strip of 5 gives (0,1,2), (1,2,3) and (2,3,4). A fan of 5 gives (0,1,2),
  // (0,2,3) and (0,3,4).
  for (std::size_t i = 0; i + 2 < count;) {
    if (mPrimitiveType == kPrimitiveTriangleList) {
      add(i, i + 1, i + 2);
      i += 3;
    } else if (mPrimitiveType == kPrimitiveTriangleStrip) {
      add(i, i + 1, i + 2);
      i += 1;
    } else {
      add(0, i + 1, i + 2);
      i += 1;
    }
  }
  // Normalising runs only after every triangle has added its share, and only for flagged vertices.
  // Normals read from the data stay exactly as given.
  for (std::size_t v = 0; v < mLit.size(); ++v) {
    if (!generated[v]) continue;
    TVec3 n(mLit[v].nx, mLit[v].ny, mLit[v].nz);
    n.Normalize();
    mLit[v].nx = n.x;
    mLit[v].ny = n.y;
    mLit[v].nz = n.z;
  }
}

std::shared_ptr<TMeshImpl> TMeshImpl::CreateFromProto(const TString& baseName, const VkProtoBuf::Mesh& message) {
  const TString name = TextOf(message.name());
  const int primitiveType = ProtoToPrimitiveType(message.primitive_type());
  const int vertexCount = message.vertices_size();
  // A mesh without vertices is dropped without a log line, unlike a bad vertex type or index.
  if (vertexCount == 0) return nullptr;
  const int vertexType = message.vertex_type();
  if (vertexType != VkProtoBuf::Mesh::POSITION_NORMAL_UV && vertexType != VkProtoBuf::Mesh::POSITION_COLOR_UV) {
    Log(FormatString("TMeshImpl : Attempt to create a mesh with unknown vertex type %d", vertexType));
    return nullptr;
  }
  // An index at or past the vertex count would make the renderer read past
  // the vertices, and one past 16 bits would be cut to another vertex.
  const std::uint32_t limit = static_cast<std::uint32_t>(std::min(vertexCount, 65536));
  std::vector<std::uint16_t> indices;
  indices.reserve(static_cast<std::size_t>(message.indices_size()));
  for (const std::uint32_t index : message.indices()) {
    // The first bad index aborts the whole mesh rather than dropping one triangle.
    if (index >= limit) {
      Log(FormatString("ERROR: TMeshImpl %s: index %u is not below the vertex count %d",
                       EntryRegistryName(baseName, name), index, vertexCount));
      return nullptr;
    }
    indices.push_back(static_cast<std::uint16_t>(index));
  }
  std::shared_ptr<TMeshImpl> mesh;
  if (vertexType == VkProtoBuf::Mesh::POSITION_NORMAL_UV) {
    std::vector<TVertex3d> vertices;
    vertices.reserve(static_cast<std::size_t>(vertexCount));
    for (const auto& source : message.vertices()) {
      const TVec3 p = ProtoToVec3(source.position());
      const TVec3 n = ProtoToVec3(source.normal());
      const TVec2 uv = ProtoToVec2(source.uv());
      vertices.push_back(TVertex3d{p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    mesh = std::make_shared<TMeshImpl>(name, primitiveType, std::move(vertices), std::move(indices));
  } else {
    std::vector<TVertex2d> vertices;
    vertices.reserve(static_cast<std::size_t>(vertexCount));
    for (const auto& source : message.vertices()) {
      const TVec3 p = ProtoToVec3(source.position());
      const TVec2 uv = ProtoToVec2(source.uv());
      vertices.push_back(TVertex2d{p.x, p.y, p.z, ProtoToPacked(source.color()), uv.x, uv.y});
    }
    mesh = std::make_shared<TMeshImpl>(name, primitiveType, std::move(vertices), std::move(indices));
  }
  // Registration happens only once the mesh is fully built, under base<name> as EntryRegistryName
  // forms it.
  RegisterContainerEntry(baseName, name, mesh);
  return mesh;
}

void TMeshImpl::Draw() {
  const bool lit = !mLit.empty();
  // The lit array decides the format given to TVertexList: 0 for lit vertices, 1 for coloured
  // ones.
  void* data = lit ? static_cast<void*>(mLit.data()) : static_cast<void*>(mColoured.data());
  TRenderer::GetInstance()->DrawIndexedVertices(mPrimitiveType, TVertexList(lit ? 0 : 1, data, mVertexCount),
                                                mIndices.data(), static_cast<int>(mIndices.size()));
}

void TMeshImpl::ToProto(VkProtoBuf::Mesh& message) const {
  message.set_name(GetName().Data(), GetName().ByteLength());
  message.set_primitive_type(PrimitiveTypeToProto(mPrimitiveType));
  for (const std::uint16_t index : mIndices) message.add_indices(index);
  // Only one of the two loops writes vertices, since a mesh holds one layout. The vertex type set
  // afterwards uses the same empty test as Draw.
  for (const TVertex3d& v : mLit) {
    auto* out = message.add_vertices();
    Vec3ToProto(TVec3(v.x, v.y, v.z), out->mutable_position());
    Vec3ToProto(TVec3(v.nx, v.ny, v.nz), out->mutable_normal());
    Vec2ToProto(TVec2(v.u, v.v), out->mutable_uv());
  }
  for (const TVertex2d& v : mColoured) {
    auto* out = message.add_vertices();
    Vec3ToProto(TVec3(v.x, v.y, v.z), out->mutable_position());
    PackedToProto(v.color, out->mutable_color());
    Vec2ToProto(TVec2(v.u, v.v), out->mutable_uv());
  }
  message.set_vertex_type(mLit.empty() ? VkProtoBuf::Mesh::POSITION_COLOR_UV : VkProtoBuf::Mesh::POSITION_NORMAL_UV);
}

}  // namespace VK50
