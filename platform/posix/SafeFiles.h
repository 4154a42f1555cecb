// Opening files in folders that other people or programs can put things in:
// the player's data folder, the temp folder, the game's own folder.
//
// - A FIFO or a device at a file's name blocks a plain open() (until a
//   writer or reader comes) or answers data without end; only regular files
//   are opened, and the open itself never waits.
// - A name that a writer creates afresh (a temporary file, later renamed) is
//   never opened through a link planted at it: the link's target would be
//   written instead.
// - A whole file is written by FileReplacement: a new file beside the name,
//   renamed over it. A symbolic link or a file with other hard links at the
//   name is replaced, never written through.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform_posix {

// open(path, flags | O_CLOEXEC, mode) for a regular file only. The open is
// made with O_NONBLOCK, so a FIFO at the name cannot hold it; anything but
// a regular file is then closed again and answers -1 with errno EISDIR for a
// folder, ENXIO for anything else. The descriptor answered blocks as usual.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0644);

enum class ReadResult { kRead, kMissing, kTooLarge, kFailed };

// The whole of a regular file (opened as OpenRegularFile does) of at most
// maxBytes, read to its end. kMissing: nothing at the name, or a folder on
// the way is not one. kTooLarge: more than maxBytes, by its size or by what
// it held when read (it may grow meanwhile). kFailed: anything else; errno
// then tells why (EISDIR or ENXIO: not a regular file). bytes is empty
// unless kRead.
ReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// A new file for writing at a name only this process uses (its own
// temporary): whatever is left at the name (an earlier process's file with
// the same id, or a link) is removed, then the file is made with
// O_CREAT | O_EXCL | O_NOFOLLOW, which neither follows nor reuses anything
// that appeared at the name meanwhile. -1 with errno on failure.
int CreateNewFile(const std::string& path, mode_t mode = 0600);

// The n-th name a damaged object at the path is kept under: "<path>.bad",
// then "<path>.bad2", "<path>.bad3" ...
std::string AsideName(const std::string& path, int n);

// Renames whatever is at the name (a file, a link itself, a folder, a FIFO)
// to the first free name of "<path>.bad", "<path>.bad2" .. "<path>.bad<max>",
// kept for whoever wants to look. The new name, or empty with errno (ENOENT:
// nothing at the name; EEXIST: every name taken).
std::string MoveAside(const std::string& path, int maxNames);

// Renames whatever is at from (a file, a link itself, a folder, a FIFO) to
// to, in place of whatever is there: a folder at to goes first with all it
// holds, its links removed, never followed. For rotating copies kept aside.
bool MoveOver(const std::string& from, const std::string& to);

// Gives the file at existing the second name name in one step: a hard link
// beside name ("<name>.tmp.<pid>"), renamed over it, so that name always
// holds a whole file. False with errno when the file system keeps no hard
// links or a step failed; name then keeps what it had.
bool LinkOver(const std::string& existing, const std::string& name);

// Syncs the folder holding the path, so that a rename in it lasts.
bool SyncFolderOf(const std::string& path);

// What stood at the name that a FileReplacement put its file in place of.
enum class ReplacedName { kNothing, kFile, kSymbolicLink, kHardLinkedFile };

// One whole file written under a name: the bytes go to a new file beside it
// ("<path>.tmp.<pid>.<n>", made afresh as CreateNewFile does), which is
// synced and renamed over the name in one step. So a reader or a crash sees
// the old file or the new one, never a part; a failed write leaves the old
// file as it was; and nothing at the name is written through: a symbolic
// link or a file with other hard links is replaced by the new file, the file
// it led to or shared its content with left as it was.
//
// A folder, FIFO, device or socket at the name is refused at once (errno
// EISDIR or ENXIO), as is an existing file that may not be written (EACCES).
// A regular file's permission bits pass to the new file. New files that a
// process which has ended left beside the name (killed before its rename)
// are removed.
class FileReplacement {
 public:
  // path: a native path; mode: the permissions of a file new at the name.
  // Without sweepStale, the new files that ended processes left are not
  // looked for: for a caller that has just cleared them itself.
  explicit FileReplacement(const std::string& path, mode_t mode = 0644, bool sweepStale = true);
  // Removes the new file unless it was put in place.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool Opened() const { return mFd >= 0; }
  // The new file, open for writing; it stays open once in place.
  int Descriptor() const { return mFd; }
  // The errno of the first failure; 0 while there is none.
  int Error() const { return mError; }
  const std::string& Path() const { return mPath; }
  // The new file's own name until it is put in place (empty when none was
  // made), for a caller that reads the new file back first.
  const std::string& TemporaryPath() const { return mTemporary; }

  // All the bytes, or false with Error() set (PutInPlace then refuses).
  bool Write(const void* bytes, std::size_t count);
  // Syncs the new file, renames it over the name and syncs the folder. False,
  // with Error() set and the new file removed, when a step or an earlier
  // write failed. Without replace, the name must be free (a file that
  // appeared there meanwhile is kept: EEXIST).
  bool PutInPlace(bool replace = true);
  // What the name held just before PutInPlace replaced it.
  ReplacedName Replaced() const { return mReplaced; }
  // Removes the new file before it is in place: the name keeps what it had.
  void Discard();
  // The descriptor, from now on the caller's to close.
  int ReleaseDescriptor();

 private:
  void Fail(int error);

  std::string mPath;
  std::string mTemporary;
  int mFd = -1;
  int mError = 0;
  bool mInPlace = false;
  ReplacedName mReplaced = ReplacedName::kNothing;
};

}  // namespace platform_posix
