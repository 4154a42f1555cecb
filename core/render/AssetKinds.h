// The asset kinds that TAssetManager::LoadAsset picks by file extension:
// "jpg", "png", "jp2", "pvr" textures; "xml", "anm" animated textures;
// "ogg", "spx" sounds; "lua" script code; "p3d", "dae" container files. Any
// other extension ("mesh" ...) has no kind.
//
// Each kind's maker is installed by the code that defines the kind, so the
// manager does not depend on every asset library. Until a kind is installed
// its extension has a stand-in maker that logs one line and makes nothing,
// so a request for such a name is found and fails cleanly.
//
// Rules:
// - Makers are installed at start-up, before the loader thread runs; LoadAsset
//   reads the table from any thread without a lock.
// - A maker gets the resolved lower-case file name with the request's options
//   and answers the new asset, or empty (after logging its own failure).
#pragma once

#include <memory>

#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VK50 {

using TAssetMaker = std::shared_ptr<TAsset> (*)(const TString& name);
// The entry of a container that a selector such as "<door>" names (the
// brackets included), or empty.
using TAssetEntryFinder = std::shared_ptr<TAsset> (*)(const std::shared_ptr<TAsset>& container,
                                                      const TString& selector);

struct TAssetKind {
  TAssetMaker maker = nullptr;
  TAssetEntryFinder findEntry = nullptr;  // kinds without entries: none
};

// The kind of an extension (lower case, without "."); a kind without maker
// for an extension that has none.
TAssetKind GetAssetKind(const TString& extension);
// Installs the kind of one of the extensions above; false, changing nothing,
// for any other extension. A null maker puts the stand-in back.
bool SetAssetKind(const char* extension, TAssetMaker maker, TAssetEntryFinder findEntry = nullptr);

}  // namespace VK50
