// 3D container files: one asset per P3D or COLLADA file, holding the
// cameras, meshes (plain and skinned), models and skeletal animations the
// file defines, each under its own name. Meshes, skin meshes, models and
// animations are also registered with the asset manager under the
// container's base name and their own (ContainerNames.h), which is how a
// model finds its meshes.
//
// Files are requested through CreateContainerFile (the asset manager's
// maker for ".p3d" and ".dae" names, installed by RegisterContainerKinds)
// and through LoadContainerEntry ("models/chest.p3d<lid>").
//
// Rules:
// - A container is loaded once, by its reader (TAsset::Process) on the
//   loader thread or on behalf of a thread that waits for it. Its lists are
//   filled completely before its state becomes 1 and never change after.
// - Main-thread users reach the lists only through the Get and Find
//   operations, which wait for the load first (the wait lets go of the
//   renderer lock), so they never see a half-filled container. A failed
//   container answers empty lists and empty pointers.
// - The P3D reader builds entries in file order: animations, cameras,
//   meshes, skin meshes, then models, so a model's mesh data can name meshes
//   of the same file or of files read before. An entry its builder refuses
//   is left out (logged by the builder); the rest of the file loads.
#pragma once

#include <cstddef>
#include <memory>

#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VkProtoBuf {
class P3dFile;
}

namespace VK50 {

class TCamera;
class TMesh;
class TModel;
class TSkeletalAnimation;
class TAnimation;

class TContainerFile : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TContainerFile)

  VK50_ASSET_KIND("TContainerFile", TAsset)

  virtual TString GetFileName() const = 0;
  // The first entry of that name in one list, or empty; each loads the
  // container first when it is not loaded.
  virtual std::shared_ptr<TCamera> FindCamera(const TString& name) = 0;
  virtual std::shared_ptr<TMesh> FindMesh(const TString& name) = 0;
  virtual std::shared_ptr<TModel> FindModel(const TString& name) = 0;
  virtual std::shared_ptr<TAnimation> FindAnimation(const TString& name) = 0;
};

class TContainerFileImpl : public TContainerFile {
 public:
  VK50_TYPE_IDENTITY(TContainerFileImpl)

  const char* GetTypeName() const override { return "TContainerFileImpl"; }
  bool IsA(TTypeIdentity identity) const override {
    return identity == TypeIdentity() || TContainerFile::IsA(identity);
  }

  // The lists themselves, after waiting for the load when the state is 0.
  virtual TQvLinkList<std::shared_ptr<TCamera>>& GetCameras();
  virtual TQvLinkList<std::shared_ptr<TMesh>>& GetMeshes();
  virtual TQvLinkList<std::shared_ptr<TModel>>& GetModels();
  virtual TQvLinkList<std::shared_ptr<TAnimation>>& GetAnimations();
  std::shared_ptr<TCamera> FindCamera(const TString& name) override;
  std::shared_ptr<TMesh> FindMesh(const TString& name) override;
  std::shared_ptr<TModel> FindModel(const TString& name) override;
  std::shared_ptr<TAnimation> FindAnimation(const TString& name) override;
  // Cameras, then meshes, then models, then animations: the first hit.
  virtual std::shared_ptr<TAsset> FindByName(const TString& name);

  TString GetBaseName() const;
  // Registers every entry of the four lists under its registry name (the
  // COLLADA reader's pass; the P3D builders register their own).
  void RegisterEntries();

 protected:
  void LoadIfNeeded();

  TQvLinkList<std::shared_ptr<TCamera>> mCameras;
  TQvLinkList<std::shared_ptr<TMesh>> mMeshes;
  TQvLinkList<std::shared_ptr<TModel>> mModels;
  TQvLinkList<std::shared_ptr<TAnimation>> mAnimations;
};

class TP3dFile : public TContainerFileImpl {
 public:
  VK50_TYPE_IDENTITY(TP3dFile)

  explicit TP3dFile(const TString& fileName) : mFileName(fileName) {}

  const char* GetTypeName() const override { return "TP3dFile"; }
  bool IsA(TTypeIdentity identity) const override {
    return identity == TypeIdentity() || TContainerFileImpl::IsA(identity);
  }
  TString GetFileName() const override { return mFileName; }
  // Reads the file and builds its entries; true when loaded.
  bool Process() override { return Load(); }
  bool Load();
  // Parses the bytes of a P3D file and builds its entries into the lists;
  // false (lists untouched) when they do not parse.
  bool LoadFromBytes(const void* data, std::size_t size);

 private:
  void Build(const VkProtoBuf::P3dFile& file);

  TString mFileName;
};

// The container of a file name: a registered live one (loaded first when
// loadNow asks and it is not), else a new TP3dFile or TDaeFile by the name,
// else what the asset manager makes of the name when that is a container.
// A new container is registered under the name and queued for loading
// (waited for with loadNow). Empty when none can be had.
std::shared_ptr<TContainerFile> CreateContainerFile(const TString& name, bool loadNow);
// The model "file<model>" names: the model itself when the container is
// loaded (empty when it has none of that name), else a TProxyModel that
// resolves on first use. Empty for a name without "<" and ">" in order.
std::shared_ptr<TModel> LoadContainerEntry(const TString& name);
// Installs the ".p3d" and ".dae" makers with FindByName as entry finder in
// the asset manager's kinds. Start-up, before the loader thread runs.
void RegisterContainerKinds();

}  // namespace VK50
