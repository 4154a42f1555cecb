// Skeletons: a named array of bones, parents before children, each with a
// rest transform relative to its parent. Before a skinned model draws, the
// skeleton blends what its running skeletal animations give for each bone
// into a per-bone override (ApplyAnimations), recomputes every bone's
// model-space matrix parents first (UpdatePose), then draws the model's
// meshes (DrawMesh): skin meshes are deformed by the bone matrices, and a
// mesh with an attachment node follows that bone.
//
// Matrices here use column vectors: a point p maps to M·p with the
// translation in elements 3, 7 and 11, the transpose of the renderer's
// world-matrix convention; DrawMesh transposes a bone matrix before handing
// it to the renderer.
//
// Rules:
// - A skeleton is held by a shared pointer while it draws (skinning asks for
//   it through the weak self reference). Each model holds its own copy, so
//   one skeleton is never posed for two models at once. Main thread.
// - Every parent index is -1 or below the bone's own index: CreateFromProto
//   refuses (with a log line naming the skeleton) a skeleton that breaks it.
// - When two bones share a joint or node name, the later one wins.
#pragma once

#include <cfloat>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TMat.h"
#include "core/foundation/TQuat.h"
#include "core/foundation/TQvList.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"

namespace VkProtoBuf {
class Skeleton;
class Skeleton_Bone;
}

namespace VK50 {

class T3dAnimationInstance;
class TMesh;

class TBone {
 public:
  // The override translation's x while no override is set.
  static constexpr float kNoOverride = -FLT_MAX;

  TBone(const TMat4& rest, const TString& jointName, const TString& nodeName, int parent);
  virtual ~TBone() = default;

  // The bone of a message: rest = the rotation's matrix with the position in
  // elements 3, 7 and 11.
  static TBone CreateFromProto(const VkProtoBuf::Skeleton_Bone& message);

  void ResetOverride();
  bool HasOverride() const { return mOverrideTranslation.x != kNoOverride; }

  TMat4 mGlobal;
  TQuat mOverrideRotation;
  TVec3 mOverrideTranslation;
  TVec3 mOverrideScale;
  TMat4 mRest;
  TString mJointName;
  TString mNodeName;
  int mParent;
};

class TSkeleton : public std::enable_shared_from_this<TSkeleton> {
 public:
  // Copies the bones, indexes their names and poses them at rest. The
  // parent order must hold.
  TSkeleton(const TString& name, std::vector<TBone> bones);
  TSkeleton(const TSkeleton& other);
  TSkeleton& operator=(const TSkeleton&) = delete;
  virtual ~TSkeleton() = default;

  // The skeleton of a message; empty (logged) when a parent index breaks
  // the order.
  static std::shared_ptr<TSkeleton> CreateFromProto(const VkProtoBuf::Skeleton& message);
  void ToProto(VkProtoBuf::Skeleton& message) const;

  // Global matrices from the rest matrices and the overrides; a root's
  // override scale is not applied.
  void UpdatePose();
  // Blends the instances' samples into the bones' overrides by weight; a
  // bone no instance has a channel for is reset to its rest pose.
  void ApplyAnimations(const TQvList<std::shared_ptr<T3dAnimationInstance>>& instances);
  // Draws the mesh, skinned by this pose when it is a skin mesh, and moved
  // by the named node's bone when the name is one.
  void DrawMesh(const TString& attachmentNode, const std::shared_ptr<TMesh>& mesh);

  const TString& GetName() const { return mName; }
  std::vector<TBone>& GetBones() { return mBones; }
  const std::vector<TBone>& GetBones() const { return mBones; }
  // The bone index of a joint or node name; -1 when none.
  int FindJoint(const TString& name) const;
  int FindNode(const TString& name) const;

 private:
  void IndexNames();

  TString mName;
  std::vector<TBone> mBones;
  std::map<TString, int> mJoints;
  std::map<TString, int> mNodes;
};

}  // namespace VK50
