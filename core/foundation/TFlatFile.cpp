#include "core/foundation/TFlatFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/foundation/Packages.h"

namespace VK50 {

namespace {

// A non-negative decimal number up to INT32_MAX ending at the stop character.
bool ParseField(const char* text, char stop, std::int32_t* value, const char** next) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  if (errno != 0 || parsed > INT32_MAX || *end != stop) return false;
  *value = static_cast<std::int32_t>(parsed);
  *next = end;
  return true;
}

}  // namespace

bool TFlatFile::Open(const TString& name, int mode) {
  Close();
  const char* text = name.Data();
  std::int32_t number = 0;
  std::int32_t offset = 0;
  std::int32_t size = 0;
  if (*text != '@' || !ParseField(text + 1, ':', &number, &text) || !ParseField(text + 1, ',', &offset, &text) ||
      !ParseField(text + 1, '\0', &size, &text))
    return false;
  TString packagePath;
  if (!GetPackagePath(number, &packagePath)) return false;
  // The package is opened by its resolved path, never by name: a package
  // entry named like its own package must not lead back here.
  if (packagePath.Data()[0] == '@' || !mPackageFile.OpenResolved(packagePath, 0)) return false;
  mSliceOffset = offset;
  mSliceSize = size;
  mMode = mode;
  mAtEnd = false;
  mPackageFile.Seek(mSliceOffset, 1);
  mPosition = 0;
  return true;
}

void TFlatFile::Close() {
  mSliceSize = 0;
  mPosition = 0;
  mPackageFile.Close();
  mAtEnd = true;
}

void TFlatFile::UngetByte() {
  if (mPosition == 0) return;
  --mPosition;
  // A seek rather than the package file's own push-back, which after a seek
  // would give back a byte from elsewhere.
  mPackageFile.Seek(mSliceOffset + mPosition, 1);
  mAtEnd = false;
}

void TFlatFile::Seek(int offset, int origin) {
  bool clearsAtEnd = false;
  mPosition = BoundedSeekPosition(mPosition, mSliceSize, offset, origin, &clearsAtEnd);
  if (clearsAtEnd) mAtEnd = false;
  mPackageFile.Seek(mSliceOffset + mPosition, 1);
}

unsigned TFlatFile::Read(unsigned char* buffer, unsigned count) {
  if (!mPackageFile.IsOpen()) return 0;
  const std::uint32_t left = static_cast<std::uint32_t>(mSliceSize - mPosition);
  if (count > left) {
    mAtEnd = true;
    count = left;
  }
  // The position follows the bytes that really came, so a package cut short
  // on disk gives a short read rather than bytes that were never filled.
  const unsigned got = count > 0 ? mPackageFile.Read(buffer, count) : 0;
  mPosition += static_cast<std::int32_t>(got);
  return got;
}

}  // namespace VK50
