/*
 * Two helpers for the image readers and writers: a size check that a reader runs before
 * allocating, and the step that ends a written file.
 */
#include "core/render/ImageFiles.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"

namespace VK50 {

bool CheckImageSize(const char* reader, const TString& name, std::int64_t width, std::int64_t height,
                    int maxSide) {
  // A caller can lower the limit but never raise it above kMaxImageSide.
  if (maxSide > kMaxImageSide) maxSide = kMaxImageSide;
  if (width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
      width * height <= kMaxImagePixels) {
    return true;
  }
  Log(FormatString("%s: %s: image size %d x %d refused", reader, name, width, height));
  return false;
}

bool FinishImageFile(TFile* file, bool encoded) {
  // Discarding before Close keeps a failed encode from replacing what stood at the name.
  if (!encoded) file->Discard();
  const bool placed = file->Close();
  CloseFile(file);
  return encoded && placed;
}

}  // namespace VK50
