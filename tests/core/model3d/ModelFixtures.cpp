/*
 * Builds the small P3D protobuf messages that the model tests load: meshes in two vertex layouts,
 * a one-bone skin, skeletons, models, animation channels and cameras. Vectors, quaternions,
 * matrices and packed colours are written through the ProtoConvert helpers. Tests put these
 * messages into a P3dFile and turn it into bytes with Bytes.
 */
#include "ModelFixtures.h"

#include "core/schema/ProtoConvert.h"

using namespace VK50;

namespace model_test {

// Starts from the default matrix and writes x, y and z into elements 3, 7 and 11, the fourth slot
// of each of the first three rows of the sixteen.
TMat4 Translation(float x, float y, float z) {
  TMat4 m;
  m[3] = x;
  m[7] = y;
  m[11] = z;
  return m;
}

VkProtoBuf::Mesh ColouredQuad(const std::string& name, float x0, float y0, float x1, float y1, unsigned argb) {
  VkProtoBuf::Mesh mesh;
  mesh.set_name(name);
  mesh.set_vertex_type(VkProtoBuf::Mesh::POSITION_COLOR_UV);
  // The corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1). The index list 0 1 2, 0 2 3 splits the
  // quad along the 0–2 diagonal. For (0,0)-(1,1) that gives the triangles (0,0),(1,0),(1,1) and
  // (0,0),(1,1),(0,1).
  const TVec3 corners[4] = {{x0, y0, 0.5f}, {x1, y0, 0.5f}, {x1, y1, 0.5f}, {x0, y1, 0.5f}};
  for (const TVec3& p : corners) {
    auto* vertex = mesh.add_vertices();
    Vec3ToProto(p, vertex->mutable_position());
    PackedToProto(argb, vertex->mutable_color());
  }
  for (unsigned index : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.add_indices(index);
  return mesh;
}

VkProtoBuf::Mesh LitMesh(const std::string& name, const std::vector<TVec3>& positions,
                         const std::vector<unsigned>& indices, int primitiveType) {
  VkProtoBuf::Mesh mesh;
  mesh.set_name(name);
  // Zero leaves the field unset, so whatever reads the message falls back on the field's default.
  if (primitiveType) mesh.set_primitive_type(static_cast<VkProtoBuf::Mesh_PrimitiveType>(primitiveType));
  for (const TVec3& p : positions) Vec3ToProto(p, mesh.add_vertices()->mutable_position());
  for (unsigned index : indices) mesh.add_indices(index);
  return mesh;
}

VkProtoBuf::Skin OneBoneSkin(const std::string& name, const VkProtoBuf::Mesh& mesh, const std::string& bone) {
  VkProtoBuf::Skin skin;
  skin.set_name(name);
  *skin.mutable_mesh() = mesh;
  // One skin datum per vertex, each naming bone 0 at weight 1. The data count must match the
  // mesh's vertex count, because the tests spoil single entries by index.
  for (int v = 0; v < mesh.vertices_size(); ++v) {
    auto* data = skin.add_vertex_skin_data();
    data->add_bone_indices(0);
    data->add_weights(1);
  }
  skin.add_bone_names(bone);
  Mat4ToProto(TMat4(), skin.add_bone_matrices());
  return skin;
}

VkProtoBuf::Skeleton Skeleton(const std::string& name, const std::vector<BoneDesc>& bones) {
  VkProtoBuf::Skeleton skeleton;
  skeleton.set_name(name);
  for (const BoneDesc& desc : bones) {
    auto* bone = skeleton.add_bones();
    bone->set_name(desc.joint);
    bone->set_parent_name(desc.node);
    // Only a nonzero parent is written, so 0 leaves the field absent. The -1 that Model passes is
    // stored.
    if (desc.parent != 0) bone->set_parent_index(desc.parent);
    Vec3ToProto(desc.position, bone->mutable_position());
    QuatToProto(TQuat(), bone->mutable_rotation());
  }
  return skeleton;
}

VkProtoBuf::Model Model(const std::string& name, const std::vector<std::string>& meshes, bool withSkeleton) {
  VkProtoBuf::Model model;
  model.set_name(name);
  if (withSkeleton) *model.mutable_skeleton() = Skeleton("body", {{"root", "root", -1, TVec3()}});
  for (const std::string& mesh : meshes) model.add_mesh_data()->set_mesh_name(mesh);
  return model;
}

void AddChannel(VkProtoBuf::SkeletalAnimation& animation, const std::string& node, const std::vector<TQuat>& rotations,
                const std::vector<TVec3>& translations) {
  auto* channel = animation.add_channels();
  channel->set_name(node);
  for (const TQuat& q : rotations) QuatToProto(q, channel->add_rotations());
  for (const TVec3& t : translations) Vec3ToProto(t, channel->add_positions());
  // One scale per rotation, not per translation. Equal rotation and translation counts keep all
  // three lists the same length.
  for (std::size_t k = 0; k < rotations.size(); ++k) Vec3ToProto(TVec3(1, 1, 1), channel->add_scales());
}

VkProtoBuf::Camera Camera(const std::string& name, const TMat4* transform) {
  VkProtoBuf::Camera camera;
  camera.set_name(name);
  // A null transform leaves the field absent.
  if (transform) Mat4ToProto(*transform, camera.mutable_transform());
  return camera;
}

std::string Bytes(const VkProtoBuf::P3dFile& file) { return file.SerializeAsString(); }

}  // namespace model_test
