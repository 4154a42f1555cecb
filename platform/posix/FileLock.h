// Exclusive advisory locks (flock) between processes. Closing the
// descriptor, or the holder's death, releases them.
//
// FileLock: held by an object for one whole read-modify-write of a file that
// other processes change as well, on a lock file beside it. Writers in other
// processes wait on it instead of losing each other's values, but only for a
// bounded time (LockWaitLimitMs): a process that keeps the lock (a hung
// game, a hostile tool) makes the caller give up instead of hanging it.
//
// FolderLock: a folder locked by one process for as long as it runs (the
// game on its player data), taken without waiting. Where the file system
// has no flock (network homes), a lock file in the folder is locked with
// record locks (fcntl, per open file) instead; anything but a regular file
// at the lock file's name is moved aside first (MoveAside in SafeFiles.h),
// so that a planted link, folder or FIFO cannot turn the guard off.
#pragma once

#include <string>

#include "platform/win32_system.h"

namespace platform_posix {

// How long a FileLock waits for another holder: a few seconds in the
// product; tests may shorten it (platform/posix/test_api.h).
DWORD LockWaitLimitMs();

class FileLock {
 public:
  // Opens the lock file (created when missing; never through a link, never a
  // FIFO or device) and waits at most LockWaitLimitMs() for the lock; with
  // wait false, tries once (a lock held elsewhere then counts as TimedOut).
  explicit FileLock(const std::string& path, bool wait = true);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return mFd >= 0; }
  // Not held because another holder kept the lock for the whole wait (as
  // opposed to a lock file that could not be made or locked at all).
  bool TimedOut() const { return mTimedOut; }

 private:
  int mFd = -1;
  bool mTimedOut = false;
};

class FolderLock {
 public:
  enum class State { kHeld, kHeldElsewhere, kUnavailable };

  // Locks the folder itself (no file is made in it, so a read-only folder
  // locks as well); without flock there, the file kFolderLockFileName in
  // it (made when missing, never through a link; anything but a regular
  // file at its name is moved aside first). kUnavailable: no such folder,
  // or neither lock can be taken.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State GetState() const { return mState; }
  // The folder has no flock: the state is the lock file's.
  bool UsesLockFile() const { return mLockFile; }
  // The name something that was not a lock file at kFolderLockFileName was
  // moved to; empty when nothing was moved.
  const std::string& MovedAside() const { return mMovedAside; }

  static constexpr const char* kFolderLockFileName = "game.lock";

 private:
  int mFd = -1;
  State mState = State::kUnavailable;
  bool mLockFile = false;
  std::string mMovedAside;
};

}  // namespace platform_posix
