/*
 * Reads a skeleton's bones from a protobuf message and writes them back, finds bones by joint or
 * node name, blends animation samples into per-bone overrides, turns rest matrices and overrides
 * into model-space matrices, and draws meshes against that pose. ApplyAnimations writes the
 * overrides that UpdatePose reads, and UpdatePose writes the global matrices that DrawMesh and
 * skin meshes read.
 */
#include "core/model3d/TSkeleton.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/model3d/ContainerNames.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkinMesh.h"
#include "core/render/TRenderer.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/skeleton.pb.h"

namespace VK50 {

namespace {

// The rotation fills the upper 3x3 and the translation goes into elements 3, 7 and 11, so the bone
// turns first and then moves.
TMat4 RotationWithTranslation(const TQuat& rotation, const TVec3& translation) {
  TMat4 m = rotation.ToMatrix();
  m[3] = translation.x;
  m[7] = translation.y;
  m[11] = translation.z;
  return m;
}

}  // namespace

TBone::TBone(const TMat4& rest, const TString& jointName, const TString& nodeName, int parent)
    : mRest(rest), mJointName(jointName), mNodeName(nodeName), mParent(parent) {
  ResetOverride();
}

// The node name comes from parent_name, the field ToProto writes it to, so both names survive a
// round trip.
TBone TBone::CreateFromProto(const VkProtoBuf::Skeleton_Bone& message) {
  return TBone(RotationWithTranslation(ProtoToQuat(message.rotation()), ProtoToVec3(message.position())),
               TextOf(message.name()), TextOf(message.parent_name()), message.parent_index());
}

void TBone::ResetOverride() {
  mOverrideRotation = TQuat(kNoOverride, kNoOverride, kNoOverride, kNoOverride);
  mOverrideTranslation = TVec3(kNoOverride, kNoOverride, kNoOverride);
  mOverrideScale = TVec3(kNoOverride, kNoOverride, kNoOverride);
}

TSkeleton::TSkeleton(const TString& name, std::vector<TBone> bones) : mName(name), mBones(std::move(bones)) {
  IndexNames();
  // No bone has an override yet, so each global matrix becomes its parent's global matrix times
  // its rest matrix.
  UpdatePose();
}

// The weak self reference is not carried over: the copy gets its own once a shared pointer holds
// it. Global matrices and overrides come with the bones, so the copy starts in the same pose.
TSkeleton::TSkeleton(const TSkeleton& other)
    : std::enable_shared_from_this<TSkeleton>(),
      mName(other.mName),
      mBones(other.mBones),
      mJoints(other.mJoints),
      mNodes(other.mNodes) {}

void TSkeleton::IndexNames() {
  for (int i = 0; i < static_cast<int>(mBones.size()); ++i) {
    mJoints[mBones[i].mJointName] = i;
    mNodes[mBones[i].mNodeName] = i;
  }
}

std::shared_ptr<TSkeleton> TSkeleton::CreateFromProto(const VkProtoBuf::Skeleton& message) {
  std::vector<TBone> bones;
  bones.reserve(static_cast<std::size_t>(message.bones_size()));
  for (const auto& source : message.bones()) {
    // own is the index this bone will take. The first bone (own 0) must have parent -1; a third
    // bone (own 2) may name -1, 0 or 1.
    const int own = static_cast<int>(bones.size());
    // The pose pass reads each parent's matrix before its children's.
    if (source.parent_index() < -1 || source.parent_index() >= own) {
      Log(FormatString("ERROR: TSkeleton %s: bone %d (%s) has parent index %d", message.name().c_str(), own,
                       source.name().c_str(), source.parent_index()));
      return nullptr;
    }
    bones.push_back(TBone::CreateFromProto(source));
  }
  return std::make_shared<TSkeleton>(TextOf(message.name()), std::move(bones));
}

void TSkeleton::ToProto(VkProtoBuf::Skeleton& message) const {
  message.set_name(mName.Data(), mName.ByteLength());
  for (const TBone& bone : mBones) {
    auto* out = message.add_bones();
    out->set_name(bone.mJointName.Data(), bone.mJointName.ByteLength());
    out->set_parent_name(bone.mNodeName.Data(), bone.mNodeName.ByteLength());
    // 0 is the field's default, so it is left unset, and reading it back still gives 0.
    if (bone.mParent != 0) out->set_parent_index(bone.mParent);
    QuatToProto(TQuat::FromMatrix(bone.mRest), out->mutable_rotation());
    Vec3ToProto(TVec3(bone.mRest[3], bone.mRest[7], bone.mRest[11]), out->mutable_position());
  }
}

int TSkeleton::FindJoint(const TString& name) const {
  const auto found = mJoints.find(name);
  return found == mJoints.end() ? -1 : found->second;
}

int TSkeleton::FindNode(const TString& name) const {
  const auto found = mNodes.find(name);
  return found == mNodes.end() ? -1 : found->second;
}

void TSkeleton::UpdatePose() {
  for (TBone& bone : mBones) {
    const bool root = bone.mParent < 0;
    if (!bone.HasOverride()) {
      // Parents come first, so the parent's mGlobal already holds this pass's matrix.
      bone.mGlobal = root ? bone.mRest : TMat4::Multiply(mBones[bone.mParent].mGlobal, bone.mRest);
      continue;
    }
    // An override replaces the rest matrix entirely: the rotation, its columns scaled, then the
    // override translation.
    TMat4 local = bone.mOverrideRotation.ToMatrix();
    if (!root) {
      const TVec3& s = bone.mOverrideScale;
      // Column j is scaled by scale component j, giving rotation × scale; a scale of (2, 1, 1)
      // doubles the local x axis.
      for (int row = 0; row < 3; ++row) {
        local[4 * row] *= s.x;
        local[4 * row + 1] *= s.y;
        local[4 * row + 2] *= s.z;
      }
    }
    local[3] = bone.mOverrideTranslation.x;
    local[7] = bone.mOverrideTranslation.y;
    local[11] = bone.mOverrideTranslation.z;
    bone.mGlobal = root ? local : TMat4::Multiply(mBones[bone.mParent].mGlobal, local);
  }
}

void TSkeleton::ApplyAnimations(const TQvList<std::shared_ptr<T3dAnimationInstance>>& instances) {
  // Resolved once per call rather than once per bone.
  struct TRunning {
    std::shared_ptr<T3dAnimation> animation;
    float weight;
    float time;
  };
  std::vector<TRunning> running;
  {
    TQvIterator<std::shared_ptr<T3dAnimationInstance>> it(instances.Begin());
    TQvIterator<std::shared_ptr<T3dAnimationInstance>> end(instances.End());
    for (; !it.Equals(end); it.Next()) {
      T3dAnimationInstance* instance = it.Value()->get();
      // Zero-weight instances are skipped before Update, so their progress does not advance.
      if (!instance || !instance->GetAnimation() || instance->GetWeight() == 0) continue;
      instance->Update();
      std::shared_ptr<T3dAnimation> animation = T3dAnimation::Cast(instance->GetAnimation());
      if (animation) running.push_back({std::move(animation), instance->GetWeight(), instance->GetProgress()});
    }
  }
  for (TBone& bone : mBones) {
    float weightSum = 0;
    TVec4 rotation;
    TVec3 translation;
    TVec3 scale;
    for (const TRunning& r : running) {
      TQuat q;
      TVec3 t;
      TVec3 s;
      if (!r.animation->Sample(bone.mNodeName, r.time, q, t, s)) continue;
      weightSum += r.weight;
      // Quaternion components are summed by weight and normalized afterwards, so they need no
      // division by the weight sum.
      rotation += TVec4(q.x, q.y, q.z, q.w) * r.weight;
      translation += t * r.weight;
      scale += s * r.weight;
    }
    // No running animation samples this node, so the bone returns to rest at the next UpdatePose.
    if (weightSum == 0) {
      bone.ResetOverride();
      continue;
    }
    rotation.Normalize();
    bone.mOverrideRotation = TQuat(rotation.x, rotation.y, rotation.z, rotation.w);
    // This is a weighted mean: weights 1 and 3 with translations (0,0,0) and (4,0,0) sum to
    // (12,0,0), and over 4 that gives (3,0,0).
    bone.mOverrideTranslation = translation / weightSum;
    bone.mOverrideScale = scale / weightSum;
  }
}

void TSkeleton::DrawMesh(const TString& attachmentNode, const std::shared_ptr<TMesh>& mesh) {
  if (!mesh) return;
  TRenderer* renderer = TRenderer::GetInstance();
  const int bone = attachmentNode.HasText() ? FindNode(attachmentNode) : -1;
  TMat4 saved;
  if (bone >= 0) {
    saved = renderer->GetWorldMatrix();
    // The renderer's convention is the transpose of the bone's, so the bone matrix is transposed
    // and put first: points move by the bone, then by the saved world matrix.
    renderer->SetWorldMatrix(TMat4::Multiply(TMat4::Transpose(mBones[bone].mGlobal), saved));
  }
  if (mesh->IsA(TSkinMesh::TypeIdentity())) {
    // A skeleton no shared pointer owns cannot be handed on; its skin
    // meshes then draw as they were last skinned.
    auto* skin = dynamic_cast<TSkinMesh*>(mesh.get());
    if (std::shared_ptr<TSkeleton> self = weak_from_this().lock(); skin && self) skin->ApplySkin(self);
  }
  mesh->Draw();
  if (bone >= 0) renderer->SetWorldMatrix(saved);
}

}  // namespace VK50
