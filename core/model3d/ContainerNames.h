// The names of 3D container entries. An entry read from a file is
// registered with the asset manager under its container's base name, "<",
// its own name and ">" (models/chest<lid>), which is how models find their
// meshes; a caller names a model of a file as the file name, "<", the model
// name and ">" (models/chest.p3d<lid>).
//
// Rules: no shared state except the asset manager's registry; any thread.
#pragma once

#include <memory>
#include <string>

#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VK50 {

// A schema message's text as the engine's text (every byte kept).
inline TString TextOf(const std::string& text) { return TString(text.data(), static_cast<int>(text.size())); }
// base + "<" + name + ">".
TString EntryRegistryName(const TString& baseName, const TString& name);
// Registers the entry under its registry name (without the short names);
// nothing without an application asset manager.
void RegisterContainerEntry(const TString& baseName, const TString& name, const std::shared_ptr<TAsset>& entry);
// The registered asset of that registry name, or empty.
std::shared_ptr<TAsset> FindContainerEntryAsset(const TString& baseName, const TString& name);
// The text between the last "<" and the last ">" of an asset name (to the
// end when no ">" follows the "<"); empty when the name has no "<".
TString ExtractBracketName(const TString& name);
// A file name cut before its first "?" and its first "<", then without a
// final ".dae", then without a final ".p3d" (bytes, case-sensitive).
TString ContainerBaseName(const TString& fileName);

}  // namespace VK50
