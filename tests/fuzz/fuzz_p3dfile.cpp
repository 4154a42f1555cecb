// Reads arbitrary bytes as a P3D file, the way a damaged or hostile ".p3d"
// file would be read, then converts every matrix, vector, colour and
// primitive type in it as the 3D assets do.
#include <cstddef>
#include <cstdint>

#include "core/schema/ProtoConvert.h"
#include "schema_fuzz_checks.h"

using namespace VK50;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  VkProtoBuf::P3dFile file;
  if (!ReadAndCheck(data, size, file)) return 0;
  float sink = 0;
  for (const auto& animation : file.animations())
    for (const auto& channel : animation.channels())
      for (int k = 0; k < channel.rotations_size(); ++k) {
        sink += ProtoToQuat(channel.rotations(k)).w;
        if (k < channel.positions_size()) sink += ProtoToVec3(channel.positions(k)).x;
        if (k < channel.scales_size()) sink += ProtoToVec3(channel.scales(k)).y;
      }
  for (const auto& camera : file.cameras()) sink += ProtoToMat4(camera.transform()).m[12];
  for (const auto& mesh : file.meshes()) {
    sink += static_cast<float>(ProtoToPrimitiveType(mesh.primitive_type()));
    for (const auto& vertex : mesh.vertices())
      sink += ProtoToVec3(vertex.position()).z + ProtoToVec2(vertex.uv()).x +
              static_cast<float>(ProtoToPacked(vertex.color()) & 1);
  }
  for (const auto& skin : file.skins())
    for (const auto& matrix : skin.bone_matrices()) sink += ProtoToMat4(matrix).m[0];
  for (const auto& model : file.models()) {
    for (const auto& bone : model.skeleton().bones())
      sink += ProtoToQuat(bone.rotation()).x + ProtoToVec3(bone.position()).x;
    for (const auto& part : model.mesh_data()) {
      TMaterial material;
      ProtoToMaterial(part.effect().effect3d().material(), material);
      sink += material.power;
    }
  }
  volatile float keep = sink;
  (void)keep;
  return 0;
}
