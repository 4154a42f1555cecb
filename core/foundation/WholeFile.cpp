/*
 * Adds log lines to platform_posix::FileReplacement. The constructor opens the new file for the
 * given path and logs if it cannot; Write passes bytes through; PutInPlace or Discard ends the
 * replacement. Those calls log any failure, and PutInPlace also logs a link that the new file
 * replaced. Each line names the writer's prefix and the path, and WriteFailureReason turns errno
 * values into readable reasons.
 */
#include "core/foundation/WholeFile.h"

#include <cerrno>
#include <cstring>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "platform/posix/Paths.h"

namespace VK50 {

namespace {

// who "loader" gives "loader: "; null gives an empty prefix, so the line starts with the path.
TString Prefix(const char* who) { return who != nullptr ? TString(who) + ": " : TString(); }

std::string NativeOf(const TString& path) {
  // Copies the TString's bytes by their byte length, then converts them to native form and
  // resolves the result through the platform layer.
  return platform_posix::ResolvePath(ToNativePath(std::string(path.Data(), static_cast<std::size_t>(path.ByteLength()))));
}

}  // namespace

TString WriteFailureReason(int error) {
  // The named cases give the engine's own wording for a refused link or a name that is not a
  // regular file; any other errno uses strerror's text.
  switch (error) {
    case ELOOP:
      return "it is a symbolic link, and a file is never written through one";
    case EMLINK:
      return "it has other hard links, and a file is never written through one";
    case EISDIR:
      return "a folder stands at its name";
    case ENXIO:
      return "it is not a regular file (a FIFO, a device or a socket)";
    default:
      return TString(std::strerror(error));
  }
}

TWholeFile::TWholeFile(const TString& path, const char* who)
    : mWho(Prefix(who)), mPath(path), mFile(NativeOf(path)) {
  if (!mFile.Opened())
    Log(FormatString("ERROR: %s%s cannot be written: %s", mWho, mPath, WriteFailureReason(mFile.Error())));
}

bool TWholeFile::PutInPlace() {
  // No second log line here: the constructor has already logged the failed open.
  if (!mFile.Opened()) return false;
  if (!mFile.PutInPlace()) {
    LogNotWritten(mFile.Error());
    return false;
  }
  // A replaced link is reported as information, not as an error; the call still succeeds.
  if (mFile.Replaced() == platform_posix::ReplacedName::kSymbolicLink)
    Log(FormatString("%s%s was a symbolic link: the new file took the link's place, and the file it led to is "
                     "untouched",
                     mWho, mPath));
  if (mFile.Replaced() == platform_posix::ReplacedName::kHardLinkedFile)
    Log(FormatString("%s%s had other hard links: the new file took this name only, and the other names keep their "
                     "content",
                     mWho, mPath));
  return true;
}

void TWholeFile::Discard(int error) {
  if (!mFile.Opened()) return;
  mFile.Discard();
  // error 0 means a deliberate discard with nothing to log.
  if (error != 0) LogNotWritten(error);
}

void TWholeFile::LogNotWritten(int error) const {
  Log(FormatString("ERROR: %s%s was not written: %s; what stood at its name is kept", mWho, mPath,
                   WriteFailureReason(error)));
}

bool WriteWholeFile(const TString& path, const void* bytes, std::size_t count, const char* who) {
  TWholeFile file(path, who);
  if (!file.IsOpen()) return false;
  // A failed write is remembered: PutInPlace then refuses and logs why.
  file.Write(bytes, count);
  return file.PutInPlace();
}

}  // namespace VK50
