// COLLADA container files: a TContainerFileImpl read from a COLLADA 1.4
// document by the reader in core/model3d/collada. The load fills the
// container's lists with what it built (meshes, skin meshes, models,
// skeletal animations) and registers them; the container ends in state 2
// when any step failed, keeping whatever was built.
#pragma once

#include <cstddef>

#include "core/model3d/TContainerFile.h"

class TiXmlElement;

namespace VK50 {

struct TDaeReadContext;

// Documents up to this size are read; 3D scenes run larger than the other
// XML files.
inline constexpr std::size_t kMaxDaeDocumentBytes = 128 * 1024 * 1024;

class TDaeFile : public TContainerFileImpl {
 public:
  VK50_TYPE_IDENTITY(TDaeFile)

  explicit TDaeFile(const TString& fileName) : mFileName(fileName) {}

  const char* GetTypeName() const override { return "TDaeFile"; }
  bool IsA(TTypeIdentity identity) const override {
    return identity == TypeIdentity() || TContainerFileImpl::IsA(identity);
  }
  TString GetFileName() const override { return mFileName; }
  bool Process() override { return Load(); }
  // Reads the file; true when every step succeeded.
  bool Load();
  // Reads a document held in memory (what Load does after reading the
  // file); false, state untouched, when it has no COLLADA root.
  bool LoadFromBytes(const char* data, std::size_t size);

  // Runs the sub-readers over the document; an empty texture folder means
  // the "textures" folder beside the file.
  static void ReadDocument(TDaeReadContext& context, const TString& baseName, const TiXmlElement* root,
                           const TString& textureFolder);

 private:
  TString mFileName;
};

}  // namespace VK50
