// Small P3D messages for the 3D model tests, each complete enough that the
// schema reader accepts it (every required field present).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/TMat.h"
#include "core/foundation/TQuat.h"
#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TVec.h"
#include "core/schema/p3dfile.pb.h"

namespace model_test {

// A bone matrix (column vectors) moving by (x, y, z).
VK50::TMat4 Translation(float x, float y, float z);
// A coloured (vertex type 2) triangle-list quad from (x0, y0) to (x1, y1)
// at depth 0.5, in one colour.
VkProtoBuf::Mesh ColouredQuad(const std::string& name, float x0, float y0, float x1, float y1, unsigned argb);
// A lit (vertex type 1) mesh of the positions, with the primitive type
// message value (0: absent) and the indices.
VkProtoBuf::Mesh LitMesh(const std::string& name, const std::vector<VK50::TVec3>& positions,
                         const std::vector<unsigned>& indices, int primitiveType = 0);
// A skin moving every vertex of the mesh wholly with one bone, whose
// inverse bind matrix is the identity.
VkProtoBuf::Skin OneBoneSkin(const std::string& name, const VkProtoBuf::Mesh& mesh, const std::string& bone);
// A skeleton of bones {joint name, node name, parent, position}; rotations
// are the identity.
struct BoneDesc {
  std::string joint;
  std::string node;
  int parent;
  VK50::TVec3 position;
};
VkProtoBuf::Skeleton Skeleton(const std::string& name, const std::vector<BoneDesc>& bones);
// A model with a one-bone skeleton (unless withSkeleton is false) drawing the
// named meshes.
VkProtoBuf::Model Model(const std::string& name, const std::vector<std::string>& meshes, bool withSkeleton = true);
// A channel with one key per rotation; translations and scales (1, 1, 1).
void AddChannel(VkProtoBuf::SkeletalAnimation& animation, const std::string& node,
                const std::vector<VK50::TQuat>& rotations, const std::vector<VK50::TVec3>& translations);
VkProtoBuf::Camera Camera(const std::string& name, const VK50::TMat4* transform);
std::string Bytes(const VkProtoBuf::P3dFile& file);

// The entries of a container's list, in order.
template <typename T>
std::vector<std::shared_ptr<T>> Entries(VK50::TQvLinkList<std::shared_ptr<T>>& list) {
  std::vector<std::shared_ptr<T>> out;
  VK50::TQvIterator<std::shared_ptr<T>> it(list.Begin());
  VK50::TQvIterator<std::shared_ptr<T>> end(list.End());
  for (; !it.Equals(end); it.Next()) out.push_back(*it.Value());
  return out;
}

}  // namespace model_test
