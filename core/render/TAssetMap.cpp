/*
 * A name-to-asset map with normalised keys: AddAsset stores a given asset or asks the
 * application's asset manager to load one by name without waiting, and GetTexture reads an entry
 * back as a texture, loading it through AddAsset first when mAutoLoad is on.
 */
#include "core/render/TAssetMap.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/render/TAssetManager.h"
#include "core/render/TTexture.h"

namespace VK50 {

TString TAssetMap::Normalise(const TString& name) {
  TString normal = name;
  normal.Replace("\\", "/", TString::kReplaceAll);
  normal.ToLower();
  return normal;
}

void TAssetMap::AddAsset(const TString& name, bool quiet, const std::shared_ptr<TAsset>& asset) {
  const TString key = Normalise(name);
  if (asset) {
    mAssets[key] = asset;
    return;
  }
  TAssetManager* manager = GetAssetManager();
  // Without a manager nothing loads; quiet is passed to LoadAsset as false, so a missing file is
  // logged there as well.
  if (std::shared_ptr<TAsset> loaded = manager ? manager->LoadAsset(key, false, false) : nullptr) {
    mAssets[key] = loaded;
  } else if (!quiet) {
    Log(FormatString("TAssetMap::AddAsset: Error loading %s", key));
  }
}

std::shared_ptr<TTexture> TAssetMap::GetTexture(const TString& name) {
  const TString key = Normalise(name);
  // operator[] inserts an empty entry for a new key, so the lookup itself adds the key even when
  // nothing is found.
  std::shared_ptr<TAsset>& entry = mAssets[key];
  if (entry) return TTexture::FromAsset(entry);
  if (mAutoLoad) {
    AddAsset(key, false, nullptr);
    if (std::shared_ptr<TAsset> found = mAssets[key]) return TTexture::FromAsset(found);
    return nullptr;
  }
  Log(FormatString("Texture asset not found: %s (auto load set to %s)", key, TString(mAutoLoad ? "true" : "false")));
  return nullptr;
}

}  // namespace VK50
