// COLLADA container files: a TContainerFileImpl read from a COLLADA 1.4
// document. This build has no COLLADA reader yet: loading fails with one log
// line, and the container answers empty lists like any failed container.
#pragma once

#include "core/model3d/TContainerFile.h"

namespace VK50 {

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
  bool Load();

 private:
  TString mFileName;
};

}  // namespace VK50
