/*
 * Builds skin meshes from a protobuf message after checking every influence against the palette,
 * and writes them back. ApplySkin fills each palette record's skin matrix from the skeleton's
 * global matrices. It then writes weighted positions and normals into a copy of the source's
 * vertices, which MakeBuffers makes once. Draw hands that copy, with the source's indices, to the
 * renderer. BoneTable maps palette records to skeleton bones by joint name.
 */
#include "core/model3d/TSkinMesh.h"

#include <algorithm>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/model3d/ContainerNames.h"
#include "core/model3d/TSkeleton.h"
#include "core/render/TRenderer.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/skin.pb.h"

namespace VK50 {

namespace {

}  // namespace

TSkinMesh::TSkinMesh(const TString& name, std::shared_ptr<TMesh> source, std::vector<TSkinVertex> skinVertices,
                     std::vector<TString> boneNames, const std::vector<TMat4>& inverseBindMatrices)
    : TMesh(name), mSource(std::move(source)), mSkinVertices(std::move(skinVertices)), mBoneNames(std::move(boneNames)) {
  mPalette.reserve(inverseBindMatrices.size());
  // Only the inverse bind matrix comes from the file; ApplySkin fills skin and normal before they
  // are used.
  for (const TMat4& m : inverseBindMatrices) mPalette.push_back({m, TMat4(), TMat4()});
  SetLoadState(kLoaded);
}

std::shared_ptr<TSkinMesh> TSkinMesh::CreateFromProto(const TString& baseName, const VkProtoBuf::Skin& message) {
  const TString name = TextOf(message.name());
  const TString fullName = EntryRegistryName(baseName, name);
  const auto refuse = [&](const TString& why) {
    Log(FormatString("ERROR: TSkinMesh %s: %s", fullName, why));
    return nullptr;
  };
  const int paletteSize = message.bone_matrices_size();
  if (message.bone_names_size() != paletteSize)
    return refuse(FormatString("%d bone names for %d bone matrices", message.bone_names_size(), paletteSize));
  std::vector<TSkinVertex> skinVertices;
  skinVertices.reserve(static_cast<std::size_t>(message.vertex_skin_data_size()));
  for (const auto& source : message.vertex_skin_data()) {
    const int influences = source.bone_indices_size();
    if (influences > 4) return refuse(FormatString("a vertex has %d influences, more than four", influences));
    TSkinVertex vertex;
    for (int k = 0; k < influences; ++k) {
      const std::uint32_t bone = source.bone_indices(k);
      if (bone >= static_cast<std::uint32_t>(paletteSize))
        return refuse(FormatString("bone index %u is beyond the %d bones", bone, paletteSize));
      vertex.bones[k] = static_cast<std::uint16_t>(bone);
      // A missing weight reads 0, and a zero weight ends a vertex's influences when skinning:
      // indices [2, 5, 7] with weights [0.5, 0.5] skin by bones 2 and 5 only.
      vertex.weights[k] = k < source.weights_size() ? source.weights(k) : 0.0f;
    }
    skinVertices.push_back(vertex);
  }
  std::shared_ptr<TMesh> mesh = TMeshImpl::CreateFromProto(baseName, message.mesh());
  if (!mesh) return refuse("its mesh gives no mesh");
  // More influence records than vertices are allowed; ApplySkin uses only the first vertex-count
  // of them.
  if (static_cast<int>(skinVertices.size()) < mesh->GetVertexCount())
    return refuse(FormatString("%d influence records for %d vertices", static_cast<int>(skinVertices.size()),
                               mesh->GetVertexCount()));
  std::vector<TString> boneNames;
  boneNames.reserve(static_cast<std::size_t>(paletteSize));
  for (const std::string& bone : message.bone_names()) boneNames.push_back(TextOf(bone));
  std::vector<TMat4> matrices;
  matrices.reserve(static_cast<std::size_t>(paletteSize));
  for (const auto& matrix : message.bone_matrices()) matrices.push_back(ProtoToMat4(matrix));
  auto skin = std::make_shared<TSkinMesh>(name, std::move(mesh), std::move(skinVertices), std::move(boneNames),
                                          matrices);
  RegisterContainerEntry(baseName, name, skin);
  return skin;
}

void TSkinMesh::MakeBuffers() {
  // The buffers are filled once, and afterwards skinning writes in place, so pointers already
  // handed out keep pointing at the same vertices. A source with neither layout leaves both
  // buffers empty, and the copy is tried again on the next call.
  if (!mSkinnedLit.empty() || !mSkinnedColoured.empty()) return;
  const int count = mSource->GetVertexCount();
  if (const TVertex3d* lit = mSource->GetLitVertices()) {
    mSkinnedLit.assign(lit, lit + count);
  } else if (const TVertex2d* coloured = mSource->GetColouredVertices()) {
    mSkinnedColoured.assign(coloured, coloured + count);
  }
}

TVertex3d* TSkinMesh::GetLitVertices() {
  MakeBuffers();
  return mSkinnedLit.empty() ? nullptr : mSkinnedLit.data();
}

TVertex2d* TSkinMesh::GetColouredVertices() {
  MakeBuffers();
  return mSkinnedColoured.empty() ? nullptr : mSkinnedColoured.data();
}

const std::vector<int>& TSkinMesh::BoneTable(const TSkeleton& skeleton) {
  const auto found = mBoneTables.find(skeleton.GetName());
  if (found != mBoneTables.end()) return found->second;
  std::vector<int> table;
  table.reserve(mBoneNames.size());
  for (const TString& bone : mBoneNames) {
    const int index = skeleton.FindJoint(bone);
    if (index < 0) {
      Log(FormatString("ERROR: TSkinMesh %s: skeleton %s has no joint %s; its influences are left out", GetName(),
                       skeleton.GetName(), bone));
    }
    table.push_back(index);
  }
  // std::map keeps the stored vector in place, so the returned reference stays valid when later
  // tables are inserted.
  return mBoneTables[skeleton.GetName()] = std::move(table);
}

void TSkinMesh::ApplySkin(const std::shared_ptr<TSkeleton>& skeleton) {
  if (!skeleton) return;
  MakeBuffers();
  const std::vector<int>& table = BoneTable(*skeleton);
  const std::vector<TBone>& bones = skeleton->GetBones();
  // Bone names count the palette; an index table made for a same-named
  // skeleton with fewer bones answers -1 beyond them.
  std::vector<bool> usable(mPalette.size());
  for (std::size_t i = 0; i < mPalette.size(); ++i) {
    const int bone = i < table.size() ? table[i] : -1;
    usable[i] = bone >= 0 && bone < static_cast<int>(bones.size());
    // An unusable record keeps its old matrices but is skipped in the vertex loop.
    if (!usable[i]) continue;
    // The skin matrix takes a point from bind space to the bone's current model space: first the
    // inverse bind matrix, then the bone's global matrix.
    mPalette[i].skin = TMat4::Multiply(bones[bone].mGlobal, mPalette[i].inverseBind);
    // The inverse transpose carries normals so that they stay perpendicular to the surface under
    // non-uniform scale.
    mPalette[i].normal = TMat4::Transpose(TMat4::Invert(mPalette[i].skin));
  }
  const int count = std::min(mSource->GetVertexCount(), static_cast<int>(mSkinVertices.size()));
  const TVertex3d* sourceLit = mSource->GetLitVertices();
  const TVertex2d* sourceColoured = mSource->GetColouredVertices();
  // With neither layout there is nothing to deform, but the palette has still been refreshed.
  if (!sourceLit && !sourceColoured) return;
  for (int v = 0; v < count; ++v) {
    const TSkinVertex& skin = mSkinVertices[v];
    const TVec3 p = sourceLit ? TVec3(sourceLit[v].x, sourceLit[v].y, sourceLit[v].z)
                              : TVec3(sourceColoured[v].x, sourceColoured[v].y, sourceColoured[v].z);
    TVec3 position;
    TVec3 normal;
    // Influences stop at the first zero weight. When an influence is left out, the remaining
    // weights are not rescaled, so they no longer sum to one.
    for (int k = 0; k < 4 && skin.weights[k] != 0; ++k) {
      const int record = skin.bones[k];
      if (record >= static_cast<int>(usable.size()) || !usable[record]) continue;
      const float w = skin.weights[k];
      position += mPalette[record].skin.TransformAffine(p) * w;
      if (sourceLit) {
        TVec3 n = mPalette[record].normal.TransformAffine(TVec3(sourceLit[v].nx, sourceLit[v].ny, sourceLit[v].nz));
        // Each bone's normal is normalized before weighting, and the sum is normalized again after
        // the loop.
        n.Normalize();
        normal += n * w;
      }
    }
    if (sourceLit) {
      normal.Normalize();
      TVertex3d& out = mSkinnedLit[v];
      out.x = position.x;
      out.y = position.y;
      out.z = position.z;
      out.nx = normal.x;
      out.ny = normal.y;
      out.nz = normal.z;
    } else {
      TVertex2d& out = mSkinnedColoured[v];
      out.x = position.x;
      out.y = position.y;
      out.z = position.z;
    }
  }
}

void TSkinMesh::Draw() {
  if (mSkinnedLit.empty() && mSkinnedColoured.empty()) {
    mSource->Draw();
    return;
  }
  const bool lit = !mSkinnedLit.empty();
  void* data = lit ? static_cast<void*>(mSkinnedLit.data()) : static_cast<void*>(mSkinnedColoured.data());
  const auto* impl = dynamic_cast<const TMeshImpl*>(mSource.get());
  // The primitive type comes from the source when it is a TMeshImpl, and is a triangle list
  // otherwise.
  const int primitiveType = impl ? impl->GetPrimitiveType() : kPrimitiveTriangleList;
  // The vertex list's first argument is 0 for the lit buffer and 1 for the coloured one; the
  // indices come unchanged from the source.
  TRenderer::GetInstance()->DrawIndexedVertices(primitiveType, TVertexList(lit ? 0 : 1, data, GetVertexCount()),
                                                GetIndices(), GetIndexCount());
}

void TSkinMesh::ToSkinProto(VkProtoBuf::Skin& message) const {
  message.set_name(GetName().Data(), GetName().ByteLength());
  for (const TSkinVertex& vertex : mSkinVertices) {
    auto* out = message.add_vertex_skin_data();
    // Only influences before the first zero weight are written, matching what ApplySkin uses.
    for (int k = 0; k < 4 && vertex.weights[k] != 0; ++k) {
      out->add_bone_indices(vertex.bones[k]);
      out->add_weights(vertex.weights[k]);
    }
  }
  mSource->ToProto(*message.mutable_mesh());
  for (const TString& bone : mBoneNames) message.add_bone_names(bone.Data(), bone.ByteLength());
  // Names and matrices are written in palette order and in equal number, so CreateFromProto's
  // count check passes when the skin is read back.
  for (const TPaletteRecord& record : mPalette) Mat4ToProto(record.inverseBind, message.add_bone_matrices());
}

}  // namespace VK50
