#include "core/render/ImageFiles.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

namespace VK50 {

bool CheckImageSize(const char* reader, const TString& name, std::int64_t width, std::int64_t height,
                    int maxSide) {
  if (maxSide > kMaxImageSide) maxSide = kMaxImageSide;
  if (width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
      width * height <= kMaxImagePixels) {
    return true;
  }
  Log(FormatString("%s: %s: image size %d x %d refused", reader, name, width, height));
  return false;
}

void RemoveImageFile(const TString& name) {
  const TString path = ResolvePath(name, false);
  // Memory files and package slices are never written; only a regular file
  // on disk is removed (never a device such as /dev/full).
  if (!path.HasText() || path.Data()[0] == '@' || path.Data()[0] == '&') return;
  struct stat info;
  if (stat(path.Data(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (std::remove(path.Data()) != 0) Log(FormatString("could not remove the partial image file %s", name));
}

}  // namespace VK50
