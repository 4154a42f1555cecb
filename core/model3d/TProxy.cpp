/*
 * Forwards each proxy model and proxy camera operation to the target that Resolve finds, and
 * answers fixed defaults when it finds none.
 */
#include "core/model3d/TProxy.h"

namespace VK50 {

namespace {

// The defaults an unresolved proxy answers, put back before each answer so
// that a caller's change does not reach the next one.
TMat4& SharedIdentity() {
  static TMat4 identity;
  identity.SetIdentity();
  return identity;
}

TModel::TMeshDataList& SharedEmptyMeshData() {
  // Allocated once and never destroyed, so the returned reference stays valid for the whole
  // program.
  static TModel::TMeshDataList* empty = new TModel::TMeshDataList;
  empty->Clear();
  return *empty;
}

}  // namespace

TMat4& TProxyModel::GetTransform() {
  const std::shared_ptr<TModel> target = Resolve();
  // With a target, callers get a reference into its transform, so their writes reach the real
  // model. Writes to the default are wiped on the next call.
  return target ? target->GetTransform() : SharedIdentity();
}

void TProxyModel::Draw(TMeshDataList& meshData, T3dAnimationList& animations, const TMat4& transform) {
  if (const std::shared_ptr<TModel> target = Resolve()) target->Draw(meshData, animations, transform);
}

TMat4 TProxyModel::GetBoneTransform() {
  const std::shared_ptr<TModel> target = Resolve();
  return target ? target->GetBoneTransform() : TMat4();
}

TModel::TMeshDataList& TProxyModel::GetMeshData() {
  const std::shared_ptr<TModel> target = Resolve();
  return target ? target->GetMeshData() : SharedEmptyMeshData();
}

TModel::TModelMeshData* TProxyModel::FindMeshData(const TString& meshName) {
  const std::shared_ptr<TModel> target = Resolve();
  return target ? target->FindMeshData(meshName) : nullptr;
}

void TProxyModel::ToProto(VkProtoBuf::Model& message) {
  // An unresolved proxy leaves the message untouched.
  if (const std::shared_ptr<TModel> target = Resolve()) target->ToProto(message);
}

TMat4& TProxyCamera::GetTransform() {
  const std::shared_ptr<TCamera> target = Resolve();
  return target ? target->GetTransform() : SharedIdentity();
}

void TProxyCamera::SetTransform(const TMat4& transform) {
  // An unresolved camera drops the transform.
  if (const std::shared_ptr<TCamera> target = Resolve()) target->SetTransform(transform);
}

void TProxyCamera::ToProto(VkProtoBuf::Camera& message) {
  if (const std::shared_ptr<TCamera> target = Resolve()) target->ToProto(message);
}

}  // namespace VK50
