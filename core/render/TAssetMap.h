// TAssetMap: a small name-to-asset collection with an optional automatic
// load, for tools that hold the textures they draw. Names are normalised
// ("\" becomes "/", then lower case), so "Art\Tree.PNG" and "art/tree.png"
// are one entry.
//
// Rules: main thread; the map holds its assets alive until it dies. The
// owner sets autoLoad (off after construction).
#pragma once

#include <map>
#include <memory>

#include "core/foundation/TString.h"

namespace VK50 {

class TAsset;
class TTexture;

class TAssetMap {
 public:
  TAssetMap() = default;
  virtual ~TAssetMap() = default;

  // Stores the asset under the name or, without one, loads it by name (not
  // waiting); a name that loads nothing is logged unless quiet.
  void AddAsset(const TString& name, bool quiet, const std::shared_ptr<TAsset>& asset);
  // The texture stored under the name; with autoLoad a missing one is
  // loaded first. Empty (and logged) when there is none.
  std::shared_ptr<TTexture> GetTexture(const TString& name);

  bool mAutoLoad = false;

 private:
  static TString Normalise(const TString& name);

  std::map<TString, std::shared_ptr<TAsset>> mAssets;
};

}  // namespace VK50
