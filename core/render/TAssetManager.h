// TAssetManager, as far as the renderer needs it while the loader is a
// stand-in: the registry of live assets by lower-cased name (weak
// references only) and the two passes over every live asset around a
// display-device reset. Loads are processed on the requesting thread.
//
// Rules: every registry operation takes the registry lock; device hooks run
// outside it and may call back in.
#pragma once

#include <map>
#include <memory>

#include "core/foundation/TMutex.h"
#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VK50 {

class TLoader;

class TAssetManager {
 public:
  TAssetManager();
  ~TAssetManager();
  TAssetManager(const TAssetManager&) = delete;
  TAssetManager& operator=(const TAssetManager&) = delete;

  void RestoreDeviceResources();
  void ReleaseDeviceResources();
  void QueueLoad(std::shared_ptr<TAsset> asset, bool wait);

  std::shared_ptr<TAsset> FindAsset(const TString& name);
  void RegisterAsset(const TString& name, bool alsoShortNames, const std::shared_ptr<TAsset>& asset);
  void UnregisterAsset(const TString& name);
  void StartLoader();
  TLoader* GetLoader() const { return mLoader; }

 private:
  std::map<TString, std::weak_ptr<TAsset>> mRegistry;
  TMutex mLock;
  TLoader* mLoader = nullptr;
};

TAssetManager* GetAssetManager();
void SetAssetManager(TAssetManager* manager);

}  // namespace VK50
