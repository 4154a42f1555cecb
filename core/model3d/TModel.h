// Models and model instances. A model is a named set of meshes drawn
// together with one transform, each mesh with an optional effect chain,
// optionally driven by a skeleton. Models are shared; a window shows one
// through a model instance, which copies the model's mesh records (with its
// own clones of the effects), keeps its own transform and its own list of
// running skeletal animations, and asks the shared model to draw with them.
// A model of a container not loaded yet is stood for by a TProxyModel
// (TProxy.h), which finds the real model on first use.
//
// Rules:
// - Models and instances are held by shared pointers; an instance keeps its
//   model alive, and the effects in an instance's records are its own.
// - Everything here runs on the main thread, except the builders that the
//   P3D reader calls on the loader thread. Drawing happens inside the
//   renderer's 3D block.
// - A model message without a skeleton gives no model; a record naming a
//   mesh that is not registered is dropped (neither is logged). An absent
//   transform reads as the identity.
#pragma once

#include <memory>

#include "core/foundation/TMat.h"
#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TString.h"
#include "core/render/TAsset.h"
#include "core/render/TEffect.h"

namespace VkProtoBuf {
class Model;
}

namespace VK50 {

class T3dAnimationInstance;
class TMesh;
class TSkeleton;

using T3dAnimationList = TQvLinkList<std::shared_ptr<T3dAnimationInstance>>;

class TModel : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TModel)

  // One drawn mesh of a model.
  struct TModelMeshData {
    std::shared_ptr<TMesh> mesh;
    // The skeleton node whose transform the mesh follows; empty for none.
    TString attachmentNode;
    // First effect of the chain; null draws with the renderer's current one.
    std::shared_ptr<TEffect> effect;
    // Carried by the readers and the writer; drawing does not consult it.
    bool flag = true;

    // By mesh name (a record without mesh first): the list's sort order.
    bool operator<(const TModelMeshData& other) const;
  };
  using TMeshDataList = TQvLinkList<TModelMeshData>;

  TModel() = default;
  explicit TModel(const TString& name) : mName(name) {}

  const char* GetTypeName() const override { return "TModel"; }
  // Own identity or an asset's, else the target's answer.
  bool IsA(TTypeIdentity identity) const override;
  VK50_KIND_OF_IS_A

  // The model this one stands for; empty in every class but the proxy.
  virtual std::shared_ptr<TModel> GetTarget() const { return nullptr; }
  virtual TMat4& GetTransform() = 0;
  virtual void Draw(TMeshDataList& meshData, T3dAnimationList& animations, const TMat4& transform) = 0;
  virtual TMat4 GetBoneTransform() { return TMat4(); }
  virtual TMeshDataList& GetMeshData() = 0;
  virtual TModelMeshData* FindMeshData(const TString& meshName) = 0;
  virtual void ToProto(VkProtoBuf::Model& message) = 0;

  const TString& GetName() const { return mName; }

 private:
  TString mName;
};

class TModelImpl : public TModel {
 public:
  VK50_TYPE_IDENTITY(TModelImpl)

  TModelImpl(const TString& name, const TMeshDataList& meshData, const TMat4& transform);

  const char* GetTypeName() const override { return "TModelImpl"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TModel::IsA(identity); }
  bool Process() override { return GetLoadState() == kLoaded; }
  TMat4& GetTransform() override;
  void Draw(TMeshDataList& meshData, T3dAnimationList& animations, const TMat4& transform) override;
  TMeshDataList& GetMeshData() override;
  TModelMeshData* FindMeshData(const TString& meshName) override;
  void ToProto(VkProtoBuf::Model& message) override;

  // The records of a message's mesh data whose meshes are registered under
  // base<mesh name>; attachment names stay empty.
  static void BuildMeshData(const TString& baseName, const VkProtoBuf::Model& message, TMeshDataList& out);
  static std::shared_ptr<TMesh> FindMeshAsset(const TString& baseName, const TString& meshName);

 protected:
  void LoadIfNeeded();

  TMeshDataList mMeshData;
  TMat4 mTransform;
};

class TSkinnedModel : public TModelImpl {
 public:
  VK50_TYPE_IDENTITY(TSkinnedModel)

  // Copies the records and the skeleton (null for none); made loaded.
  TSkinnedModel(const TString& name, const TMeshDataList& meshData, const TSkeleton* skeleton,
                const TMat4& transform);

  // The model of a message, registered under base<name>; empty without a
  // skeleton or when the skeleton is refused.
  static std::shared_ptr<TModel> CreateFromProto(const TString& baseName, const VkProtoBuf::Model& message);

  const char* GetTypeName() const override { return "TSkinnedModel"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TModelImpl::IsA(identity); }
  void Draw(TMeshDataList& meshData, T3dAnimationList& animations, const TMat4& transform) override;
  void ToProto(VkProtoBuf::Model& message) override;

  const std::shared_ptr<TSkeleton>& GetSkeleton() const { return mSkeleton; }

 private:
  std::shared_ptr<TSkeleton> mSkeleton;
};

class TModelInstance : public std::enable_shared_from_this<TModelInstance> {
 public:
  virtual ~TModelInstance() = default;

  // The model's name; empty without a model.
  virtual TString GetName() = 0;
  virtual T3dAnimationList& GetAnimations() = 0;
  virtual TMat4& GetTransform() = 0;
  virtual TMat4 GetBoneTransform(const TString& bone) = 0;
  virtual void Draw() = 0;
  // Appends the record unless one for a mesh of the same name is there.
  virtual bool AddMeshData(const TModel::TModelMeshData& record) = 0;
  // Removes the first record whose mesh has the name.
  virtual bool RemoveMeshData(const TString& meshName) = 0;
  virtual TModel::TMeshDataList& GetMeshData() = 0;
  virtual TModel::TModelMeshData* FindMeshData(const TString& meshName) = 0;
};

class TModelInstanceImpl : public TModelInstance {
 public:
  // Copies the model's records (a proxy resolves here, which may wait for
  // its container), clones their effect chains and copies its transform.
  explicit TModelInstanceImpl(std::shared_ptr<TModel> model);

  TString GetName() override;
  T3dAnimationList& GetAnimations() override { return mAnimations; }
  TMat4& GetTransform() override { return mTransform; }
  TMat4 GetBoneTransform(const TString& bone) override;
  void Draw() override;
  bool AddMeshData(const TModel::TModelMeshData& record) override;
  bool RemoveMeshData(const TString& meshName) override;
  TModel::TMeshDataList& GetMeshData() override { return mMeshData; }
  TModel::TModelMeshData* FindMeshData(const TString& meshName) override;

  const std::shared_ptr<TModel>& GetModel() const { return mModel; }

 private:
  T3dAnimationList mAnimations;
  TMat4 mTransform;
  std::shared_ptr<TModel> mModel;
  TModel::TMeshDataList mMeshData;
};

// A new instance of the model (which may be empty: the instance then draws
// nothing).
std::shared_ptr<TModelInstance> CreateModelInstance(const std::shared_ptr<TModel>& model);
// An instance of the model a container entry name ("file.p3d<model>") names.
std::shared_ptr<TModelInstance> CreateModelInstanceByName(const TString& entryName);
// The first record of the list whose mesh has the name, or null.
TModel::TModelMeshData* FindMeshDataIn(TModel::TMeshDataList& list, const TString& meshName);

}  // namespace VK50
