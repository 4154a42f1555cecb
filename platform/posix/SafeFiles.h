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

#include <string>

namespace platform_posix {

// open(path, flags | O_CLOEXEC, mode) for a regular file only. The open is
// made with O_NONBLOCK, so a FIFO at the name cannot hold it; anything but
// a regular file is then closed again and answers -1 with errno EISDIR for a
// folder, ENXIO for anything else. The descriptor answered blocks as usual.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0644);

// A new file for writing at a name only this process uses (its own
// temporary): whatever is left at the name (an earlier process's file with
// the same id, or a link) is removed, then the file is made with
// O_CREAT | O_EXCL | O_NOFOLLOW, which neither follows nor reuses anything
// that appeared at the name meanwhile. -1 with errno on failure.
int CreateNewFile(const std::string& path, mode_t mode = 0600);

}  // namespace platform_posix
