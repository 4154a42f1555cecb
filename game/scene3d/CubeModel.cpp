#include "game/scene3d/CubeModel.h"

#include <memory>
#include <vector>

#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeleton.h"
#include "core/render/TEffect.h"
#include "core/schema/p3dfile.pb.h"

using VK50::TVec3;

namespace {

constexpr int kTriangleList = 4;

std::shared_ptr<VK50::TMeshImpl> CubeMesh() {
  // Per face: its normal and the directions in which the texture's u and v
  // run across it as seen from outside (v downwards, for the sides). On
  // every face u x v is the normal: no face shows its texture mirrored, as
  // the cube's inside would look, and all faces' triangles wind alike.
  struct TFace {
    TVec3 normal, u, v;
  };
  const TFace faces[6] = {
      {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
      {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  std::vector<VK50::TVertex3d> vertices;
  std::vector<std::uint16_t> indices;
  for (const TFace& face : faces) {
    const auto first = static_cast<std::uint16_t>(vertices.size());
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
      const TVec3 p = face.normal + face.u * (2 * c[0] - 1) + face.v * (2 * c[1] - 1);
      vertices.push_back({p.x, p.y, p.z, face.normal.x, face.normal.y, face.normal.z, c[0], c[1]});
    }
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(first + k));
  }
  return std::make_shared<VK50::TMeshImpl>("cube", kTriangleList, std::move(vertices), std::move(indices));
}

}  // namespace

void BuildCubeFile(const std::string& textureName, VkProtoBuf::P3dFile& file) {
  std::shared_ptr<VK50::TMeshImpl> mesh = CubeMesh();
  mesh->ToProto(*file.add_meshes());

  std::shared_ptr<VK50::T3dEffect> effect = VK50::T3dEffect::Create();
  effect->SetCullMode(1);
  effect->SetFilter(0);
  VK50::TModel::TModelMeshData record;
  record.mesh = mesh;
  record.effect = effect;
  VK50::TModel::TMeshDataList records;
  records.PushBack(record);
  const VK50::TSkeleton skeleton("body", {VK50::TBone(VK50::TMat4(), "root", "root", -1)});
  VK50::TSkinnedModel model("cube", records, &skeleton, VK50::TMat4());
  VkProtoBuf::Model* message = file.add_models();
  model.ToProto(*message);
  // The effect holds no texture object here: the file names it.
  message->mutable_mesh_data(0)->mutable_effect()->mutable_basic_effect()->set_texture_name(textureName);
}

std::string CubeFileBytes(const std::string& textureName) {
  VkProtoBuf::P3dFile file;
  BuildCubeFile(textureName, file);
  return file.SerializeAsString();
}
