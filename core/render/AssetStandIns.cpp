/*
 * Gives TAssetManager and TLoader a minimal form. The manager keeps a registry of weak pointers
 * keyed by lower-case name under mLock, and a queued load runs the asset's Process at once on the
 * calling thread. The manager and the loader are reached through file-level pointers, set by
 * SetAssetManager and by TLoader's constructor.
 */
#include "core/render/TAsset.h"
#include "core/render/TAssetManager.h"
#include "core/render/TLoader.h"

#include <vector>

namespace VK50 {

namespace {
TAssetManager* sManager = nullptr;
TLoader* sLoader = nullptr;

TString Lower(const TString& name) {
  TString key = name;
  key.ToLower();
  return key;
}
}  // namespace

// The state is reset first so that QueueLoad accepts the asset again. Without a manager the asset
// stays kNotLoaded. shared_from_this needs the asset to be owned by a shared_ptr.
void TAsset::RequestLoad(bool wait) {
  SetLoadState(kNotLoaded);
  if (TAssetManager* manager = GetAssetManager()) manager->QueueLoad(shared_from_this(), wait);
}

TAssetManager* GetAssetManager() { return sManager; }
void SetAssetManager(TAssetManager* manager) { sManager = manager; }

TAssetManager::TAssetManager() = default;

// Device resources are released before the loader is deleted.
TAssetManager::~TAssetManager() {
  ReleaseDeviceResources();
  delete mLoader;
}

void TAssetManager::ReleaseDeviceResources() {
  TMutexLock lock(mLock);
  // Also drops entries whose asset has expired, so the walk tidies the registry.
  for (auto it = mRegistry.begin(); it != mRegistry.end();) {
    if (std::shared_ptr<TAsset> asset = it->second.lock()) {
      asset->ReleaseDeviceResources();
      ++it;
    } else {
      it = mRegistry.erase(it);
    }
  }
}

void TAssetManager::RestoreDeviceResources() {
  // The registry is copied under the lock, and assets are restored after it is released, so a
  // restore runs without mLock held.
  std::map<TString, std::weak_ptr<TAsset>> copy;
  {
    TMutexLock lock(mLock);
    copy = mRegistry;
  }
  for (auto& entry : copy)
    if (std::shared_ptr<TAsset> asset = entry.second.lock()) asset->RestoreDeviceResources();
}

// wait is ignored, since the load always finishes before the return; only a kNotLoaded asset is
// processed, so a loaded or failed one is not processed again.
void TAssetManager::QueueLoad(std::shared_ptr<TAsset> asset, bool) {
  if (!asset || asset->GetLoadState() != TAsset::kNotLoaded) return;
  asset->SetLoadState(asset->Process() ? TAsset::kLoaded : TAsset::kFailed);
}

std::shared_ptr<TAsset> TAssetManager::FindAsset(const TString& name) {
  TMutexLock lock(mLock);
  // Case-insensitive; an entry whose asset has expired answers null.
  auto it = mRegistry.find(Lower(name));
  return it == mRegistry.end() ? nullptr : it->second.lock();
}

void TAssetManager::RegisterAsset(const TString& name, bool, const std::shared_ptr<TAsset>& asset) {
  TMutexLock lock(mLock);
  // Only a weak pointer is kept, replacing any entry with the same lower-case name.
  mRegistry[Lower(name)] = asset;
}

void TAssetManager::UnregisterAsset(const TString& name) {
  TMutexLock lock(mLock);
  mRegistry.erase(Lower(name));
}

void TAssetManager::StartLoader() {
  // Created once; the destructor deletes it.
  if (!mLoader) mLoader = new TLoader;
}

// The instance built last becomes the one GetInstance answers; its destructor clears the pointer.
TLoader::TLoader() { sLoader = this; }
TLoader::~TLoader() { sLoader = nullptr; }
TLoader* TLoader::GetInstance() { return sLoader; }

// With no loader this does nothing; mLoadingAllowed is the loader's own flag.
void TLoader::BeginDeviceReset() {
  if (sLoader) sLoader->mLoadingAllowed = false;
}

void TLoader::EndDeviceReset() {
  if (sLoader) sLoader->mLoadingAllowed = true;
}

}  // namespace VK50
