#include "core/render/TAssetManager.h"

#include <string>
#include <unordered_set>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/render/AssetKinds.h"
#include "core/render/TLoader.h"

namespace VK50 {

namespace {

// The extensions tried when a name's file does not exist, in this order.
const char* const kAssetExtensions[] = {".xml", ".anm", ".jpg", ".jp2", ".png", ".spx",
                                        ".ogg", ".mesh", ".lua", ".p3d", ".dae", ".pvr"};

TAssetManager* sApplicationManager = nullptr;

// Shared by every manager and never destroyed: assets may register from the
// loader thread while a manager goes away.
TMutex& RegistryLock() {
  static TMutex* lock = new TMutex;
  return *lock;
}

TString Lowered(const TString& name) {
  TString lowered = name;
  lowered.ToLower();
  return lowered;
}

bool EndsWith(const TString& text, const char* suffix) {
  const int length = static_cast<int>(std::char_traits<char>::length(suffix));
  const int start = text.ByteLength() - length;
  return start >= 0 && std::char_traits<char>::compare(text.Data() + start, suffix, length) == 0;
}

// The text before the first occurrence of the character, which goes into
// rest together with everything after it; the whole text when it is absent.
TString SplitAt(const TString& text, uint32_t character, TString& rest) {
  const int at = text.FindChar(character);
  if (at < 0) {
    rest = TString();
    return text;
  }
  rest = text.Substring(at);
  return text.Substring(0, at);
}

}  // namespace

TAssetManager* GetAssetManager() { return sApplicationManager; }

void SetAssetManager(TAssetManager* manager) { sApplicationManager = manager; }

TAssetManager::TAssetManager() { RegistryLock(); }

TAssetManager::~TAssetManager() {
  ReleaseDeviceResources();
  delete mLoader;
  mLoader = nullptr;
  TMutexLock lock(RegistryLock());
  mRegistry.clear();
}

std::vector<std::shared_ptr<TAsset>> TAssetManager::LiveAssetsLocked() {
  // An asset registered under several names is visited once.
  std::vector<std::shared_ptr<TAsset>> live;
  std::unordered_set<const TAsset*> seen;
  for (const auto& [name, weak] : mRegistry) {
    std::shared_ptr<TAsset> asset = weak.lock();
    if (asset && seen.insert(asset.get()).second) live.push_back(std::move(asset));
  }
  return live;
}

void TAssetManager::ReleaseDeviceResources() {
  std::vector<std::shared_ptr<TAsset>> live;
  {
    TMutexLock lock(RegistryLock());
    std::erase_if(mRegistry, [](const auto& entry) { return entry.second.expired(); });
    live = LiveAssetsLocked();
    for (const std::shared_ptr<TAsset>& asset : live) asset->ReleaseDeviceResources();
  }
  // Holds are let go outside the lock: an asset's last owner may be this
  // pass, and its destructor may unregister itself.
}

void TAssetManager::RestoreDeviceResources() {
  std::vector<std::shared_ptr<TAsset>> live;
  {
    TMutexLock lock(RegistryLock());
    live = LiveAssetsLocked();
  }
  // Outside the lock: restoring may queue loads and register new assets.
  for (const std::shared_ptr<TAsset>& asset : live) asset->RestoreDeviceResources();
}

void TAssetManager::QueueLoad(std::shared_ptr<TAsset> asset, bool wait) {
  if (!mLoader) StartLoader();
  mLoader->QueueAsset(asset, wait);
}

void TAssetManager::UnloadAsset(std::shared_ptr<TAsset>) {}

void TAssetManager::StartLoader() {
  if (!mLoader) mLoader = new TLoader;
}

std::shared_ptr<TAsset> TAssetManager::FindAsset(const TString& name) {
  const TString key = Lowered(name);
  TMutexLock lock(RegistryLock());
  const auto entry = mRegistry.find(key);
  return entry == mRegistry.end() ? nullptr : entry->second.lock();
}

void TAssetManager::RegisterAsset(const TString& name, bool alsoShortNames, const std::shared_ptr<TAsset>& asset) {
  const TString key = Lowered(name);
  TMutexLock lock(RegistryLock());
  mRegistry[key] = asset;
  if (!alsoShortNames) return;
  const TString withoutOptions = TAsset::StripOptions(key);
  mRegistry[withoutOptions] = asset;
  // Frame and entry names ("walk.png[3]") keep their extension.
  if (EndsWith(withoutOptions, "]")) return;
  const int dot = withoutOptions.FindChar('.', TString::kBackward);
  mRegistry[dot < 0 ? withoutOptions : withoutOptions.Substring(0, dot)] = asset;
}

void TAssetManager::UnregisterAsset(const TString& name) {
  const TString key = Lowered(name);
  TMutexLock lock(RegistryLock());
  mRegistry.erase(key);
}

TString TAssetManager::ResolveAssetFile(const TString& name) {
  const TString lowered = Lowered(name);
  if (FileExists(lowered)) return lowered;
  TString base = lowered;
  for (const char* extension : kAssetExtensions) {
    if (EndsWith(lowered, extension)) {
      base = TString(lowered.Data(), lowered.ByteLength() - static_cast<int>(std::char_traits<char>::length(extension)));
      break;
    }
  }
  for (const char* extension : kAssetExtensions) {
    const TString candidate = base + extension;
    if (FileExists(candidate)) return candidate;
  }
  return TString();
}

std::shared_ptr<TAsset> TAssetManager::LoadAsset(const TString& name, bool loadNow, bool quiet) {
  const TString asked = Lowered(name);
  if (std::shared_ptr<TAsset> found = FindAsset(asked)) {
    if (loadNow && found->GetLoadState() == TAsset::kNotLoaded) found->LoadNow();
    return found;
  }

  TString options;
  TString selector;
  TString file = SplitAt(asked, '?', options);
  file = SplitAt(file, '<', selector);
  file = ResolveAssetFile(file);
  if (!file.HasText()) {
    if (!quiet) {
      Log(FormatString("TAssetManager::LoadAsset: Failed to find assetName %s with any standard extension "
                       "(jpg/jp2/png/anm/xml/ogg/mod/p3d/dae)",
                       asked));
    }
    return nullptr;
  }

  const int dot = file.FindChar('.', TString::kBackward);
  const TString extension = dot < 0 ? TString() : file.Substring(dot + 1);
  const TAssetKind kind = GetAssetKind(extension);
  if (!kind.maker) return nullptr;
  std::shared_ptr<TAsset> asset = kind.maker(file + options);
  if (!asset) return nullptr;

  if (loadNow && asset->GetLoadState() == TAsset::kNotLoaded) asset->LoadNow();
  RegisterAsset(asked, true, asset);
  if (!selector.HasText()) return asset;
  // Only containers have entries; a selector on any other kind names none.
  return kind.findEntry ? kind.findEntry(asset, selector) : nullptr;
}

}  // namespace VK50
