/*
 * Builds and takes apart the names under which a model container's entries are registered with the
 * asset manager: the base name followed by the entry name in angle brackets.
 */
#include "core/model3d/ContainerNames.h"

#include <string>

#include "core/render/TAssetManager.h"

namespace VK50 {

namespace {

bool DropSuffix(std::string& text, const char* suffix) {
  const std::string tail(suffix);
  if (text.size() < tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0) return false;
  text.resize(text.size() - tail.size());
  return true;
}

}  // namespace

TString EntryRegistryName(const TString& baseName, const TString& name) {
  TString full = baseName;
  full.Append("<", 1);
  full.Append(name);
  full.Append(">", 1);
  return full;
}

void RegisterContainerEntry(const TString& baseName, const TString& name, const std::shared_ptr<TAsset>& entry) {
  // Without an asset manager registration is skipped, and FindContainerEntryAsset answers null.
  if (TAssetManager* manager = GetAssetManager()) manager->RegisterAsset(EntryRegistryName(baseName, name), false, entry);
}

std::shared_ptr<TAsset> FindContainerEntryAsset(const TString& baseName, const TString& name) {
  TAssetManager* manager = GetAssetManager();
  return manager ? manager->FindAsset(EntryRegistryName(baseName, name)) : nullptr;
}

TString ExtractBracketName(const TString& name) {
  const std::string text(name.Data(), name.ByteLength());
  // The last '<' is used, so "a<b<c>" gives "c". With no later '>' the rest is taken, so "a<b"
  // gives "b". A name with no '<' gives an empty string.
  const std::size_t open = text.rfind('<');
  if (open == std::string::npos) return TString();
  const std::size_t close = text.rfind('>');
  const std::size_t end = close != std::string::npos && close > open ? close : text.size();
  return TString(text.data() + open + 1, static_cast<int>(end - open - 1));
}

TString ContainerBaseName(const TString& fileName) {
  std::string text(fileName.Data(), fileName.ByteLength());
  // The name is cut at the first '?' and then at the first '<', then one ".dae" and one ".p3d"
  // suffix are dropped in that order: "car.p3d?x<y>" gives "car", and "x.p3d.dae" gives "x".
  text = text.substr(0, text.find('?'));
  text = text.substr(0, text.find('<'));
  DropSuffix(text, ".dae");
  DropSuffix(text, ".p3d");
  return TString(text.data(), static_cast<int>(text.size()));
}

}  // namespace VK50
