// TAsset, as far as textures need it while the asset manager is a stand-in:
// the base of every resource loaded by name, its load state, its device
// hooks and its type identity.
//
// Rules:
// - An asset is always owned through shared pointers; the asset manager
//   keeps weak ones only.
// - Each subclass declares its identity (VK50_TYPE_IDENTITY) and answers IsA
//   for its own identity and, through its base's IsA, for every base's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/foundation/TString.h"
#include "core/foundation/TypeIdentity.h"

namespace VK50 {

class TAsset : public std::enable_shared_from_this<TAsset> {
 public:
  VK50_TYPE_IDENTITY(TAsset)

  enum : std::int32_t {
    kNotLoaded = 0,
    kLoaded = 1,
    kFailed = 2,
  };

  TAsset() = default;
  virtual ~TAsset() = default;
  TAsset(const TAsset&) = delete;
  TAsset& operator=(const TAsset&) = delete;

  virtual const char* GetTypeName() const { return "TAsset"; }
  virtual bool IsA(TTypeIdentity identity) const { return identity == TypeIdentity(); }
  virtual bool IsKindOf(TTypeIdentity identity) const { return IsA(identity); }
  virtual void ReleaseDeviceResources() {}
  virtual void RestoreDeviceResources() {}
  virtual bool Process() { return false; }

  std::int32_t GetLoadState() const { return mLoadState.load(); }
  void SetLoadState(std::int32_t state) { mLoadState.store(state); }

  // Sets the state to 0 and hands the asset to the asset manager.
  void RequestLoad(bool wait);
  void LoadNow() { RequestLoad(true); }

 private:
  std::atomic<std::int32_t> mLoadState{kNotLoaded};
};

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
