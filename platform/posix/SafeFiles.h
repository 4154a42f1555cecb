// Opening files in folders that other people or programs can put things in:
// the player's data folder, the temp folder, the game's own folder.
//
// - A FIFO or a device at a file's name blocks a plain open() (until a
//   writer or reader comes) or answers data without end; only regular files
//   are opened, and the open itself never waits.
// - A name that a writer creates afresh (a temporary file, later renamed) is
//   never opened through a link planted at it: the link's target would be
//   written instead.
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

// Renames whatever is at the name (a file, a link itself, a folder, a FIFO)
// to the first free name of "<path>.bad", "<path>.bad2" .. "<path>.bad<max>",
// kept for whoever wants to look. The new name, or empty with errno (ENOENT:
// nothing at the name; EEXIST: every name taken).
std::string MoveAside(const std::string& path, int maxNames);

}  // namespace platform_posix
