// Skin meshes: a mesh whose vertices a skeleton deforms before drawing. Each
// source vertex has up to four bone influences (bone index and weight; the
// influences end at the first zero weight); each skin bone has a joint name
// and an inverse bind matrix. ApplySkin poses the vertices for a skeleton's
// current pose into a buffer of the source's layout, which Draw then draws;
// a skin mesh never skinned draws its source as it is.
//
// Rules:
// - Built on the loader thread (P3D) or during a COLLADA load; skinned and
//   drawn on the main thread inside the renderer's frame. A skin mesh shared
//   by several models is skinned by each right before it draws, so the
//   buffer always holds the pose of the model being drawn.
// - Matrices use column vectors (TSkeleton.h).
// - Every influence names a palette record: CreateFromProto refuses (with a
//   log line naming the skin) a bone index beyond the palette, more than four
//   influences, fewer influence records than source vertices, a bone-name
//   count other than the matrix count, and a skin whose mesh yields nothing.
// - A skin bone name that a skinning skeleton lacks is logged once for that
//   skeleton name, and the influences of that bone are left out.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TMat.h"
#include "core/model3d/TMesh.h"

namespace VkProtoBuf {
class Skin;
}

namespace VK50 {

class TSkeleton;

class TSkinMesh : public TMesh {
 public:
  VK50_TYPE_IDENTITY(TSkinMesh)

  struct TSkinVertex {
    std::uint16_t bones[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};
  };

  // Copies the arrays; one palette record per inverse bind matrix. The
  // rules above must hold.
  TSkinMesh(const TString& name, std::shared_ptr<TMesh> source, std::vector<TSkinVertex> skinVertices,
            std::vector<TString> boneNames, const std::vector<TMat4>& inverseBindMatrices);

  // The skin of a message, registered under base<name> (its source mesh
  // under its own name); empty (logged) when it breaks the rules above.
  static std::shared_ptr<TSkinMesh> CreateFromProto(const TString& baseName, const VkProtoBuf::Skin& message);

  VK50_ASSET_KIND("TSkinMesh", TMesh)
  bool Process() override { return GetLoadState() == kLoaded; }
  void Draw() override;
  const std::uint16_t* GetIndices() override { return mSource->GetIndices(); }
  int GetIndexCount() override { return mSource->GetIndexCount(); }
  TVertex3d* GetLitVertices() override;
  TVertex2d* GetColouredVertices() override;
  int GetVertexCount() override { return mSource->GetVertexCount(); }

  // Deforms the vertices for the skeleton's current pose.
  void ApplySkin(const std::shared_ptr<TSkeleton>& skeleton);
  void ToSkinProto(VkProtoBuf::Skin& message) const;

  const std::shared_ptr<TMesh>& GetSource() const { return mSource; }

 private:
  struct TPaletteRecord {
    TMat4 inverseBind;
    TMat4 skin;
    TMat4 normal;
  };

  // Makes the skinned buffer of the source's layout from the source's
  // vertices when there is none.
  void MakeBuffers();
  const std::vector<int>& BoneTable(const TSkeleton& skeleton);

  std::shared_ptr<TMesh> mSource;
  std::vector<TSkinVertex> mSkinVertices;
  std::vector<TVertex3d> mSkinnedLit;
  std::vector<TVertex2d> mSkinnedColoured;
  std::vector<TPaletteRecord> mPalette;
  // Skeleton bone index per skin bone, by skeleton name; -1 for a name the
  // skeleton lacks.
  std::map<TString, std::vector<int>> mBoneTables;
  std::vector<TString> mBoneNames;
};

}  // namespace VK50
