// Stand-ins for the 3D container and model classes that asset proxies
// (TProxy.h) stand on, until the 3D model code provides them: the container
// file with its four find-by-name operations, the model with its resolve
// operation, and the entry-name helper. Each is the least a proxy needs,
// named as the real one; a stand-in container holds no entries.
//
// Rules: as assets (TAsset.h). The find operations of the real container
// load it first if needed; the stand-in's answer empty.
#pragma once

#include <memory>

#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VK50 {

class TCamera;
class TMesh;
class TSkeletalAnimation;

class TModel : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TModel)

  const char* GetTypeName() const override { return "TModel"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TAsset::IsA(identity); }
  bool IsKindOf(TTypeIdentity identity) const override { return IsA(identity); }
  // The model to draw: a plain model answers itself (empty when no shared
  // pointer owns it).
  virtual std::shared_ptr<TModel> ResolveModel();
};

// A 3D container file (P3D or COLLADA) whose entries are found by name.
class TContainerFile : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TContainerFile)

  const char* GetTypeName() const override { return "TContainerFile"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TAsset::IsA(identity); }
  bool IsKindOf(TTypeIdentity identity) const override { return IsA(identity); }

  // The entry of that name in one list, or empty.
  virtual std::shared_ptr<TCamera> FindCamera(const TString&) { return nullptr; }
  virtual std::shared_ptr<TMesh> FindMesh(const TString&) { return nullptr; }
  virtual std::shared_ptr<TModel> FindModel(const TString&) { return nullptr; }
  virtual std::shared_ptr<TSkeletalAnimation> FindAnimation(const TString&) { return nullptr; }
};

// The find operation of the container list that holds the kind (chosen by
// the type of the null tag).
inline std::shared_ptr<TCamera> FindContainerEntry(TContainerFile& c, const TString& name, const TCamera*) {
  return c.FindCamera(name);
}
inline std::shared_ptr<TMesh> FindContainerEntry(TContainerFile& c, const TString& name, const TMesh*) {
  return c.FindMesh(name);
}
inline std::shared_ptr<TModel> FindContainerEntry(TContainerFile& c, const TString& name, const TModel*) {
  return c.FindModel(name);
}
inline std::shared_ptr<TSkeletalAnimation> FindContainerEntry(TContainerFile& c, const TString& name,
                                                              const TSkeletalAnimation*) {
  return c.FindAnimation(name);
}

// The text between the last "<" and the last ">" of an asset name (to the
// end when no ">" follows the "<"); empty when the name has no "<".
TString ExtractBracketName(const TString& name);

}  // namespace VK50
