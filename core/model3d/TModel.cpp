/*
 * Implements models, skinned models and model instances. A model instance copies its model's mesh
 * records and clones each record's effect chain. On Draw it hands its own records, animations and
 * transform to the shared model, which sets the world matrix for the call and draws each record
 * with its effect. TModelImpl getters first ask for a load when the model is not loaded yet.
 * TSkinnedModel is made loaded, and when it has a skeleton it applies the instance's animations
 * and updates the pose before drawing meshes through the skeleton. BuildMeshData and
 * CreateFromProto turn a model message into records whose meshes come from the container registry,
 * and ToProto writes them back.
 */
#include "core/model3d/TModel.h"

#include "core/model3d/ContainerNames.h"
#include "core/model3d/TContainerFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"
#include "core/render/TRenderer.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/model.pb.h"

namespace VK50 {

namespace {

// Visits every element of the list in order, passing a reference so the visitor can change the
// element in place.
template <typename T, typename F>
void ForEach(TQvList<T>& list, F&& visit) {
  TQvIterator<T> it(list.Begin());
  TQvIterator<T> end(list.End());
  for (; !it.Equals(end); it.Next()) visit(*it.Value());
}

// Sets the world matrix for the life of a model's draw.
class TWorldScope {
 public:
  // Saves the renderer's current world matrix before replacing it, so the destructor puts back
  // exactly what the caller had, even when a draw returns early.
  explicit TWorldScope(const TMat4& world) : mRenderer(TRenderer::GetInstance()), mSaved(mRenderer->GetWorldMatrix()) {
    mRenderer->SetWorldMatrix(world);
  }
  ~TWorldScope() { mRenderer->SetWorldMatrix(mSaved); }
  // Not copyable, since a copy would restore the saved matrix a second time.
  TWorldScope(const TWorldScope&) = delete;
  TWorldScope& operator=(const TWorldScope&) = delete;

 private:
  TRenderer* mRenderer;
  TMat4 mSaved;
};

}  // namespace

bool TModel::TModelMeshData::operator<(const TModelMeshData& other) const {
  // A record without a mesh sorts before one with a mesh. Two records without meshes compare
  // equal, since both directions give false.
  if (!mesh || !other.mesh) return !mesh && other.mesh;
  return mesh->GetName() < other.mesh->GetName();
}

TModel::TModelMeshData* FindMeshDataIn(TModel::TMeshDataList& list, const TString& meshName) {
  TQvIterator<TModel::TModelMeshData> it(list.Begin());
  TQvIterator<TModel::TModelMeshData> end(list.End());
  for (; !it.Equals(end); it.Next()) {
    TModel::TModelMeshData* record = it.Value();
    // Records without a mesh are skipped, so they never match any name.
    if (record->mesh && record->mesh->GetName() == meshName) return record;
  }
  return nullptr;
}

bool TModel::IsA(TTypeIdentity identity) const {
  // A proxy's own identity check fails for its target's types, so the answer falls through to the
  // resolved target. A model without a target stops at the first test.
  if (identity == TypeIdentity() || TAsset::IsA(identity)) return true;
  const std::shared_ptr<TModel> target = GetTarget();
  return target && target->IsA(identity);
}

TModelImpl::TModelImpl(const TString& name, const TMeshDataList& meshData, const TMat4& transform)
    : TModel(name), mTransform(transform) {
  mMeshData.Append(meshData);
}

void TModelImpl::LoadIfNeeded() {
  // Only a model that is not loaded asks for a load. Any other load state is left alone, so
  // repeated getters don't request again.
  if (GetLoadState() == kNotLoaded) RequestLoad(true);
}

TMat4& TModelImpl::GetTransform() {
  LoadIfNeeded();
  return mTransform;
}

TModel::TMeshDataList& TModelImpl::GetMeshData() {
  LoadIfNeeded();
  return mMeshData;
}

TModel::TModelMeshData* TModelImpl::FindMeshData(const TString& meshName) {
  LoadIfNeeded();
  return FindMeshDataIn(mMeshData, meshName);
}

void TModelImpl::Draw(TMeshDataList& meshData, T3dAnimationList&, const TMat4& transform) {
  LoadIfNeeded();
  TRenderer* renderer = TRenderer::GetInstance();
  // The world matrix is restored when this scope ends, after every record has been drawn.
  TWorldScope world(transform);
  ForEach(meshData, [&](TModelMeshData& record) {
    // The effect is set per record before its mesh, so each mesh draws with its own record's
    // effect.
    renderer->SetEffect(record.effect);
    if (record.mesh) record.mesh->Draw();
  });
}

void TModelImpl::ToProto(VkProtoBuf::Model& message) {
  message.set_name(GetName().Data(), GetName().ByteLength());
  Mat4ToProto(mTransform, message.mutable_transform());
  ForEach(mMeshData, [&](TModelMeshData& record) {
    auto* out = message.add_mesh_data();
    // A record without a mesh still gets an entry, with its mesh name left unset.
    if (record.mesh) out->set_mesh_name(record.mesh->GetName().Data(), record.mesh->GetName().ByteLength());
    out->set_mesh_flag(record.flag);
    out->set_aux_name(record.attachmentNode.Data(), record.attachmentNode.ByteLength());
    if (record.effect) record.effect->Serialize(out->mutable_effect());
  });
}

std::shared_ptr<TMesh> TModelImpl::FindMeshAsset(const TString& baseName, const TString& meshName) {
  return AssetCast<TMesh>(FindContainerEntryAsset(baseName, meshName));
}

void TModelImpl::BuildMeshData(const TString& baseName, const VkProtoBuf::Model& message, TMeshDataList& out) {
  for (const auto& source : message.mesh_data()) {
    // A mesh not registered under the base name drops the whole record, including its effect and
    // flag.
    std::shared_ptr<TMesh> mesh = FindMeshAsset(baseName, TextOf(source.mesh_name()));
    if (!mesh) continue;
    TModelMeshData record;
    record.mesh = std::move(mesh);
    if (source.has_effect()) record.effect = TEffect::CreateFromProto(baseName, source.effect());
    record.flag = source.mesh_flag();
    out.PushBack(record);
  }
}

TSkinnedModel::TSkinnedModel(const TString& name, const TMeshDataList& meshData, const TSkeleton* skeleton,
                             const TMat4& transform)
    : TModelImpl(name, meshData, transform),
      mSkeleton(skeleton ? std::make_shared<TSkeleton>(*skeleton) : nullptr) {
  // Skinned models are built complete, so LoadIfNeeded never requests a load for them.
  SetLoadState(kLoaded);
}

std::shared_ptr<TModel> TSkinnedModel::CreateFromProto(const TString& baseName, const VkProtoBuf::Model& message) {
  if (!message.has_skeleton()) return nullptr;
  const std::shared_ptr<TSkeleton> skeleton = TSkeleton::CreateFromProto(message.skeleton());
  if (!skeleton) return nullptr;
  TMeshDataList meshData;
  BuildMeshData(baseName, message, meshData);
  // An absent transform is the identity: the message default's rows are all
  // zero, which would draw nothing.
  const TMat4 transform = message.has_transform() ? ProtoToMat4(message.transform()) : TMat4();
  const TString name = TextOf(message.name());
  // The constructor copies the skeleton, so the model keeps its own copy rather than the one built
  // here.
  auto model = std::make_shared<TSkinnedModel>(name, meshData, skeleton.get(), transform);
  RegisterContainerEntry(baseName, name, model);
  return model;
}

void TSkinnedModel::Draw(TMeshDataList& meshData, T3dAnimationList& animations, const TMat4& transform) {
  if (!mSkeleton) {
    TModelImpl::Draw(meshData, animations, transform);
    return;
  }
  // Animations are applied and the pose updated before any mesh is drawn, so every mesh in this
  // draw sees the same pose.
  mSkeleton->ApplyAnimations(animations);
  mSkeleton->UpdatePose();
  TRenderer* renderer = TRenderer::GetInstance();
  TWorldScope world(transform);
  ForEach(meshData, [&](TModelMeshData& record) {
    renderer->SetEffect(record.effect);
    // Meshes go through the skeleton with the record's attachment node instead of being drawn
    // directly.
    mSkeleton->DrawMesh(record.attachmentNode, record.mesh);
  });
}

void TSkinnedModel::ToProto(VkProtoBuf::Model& message) {
  // A model without a skeleton writes no skeleton field.
  if (mSkeleton) mSkeleton->ToProto(*message.mutable_skeleton());
  TModelImpl::ToProto(message);
}

TModelInstanceImpl::TModelInstanceImpl(std::shared_ptr<TModel> model) : mModel(std::move(model)) {
  // Without a model, the instance keeps empty records and a default transform.
  if (!mModel) return;
  mMeshData.Append(mModel->GetMeshData());
  ForEach(mMeshData, [](TModel::TModelMeshData& record) {
    std::shared_ptr<TEffect> first;
    std::shared_ptr<TEffect> previous;
    // Rebuilds the model's chain from clones in the same order: a chain A then B becomes A' then
    // B', and the record points at A'. Changing an instance's effect then never touches the shared
    // model or other instances.
    for (std::shared_ptr<TEffect> effect = record.effect; effect; effect = effect->GetNextEffect()) {
      std::shared_ptr<TEffect> clone = effect->Clone();
      // Linking sets the previous clone's changed flag.
      if (previous) previous->SetNestedEffect(clone);
      else first = clone;
      previous = clone;
    }
    // A record without an effect keeps null.
    record.effect = first;
  });
  // The transform is copied, so moving the instance leaves the model's own transform as it was.
  mTransform = mModel->GetTransform();
}

TString TModelInstanceImpl::GetName() { return mModel ? mModel->GetName() : TString(); }

TMat4 TModelInstanceImpl::GetBoneTransform(const TString&) { return mModel ? mModel->GetBoneTransform() : TMat4(); }

void TModelInstanceImpl::Draw() {
  // The shared model draws with this instance's own records, animations and transform, so many
  // instances of one model can look different.
  if (mModel) mModel->Draw(mMeshData, mAnimations, mTransform);
}

bool TModelInstanceImpl::AddMeshData(const TModel::TModelMeshData& record) {
  // Refuses a record without a mesh, or one whose mesh name is already present. Nothing is added
  // in either case.
  if (!record.mesh || FindMeshDataIn(mMeshData, record.mesh->GetName())) return false;
  mMeshData.PushBack(record);
  return true;
}

bool TModelInstanceImpl::RemoveMeshData(const TString& meshName) {
  TQvIterator<TModel::TModelMeshData> it(mMeshData.Begin());
  TQvIterator<TModel::TModelMeshData> end(mMeshData.End());
  for (; !it.Equals(end); it.Next()) {
    const TModel::TModelMeshData* record = it.Value();
    if (record->mesh && record->mesh->GetName() == meshName) {
      // Returning at once means the loop never steps on from the erased element.
      mMeshData.Erase(*it);
      return true;
    }
  }
  return false;
}

TModel::TModelMeshData* TModelInstanceImpl::FindMeshData(const TString& meshName) {
  return FindMeshDataIn(mMeshData, meshName);
}

std::shared_ptr<TModelInstance> CreateModelInstance(const std::shared_ptr<TModel>& model) {
  return std::make_shared<TModelInstanceImpl>(model);
}

std::shared_ptr<TModelInstance> CreateModelInstanceByName(const TString& entryName) {
  return CreateModelInstance(LoadContainerEntry(entryName));
}

}  // namespace VK50
