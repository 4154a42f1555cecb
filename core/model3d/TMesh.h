// Meshes: a named, indexed vertex list drawn with one primitive type, in one
// of the renderer's two 3D layouts: lit vertices (format 0: position,
// normal, texture coordinate) or coloured vertices (format 1: position,
// packed ARGB colour, texture coordinate). A skin mesh (TSkinMesh.h) wraps a
// mesh and deforms its vertices with a skeleton's bones.
//
// Primitive types are the renderer's: 1 point list, 2 line list, 3 line
// strip, 4 triangle list, 5 triangle strip, 6 triangle fan.
//
// Rules:
// - Meshes are held by shared pointers and made loaded; they do not change
//   after construction.
// - Built on the loader thread (P3D) or during a COLLADA load; drawn on the
//   main thread inside the renderer's frame with the world matrix and effect
//   the model set.
// - Every index of a mesh is below its vertex count: CreateFromProto refuses
//   (with a log line naming the mesh) an index that is not, or that does not
//   fit in 16 bits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TString.h"
#include "core/render/TAsset.h"
#include "core/render/TVertexList.h"

namespace VkProtoBuf {
class Mesh;
}

namespace VK50 {

class TMesh : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TMesh)

  TMesh() = default;
  explicit TMesh(const TString& name) : mName(name) {}

  VK50_ASSET_KIND("TMesh", TAsset)

  // The mesh a stand-in stands for; empty for real meshes.
  virtual std::shared_ptr<TMesh> GetTarget() { return nullptr; }
  virtual void Draw() = 0;
  virtual const std::uint16_t* GetIndices() = 0;
  virtual int GetIndexCount() = 0;
  virtual TVertex3d* GetLitVertices() = 0;
  virtual TVertex2d* GetColouredVertices() = 0;
  virtual int GetVertexCount() = 0;
  virtual void ToProto(VkProtoBuf::Mesh&) const {}

  const TString& GetName() const { return mName; }

 private:
  TString mName;
};

class TMeshImpl : public TMesh {
 public:
  // Both take over the vertex array and copy the indices; the lit form
  // gives every vertex without a normal one (GenerateNormals).
  TMeshImpl(const TString& name, int primitiveType, std::vector<TVertex3d> vertices,
            std::vector<std::uint16_t> indices);
  TMeshImpl(const TString& name, int primitiveType, std::vector<TVertex2d> vertices,
            std::vector<std::uint16_t> indices);

  // The mesh of a message, registered under base<name>; empty without
  // vertices, and (logged) for an unknown vertex type or a bad index.
  static std::shared_ptr<TMeshImpl> CreateFromProto(const TString& baseName, const VkProtoBuf::Mesh& message);

  bool Process() override { return GetLoadState() == kLoaded; }
  void Draw() override;
  const std::uint16_t* GetIndices() override { return mIndices.data(); }
  int GetIndexCount() override { return static_cast<int>(mIndices.size()); }
  TVertex3d* GetLitVertices() override { return mLit.empty() ? nullptr : mLit.data(); }
  TVertex2d* GetColouredVertices() override { return mColoured.empty() ? nullptr : mColoured.data(); }
  int GetVertexCount() override { return mVertexCount; }
  void ToProto(VkProtoBuf::Mesh& message) const override;

  int GetPrimitiveType() const { return mPrimitiveType; }

 private:
  // Lit triangle lists, strips and fans: a vertex whose normal is exactly
  // zero gets the normalised sum of the unnormalised face normals of its
  // triangles; strips do not alternate their winding.
  void GenerateNormals();

  int mPrimitiveType;
  std::vector<TVertex3d> mLit;
  std::vector<TVertex2d> mColoured;
  std::vector<std::uint16_t> mIndices;
  int mVertexCount;
};

}  // namespace VK50
