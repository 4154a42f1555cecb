// TAssetManager: the process-wide registry of live assets by name, and the
// one entry point that turns a name into an asset. LoadAsset finds a
// registered asset, or finds the file behind the name (trying the standard
// extensions), lets the asset kind of its extension make the asset
// (AssetKinds.h), registers it and optionally loads it at once. The manager
// also owns the loader (TLoader.h) and runs the passes over every live asset
// around a display-device reset.
//
// Rules:
// - Registry keys are lower-cased names; the registry holds weak pointers
//   only, so it never keeps an asset alive. An entry whose asset died stays
//   until a release pass or until its name is registered again.
// - Every registry operation takes the process-wide registry lock (recursive,
//   never destroyed). LoadAsset is not atomic as a whole: two threads asking
//   for the same new name may both make an asset, and the later registration
//   wins. Makers and device hooks run outside the lock and may call back in.
// - Used from the main thread and from the loader thread (assets that load
//   other assets while being processed).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TMutex.h"
#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VK50 {

class TLoader;

class TAssetManagerBase {
 public:
  virtual void RestoreDeviceResources() = 0;
  virtual void ReleaseDeviceResources() = 0;
  virtual void QueueLoad(std::shared_ptr<TAsset> asset, bool wait) = 0;
  virtual void UnloadAsset(std::shared_ptr<TAsset> asset) = 0;
  virtual ~TAssetManagerBase() = default;
};

class TAssetManager : public TAssetManagerBase {
 public:
  // Empty registry, no loader; makes the registry lock on first use.
  TAssetManager();
  // Release pass, then deletes the loader (which stops and joins its thread),
  // then empties the registry.
  ~TAssetManager() override;
  TAssetManager(const TAssetManager&) = delete;
  TAssetManager& operator=(const TAssetManager&) = delete;

  // After a device reset: RestoreDeviceResources once on each live asset,
  // called outside the lock on a copy of the registry.
  void RestoreDeviceResources() override;
  // Before a device reset: ReleaseDeviceResources once on each live asset,
  // under the lock; entries of dead assets are dropped.
  void ReleaseDeviceResources() override;
  // Hands the request to the loader, starting the loader when there is none.
  void QueueLoad(std::shared_ptr<TAsset> asset, bool wait) override;
  // Lets go of the reference it is given; nothing else.
  void UnloadAsset(std::shared_ptr<TAsset> asset) override;

  // The asset of a name: a registered one, else one made by the kind of the
  // resolved file's extension and registered under the name as asked, under
  // it without options and without extension. With a selector "<entry>" the
  // result is the container's entry. Empty when no file is found (logged
  // unless quiet), when the extension has no kind or the kind fails.
  std::shared_ptr<TAsset> LoadAsset(const TString& name, bool loadNow, bool quiet);
  // The live asset registered under the lower-cased name, or empty.
  std::shared_ptr<TAsset> FindAsset(const TString& name);
  // Registers under the lower-cased name, replacing any entry; with
  // alsoShortNames also under the name without options and, unless that ends
  // with "]", without its extension.
  void RegisterAsset(const TString& name, bool alsoShortNames, const std::shared_ptr<TAsset>& asset);
  void UnregisterAsset(const TString& name);
  // The lower-cased name when that file exists, else the first existing file
  // of the name's base with one of the standard extensions in their order;
  // "" when none exists.
  TString ResolveAssetFile(const TString& name);

  // Creates the loader, which starts the loader thread, when there is none.
  void StartLoader();
  TLoader* GetLoader() const { return mLoader; }

 private:
  // Live assets of the registry, each once, in key order of their first
  // entry; the caller holds the registry lock.
  std::vector<std::shared_ptr<TAsset>> LiveAssetsLocked();

  std::map<TString, std::weak_ptr<TAsset>> mRegistry;
  TLoader* mLoader = nullptr;
};

// The application's asset manager; null before the application made it.
TAssetManager* GetAssetManager();
// Start-up's record of the application's asset manager (null at shutdown).
void SetAssetManager(TAssetManager* manager);

}  // namespace VK50
