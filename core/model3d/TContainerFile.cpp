/*
 * Turns P3D and COLLADA files into container assets and answers lookups inside them.
 * CreateContainerFile finds or makes the container for a name and registers it with the asset
 * manager. The loader then calls Process, which for a P3D file reads it in Load, parses it in
 * LoadFromBytes and fills the four lists in Build. The Get and Find operations call LoadIfNeeded
 * before touching the lists. LoadContainerEntry and the kind hooks installed by
 * RegisterContainerKinds reach entries through the same Find path.
 */
#include "core/model3d/TContainerFile.h"

#include <string>
#include <vector>

#include "core/foundation/TFile.h"
#include "core/model3d/ContainerNames.h"
#include "core/model3d/TCamera.h"
#include "core/model3d/TDaeFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TProxy.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkinMesh.h"
#include "core/render/AssetKinds.h"
#include "core/render/TAssetManager.h"
#include "core/schema/SchemaReader.h"

namespace VK50 {

namespace {

// Scans the list in order and skips empty pointers. The first entry whose name compares equal
// wins, so a later entry with a duplicate name is never returned.
template <typename T, typename NameOf>
std::shared_ptr<T> FindFirst(TQvLinkList<std::shared_ptr<T>>& list, const TString& name, NameOf nameOf) {
  TQvIterator<std::shared_ptr<T>> it(list.Begin());
  TQvIterator<std::shared_ptr<T>> end(list.End());
  for (; !it.Equals(end); it.Next()) {
    const std::shared_ptr<T>& entry = *it.Value();
    if (entry && nameOf(*entry) == name) return entry;
  }
  return nullptr;
}

// Registers each non-empty entry under base<name>. When two entries share a name, both
// registration calls run, in list order.
template <typename T>
void RegisterAll(TQvLinkList<std::shared_ptr<T>>& list, const TString& baseName) {
  TQvIterator<std::shared_ptr<T>> it(list.Begin());
  TQvIterator<std::shared_ptr<T>> end(list.End());
  for (; !it.Equals(end); it.Next()) {
    const std::shared_ptr<T>& entry = *it.Value();
    if (entry) RegisterContainerEntry(baseName, entry->GetName(), entry);
  }
}

std::shared_ptr<TAsset> MakeContainer(const TString& name) { return CreateContainerFile(name, false); }

// The selector's bracket text picks the entry, so "models/chest.p3d<lid>" looks up "lid". A
// container that is not a TContainerFileImpl answers empty.
std::shared_ptr<TAsset> FindContainerEntryBySelector(const std::shared_ptr<TAsset>& container,
                                                     const TString& selector) {
  const std::shared_ptr<TContainerFileImpl> impl = AssetCast<TContainerFileImpl>(container);
  return impl ? impl->FindByName(ExtractBracketName(selector)) : nullptr;
}

}  // namespace

// Only the not-loaded state starts a load. A loaded or failed container is left as it is, so a
// failed one is never retried here.
void TContainerFileImpl::LoadIfNeeded() {
  if (GetLoadState() == kNotLoaded) RequestLoad(true);
}

TQvLinkList<std::shared_ptr<TCamera>>& TContainerFileImpl::GetCameras() {
  LoadIfNeeded();
  return mCameras;
}

TQvLinkList<std::shared_ptr<TMesh>>& TContainerFileImpl::GetMeshes() {
  LoadIfNeeded();
  return mMeshes;
}

TQvLinkList<std::shared_ptr<TModel>>& TContainerFileImpl::GetModels() {
  LoadIfNeeded();
  return mModels;
}

TQvLinkList<std::shared_ptr<TAnimation>>& TContainerFileImpl::GetAnimations() {
  LoadIfNeeded();
  return mAnimations;
}

std::shared_ptr<TCamera> TContainerFileImpl::FindCamera(const TString& name) {
  return FindFirst(GetCameras(), name, [](const TCamera& c) -> const TString& { return c.GetName(); });
}

std::shared_ptr<TMesh> TContainerFileImpl::FindMesh(const TString& name) {
  return FindFirst(GetMeshes(), name, [](const TMesh& m) -> const TString& { return m.GetName(); });
}

std::shared_ptr<TModel> TContainerFileImpl::FindModel(const TString& name) {
  return FindFirst(GetModels(), name, [](const TModel& m) -> const TString& { return m.GetName(); });
}

std::shared_ptr<TAnimation> TContainerFileImpl::FindAnimation(const TString& name) {
  return FindFirst(GetAnimations(), name, [](const TAnimation& a) -> const TString& { return a.GetName(); });
}

std::shared_ptr<TAsset> TContainerFileImpl::FindByName(const TString& name) {
  if (auto camera = FindCamera(name)) return camera;
  if (auto mesh = FindMesh(name)) return mesh;
  if (auto model = FindModel(name)) return model;
  return FindAnimation(name);
}

TString TContainerFileImpl::GetBaseName() const { return ContainerBaseName(GetFileName()); }

// Uses the same base name the P3D builders receive, so entries from either reader end up under the
// same form of registry name.
void TContainerFileImpl::RegisterEntries() {
  const TString baseName = GetBaseName();
  RegisterAll(mCameras, baseName);
  RegisterAll(mMeshes, baseName);
  RegisterAll(mModels, baseName);
  RegisterAll(mAnimations, baseName);
}

bool TP3dFile::Load() {
  // A second call reports the earlier outcome instead of reading again, which would append every
  // entry to the lists a second time.
  if (GetLoadState() != kNotLoaded) return GetLoadState() == kLoaded;
  if (!mFileName.HasText()) return false;
  TFile file;
  // Options ("?noqueue") belong to the request, not to the file's name.
  if (!file.Open(StripOptions(mFileName), 0)) {
    SetLoadState(kFailed);
    return false;
  }
  const int length = file.GetLength();
  // The schema reader refuses anything larger; reading it all first would
  // only waste the memory.
  if (length < 0 || static_cast<std::size_t>(length) > kSchemaBufferLimit) {
    SetLoadState(kFailed);
    return false;
  }
  std::vector<char> bytes(static_cast<std::size_t>(length) + 1);
  const unsigned got = file.Read(bytes.data(), static_cast<unsigned>(length));
  file.Close();
  // A short read fails the load just as a parse error does. LoadFromBytes leaves the lists
  // untouched when parsing fails, so a P3D container that fails here holds no entries.
  if (got != static_cast<unsigned>(length) || !LoadFromBytes(bytes.data(), static_cast<std::size_t>(length))) {
    SetLoadState(kFailed);
    return false;
  }
  SetLoadState(kLoaded);
  return true;
}

bool TP3dFile::LoadFromBytes(const void* data, std::size_t size) {
  VkProtoBuf::P3dFile file;
  if (!ReadP3dFile(data, size, file)) return false;
  Build(file);
  return true;
}

// An entry its builder refuses comes back empty and is skipped. Skin meshes go into the mesh list
// beside plain meshes.
void TP3dFile::Build(const VkProtoBuf::P3dFile& file) {
  const TString baseName = GetBaseName();
  for (const auto& message : file.animations())
    if (auto animation = TSkeletalAnimation::CreateFromProto(message, baseName)) mAnimations.PushBack(animation);
  for (const auto& message : file.cameras())
    if (auto camera = TCameraImpl::CreateFromProto(message)) mCameras.PushBack(camera);
  for (const auto& message : file.meshes())
    if (auto mesh = TMeshImpl::CreateFromProto(baseName, message)) mMeshes.PushBack(mesh);
  for (const auto& message : file.skins())
    if (auto skin = TSkinMesh::CreateFromProto(baseName, message)) mMeshes.PushBack(skin);
  for (const auto& message : file.models())
    if (auto model = TSkinnedModel::CreateFromProto(baseName, message)) mModels.PushBack(model);
}

std::shared_ptr<TContainerFile> CreateContainerFile(const TString& name, bool loadNow) {
  TAssetManager* manager = GetAssetManager();
  if (!manager) return nullptr;
  // A registered container is reused. A registered asset of another kind under this name falls
  // through to building a new container for the name.
  if (std::shared_ptr<TAsset> found = manager->FindAsset(name)) {
    if (auto container = AssetCast<TContainerFile>(found)) {
      if (loadNow && container->GetLoadState() == TAsset::kNotLoaded) container->RequestLoad(true);
      return container;
    }
  }
  const std::string text(name.Data(), name.ByteLength());
  std::shared_ptr<TContainerFile> container;
  // The extension test finds ".p3d" or ".dae" anywhere in the name, not only at its end, and
  // ".p3d" is tested first: "a.dae.p3d" becomes a TP3dFile.
  if (text.rfind(".p3d") != std::string::npos) {
    container = std::make_shared<TP3dFile>(name);
  } else if (text.rfind(".dae") != std::string::npos) {
    container = std::make_shared<TDaeFile>(name);
  } else {
    // Any other name goes to the asset manager's own loader. A result that is not a container
    // yields empty, and nothing is registered.
    container = AssetCast<TContainerFile>(manager->LoadAsset(name, loadNow, false));
    if (!container) return nullptr;
  }
  manager->RegisterAsset(name, false, container);
  // A container loaded already is not loaded again: its lists would double.
  if (container->GetLoadState() == TAsset::kNotLoaded) container->RequestLoad(loadNow);
  return container;
}

std::shared_ptr<TModel> LoadContainerEntry(const TString& name) {
  const std::string text(name.Data(), name.ByteLength());
  const std::size_t open = text.rfind('<');
  const std::size_t close = text.rfind('>');
  // For example, "models/chest.p3d<lid>" has "<" at 16 and ">" at 20. That gives the file
  // "models/chest.p3d" and the entry "lid", of length 20 - 16 - 1 = 3. The name "a>b<c" is refused
  // because its last ">" comes before its last "<".
  if (open == std::string::npos || close == std::string::npos || close < open) return nullptr;
  const TString file(text.data(), static_cast<int>(open));
  const TString entry(text.data() + open + 1, static_cast<int>(close - open - 1));
  const std::shared_ptr<TContainerFile> container = CreateContainerFile(file, false);
  if (!container) return nullptr;
  // Only a loaded container answers directly. A not-loaded or failed one gets a proxy holding the
  // full name and the container, because the container was requested without waiting for its load.
  if (container->GetLoadState() == TAsset::kLoaded) return container->FindModel(entry);
  return std::make_shared<TProxyModel>(name, container);
}

void RegisterContainerKinds() {
  // Both extensions share one maker and one entry finder, so the asset manager treats .p3d and
  // .dae names alike.
  SetAssetKind("p3d", MakeContainer, FindContainerEntryBySelector);
  SetAssetKind("dae", MakeContainer, FindContainerEntryBySelector);
}

}  // namespace VK50
