// Asset proxies: an asset that stands for one entry of a 3D container file
// ("path/file.p3d<entry>") before the container is loaded, so that a model
// can be handed out without waiting. TProxy<T> derives from the entry kind T
// itself and passes wherever a T is expected; the first Resolve finds the
// real entry in the container list of its kind and keeps it.
//
// Load state of a proxy: 0 not resolved yet, 1 resolved (the target is
// kept), 2 failed. Both end states are final: a failed proxy never asks
// again, a resolved one never looks again. A proxy is never loaded by the
// loader thread (Process refuses).
//
// Rules:
// - Resolve loads the container and waits for it when it is not loaded
//   (TAsset::LoadNow); on the loader thread that wait is not served, so the
//   container stays unloaded and the proxy fails. Use proxies on the main
//   thread.
// - A proxy holds its container and, once resolved, its target for its
//   whole life.
// - The operations of a proxy resolve first and forward to the target; an
//   unresolved proxy answers defaults (identity transform, empty mesh data)
//   and draws nothing.
#pragma once

#include <memory>
#include <utility>

#include "core/foundation/Log.h"
#include "core/foundation/TString.h"
#include "core/model3d/ContainerNames.h"
#include "core/model3d/TCamera.h"
#include "core/model3d/TContainerFile.h"
#include "core/model3d/TModel.h"

namespace VK50 {

// The find operation of the container list that holds the kind (chosen by
// the type of the null tag).
inline std::shared_ptr<TCamera> FindContainerEntry(TContainerFile& c, const TString& name, const TCamera*) {
  return c.FindCamera(name);
}
inline std::shared_ptr<TMesh> FindContainerEntry(TContainerFile& c, const TString& name, const TMesh*) {
  return c.FindMesh(name);
}
inline std::shared_ptr<TModel> FindContainerEntry(TContainerFile& c, const TString& name, const TModel*) {
  return c.FindModel(name);
}

template <typename T>
class TProxy : public T {
 public:
  // The full asset name as requested and the container that holds the entry.
  TProxy(const TString& name, std::shared_ptr<TContainerFile> container)
      : T(name), mContainer(std::move(container)) {
    this->SetLoadState(TAsset::kNotLoaded);
  }

  const std::shared_ptr<TContainerFile>& GetContainer() const { return mContainer; }

  // The entry the proxy stands for, or empty.
  std::shared_ptr<T> Resolve() {
    if (this->GetLoadState() == TAsset::kFailed) return nullptr;
    if (this->GetLoadState() == TAsset::kLoaded) return mTarget;
    // Kept alive through the wait for the container.
    const std::shared_ptr<TAsset> self = this->weak_from_this().lock();
    if (mContainer && mContainer->GetLoadState() == TAsset::kNotLoaded) mContainer->LoadNow();
    if (!mContainer || mContainer->GetLoadState() != TAsset::kLoaded) {
      this->SetLoadState(TAsset::kFailed);
      return nullptr;
    }
    mTarget = FindContainerEntry(*mContainer, ExtractBracketName(this->GetName()), static_cast<const T*>(nullptr));
    this->SetLoadState(mTarget ? TAsset::kLoaded : TAsset::kFailed);
    return mTarget;
  }

 private:
  std::shared_ptr<TContainerFile> mContainer;
  std::shared_ptr<T> mTarget;
};

class TProxyModel : public TProxy<TModel> {
 public:
  VK50_TYPE_IDENTITY(TProxyModel)

  using TProxy<TModel>::TProxy;

  VK50_ASSET_KIND("TProxyModel", TModel)
  bool Process() override {
    Log("TProxyModel::Process : TProxyModels should never try to load.");
    return false;
  }
  std::shared_ptr<TModel> GetTarget() const override { return Self().Resolve(); }
  TMat4& GetTransform() override;
  void Draw(TMeshDataList& meshData, T3dAnimationList& animations, const TMat4& transform) override;
  TMat4 GetBoneTransform() override;
  TMeshDataList& GetMeshData() override;
  TModelMeshData* FindMeshData(const TString& meshName) override;
  void ToProto(VkProtoBuf::Model& message) override;

 private:
  // Resolving keeps its result: a cache, not a change of what the proxy is.
  TProxyModel& Self() const { return const_cast<TProxyModel&>(*this); }
};

class TProxyCamera : public TProxy<TCamera> {
 public:
  VK50_TYPE_IDENTITY(TProxyCamera)

  using TProxy<TCamera>::TProxy;

  VK50_ASSET_KIND("TProxyCamera", TCamera)
  bool Process() override { return false; }
  TMat4& GetTransform() override;
  void SetTransform(const TMat4& transform) override;
  void ToProto(VkProtoBuf::Camera& message) override;
};

}  // namespace VK50
