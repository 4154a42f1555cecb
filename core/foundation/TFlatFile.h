// TFlatFile: a read-only window on a slice of a package file, opened by the
// slice name "@<package>:<offset>,<size>" that package mounting enters into
// the asset-name table (Packages.h).
//
// Every TFlatFile opens its own handle on the package file, so slices of one
// package can be read by several threads at once. Writing writes nothing.
#pragma once

#include <cstdint>

#include "core/foundation/TFile.h"
#include "core/foundation/TFileData.h"

namespace VK50 {

class TFlatFile : public TFileData {
 public:
  ~TFlatFile() override = default;
  bool Open(const TString& name, int mode) override;
  void Close() override;
  void UngetByte() override;
  void Seek(int offset, int origin) override;
  int GetLength() override { return mSliceSize; }
  int Tell() override { return mPosition; }
  unsigned Read(unsigned char* buffer, unsigned count) override;
  unsigned Write(const unsigned char*, unsigned) override { return 0; }
  bool IsEOF() override { return mAtEnd; }

 private:
  TFile mPackageFile;
  std::int32_t mMode = 0;
  std::int32_t mSliceOffset = 0;
  std::int32_t mSliceSize = 0;
  std::int32_t mPosition = 0;  // relative to the slice
  bool mAtEnd = true;
};

}  // namespace VK50
