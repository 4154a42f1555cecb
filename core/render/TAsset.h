// TAsset: the base of every resource loaded by name (textures, sounds, script
// code, animations, containers, models ...), and the grammar of asset names.
//
// An asset name is a file name under the assets root, optionally followed by
// a container entry selector "<entry>" and by options: "?" and a list of
// option words separated by "," (or by a further "?"), as in
// "models/house.p3d<door>?alpha". The name functions keep option lists as
// ordered sets, so every name they build carries its options sorted bytewise
// and without duplicates.
//
// Rules:
// - An asset is always owned through shared pointers (the asset manager holds
//   only weak ones), so it lives while somebody uses it. RequestLoad needs
//   the asset to be so owned.
// - Process runs on the loader thread (TLoader.h); the load state it leads to
//   is written by that thread and read by others, hence atomic.
// - Each subclass declares its identity (VK50_TYPE_IDENTITY) and answers IsA
//   for its own identity and, through its base's IsA, for every base's.
// - The name functions have no shared state: any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

#include "core/foundation/TString.h"
#include "core/foundation/TypeIdentity.h"

namespace VK50 {

// An ordered set of option words, compared bytewise and case-sensitively;
// its order is the canonical order of options in a name.
using TAssetOptionSet = std::set<TString>;

class TAsset : public std::enable_shared_from_this<TAsset> {
 public:
  VK50_TYPE_IDENTITY(TAsset)

  enum : std::int32_t {
    kNotLoaded = 0,  // also: requested and not processed yet
    kLoaded = 1,
    kFailed = 2,
  };

  TAsset() = default;
  virtual ~TAsset() = default;
  TAsset(const TAsset&) = delete;
  TAsset& operator=(const TAsset&) = delete;

  // The class name ("TAsset", "TTexture", "TScriptCode" ...).
  virtual const char* GetTypeName() const { return "TAsset"; }
  virtual bool IsA(TTypeIdentity identity) const { return identity == TypeIdentity(); }
  virtual bool IsKindOf(TTypeIdentity identity) const { return IsA(identity); }
  // Called on every live asset before the display device is reset, and after.
  virtual void ReleaseDeviceResources() {}
  virtual void RestoreDeviceResources() {}
  // Loads the asset's data on the loader thread; the base has nothing to load.
  virtual bool Process() { return false; }

  std::int32_t GetLoadState() const { return mLoadState.load(); }
  void SetLoadState(std::int32_t state) { mLoadState.store(state); }

  // Sets the state to 0 and hands the asset to the application's asset
  // manager for loading; with wait, returns when the loader has processed it
  // (TLoader::QueueAsset says when a waited request returns earlier). An asset
  // that no shared pointer owns is not queued (a log line says so).
  void RequestLoad(bool wait);
  void LoadNow() { RequestLoad(true); }

  // The name up to, not including, its first "?".
  static TString StripOptions(const TString& name);
  // Adds the options of a name to the set.
  static void ParseOptions(const TString& name, TAssetOptionSet& options);
  // "" for an empty set, else "?" and the elements in set order joined by ",".
  static TString JoinOptions(const TAssetOptionSet& options);
  // The name without options, then the union (AddOptions) or the difference
  // (RemoveOptions) of its own options and a bare list such as "slow,alpha".
  static TString AddOptions(const TString& name, const TString& options);
  static TString RemoveOptions(const TString& name, const TString& options);

 private:
  std::atomic<std::int32_t> mLoadState{kNotLoaded};
};

// The asset as the kind T, sharing ownership with its owners; empty for a
// null asset, an asset of another kind, or one no shared pointer owns.
template <typename T>
std::shared_ptr<T> AssetCast(const std::shared_ptr<TAsset>& asset) {
  if (!asset || !asset->IsA(T::TypeIdentity())) return {};
  return std::static_pointer_cast<T>(asset);
}

template <typename T>
std::shared_ptr<T> AssetCast(TAsset* asset) {
  if (!asset) return {};
  return AssetCast<T>(asset->weak_from_this().lock());
}

}  // namespace VK50
