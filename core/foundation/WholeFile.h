// The one writer of whole files: every file the game writes whole (the log's
// first open, TFile's mode 1 and with it copies, screenshots and spline
// files, the metrics' time file, the developer generators' files) goes
// through TWholeFile, over the platform's FileReplacement
// (platform/posix/SafeFiles.h): a new file beside the name, renamed over it
// once complete, as the preferences database commits its file.
//
// Rules:
// - Nothing is written through a link: a symbolic link or a file with other
//   hard links at the name is replaced by the new file, and a log line says
//   so; the file it led to, or shared its content with, is untouched.
// - A folder, FIFO, device or socket at the name is refused before anything
//   is written. Every failure is logged with its reason, so that it reaches
//   "logfile.txt".
// - A TWholeFile that is not put in place leaves the name as it was.
// - One thread at a time per object; several objects may write at once.
#pragma once

#include <cstddef>

#include "core/foundation/TString.h"
#include "platform/posix/SafeFiles.h"

namespace VK50 {

class TWholeFile {
 public:
  // path: a real path ("\" or "/"; each part found ignoring case, as the file
  // layer does). who: names the writer at the start of its log lines (null
  // for none).
  TWholeFile(const TString& path, const char* who);

  bool IsOpen() const { return mFile.Opened(); }
  // The new file, open for writing.
  int Descriptor() const { return mFile.Descriptor(); }
  bool Write(const void* bytes, std::size_t count) { return mFile.Write(bytes, count); }
  // False, with a log line, when the file is not in place (a write or a step
  // of the replacement failed); the name then keeps what it had.
  bool PutInPlace();
  // Gives the new file up; error, when not 0, is logged as the reason.
  void Discard(int error = 0);
  // Once in place: the descriptor, from now on the caller's to close.
  int ReleaseDescriptor() { return mFile.ReleaseDescriptor(); }

 private:
  void LogNotWritten(int error) const;

  TString mWho;
  TString mPath;
  platform_posix::FileReplacement mFile;
};

// The bytes as the whole file at path, through TWholeFile.
bool WriteWholeFile(const TString& path, const void* bytes, std::size_t count, const char* who);

// Why a file could not be written, from the errno of a failed open or write:
// a link refused, something else at the name, or the system's text.
TString WriteFailureReason(int error);

}  // namespace VK50
