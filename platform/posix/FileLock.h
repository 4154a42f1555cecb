// An exclusive advisory lock (flock) on a lock file, held by the object for
// one whole read-modify-write of a file that other processes change as well.
// Writers in other processes wait on it instead of losing each other's
// values; closing the descriptor, or the holder's death, releases it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform_posix {

class FileLock {
 public:
  // Creates the lock file when missing and waits for the lock.
  explicit FileLock(const std::string& path) : mFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    while (mFd >= 0 && flock(mFd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      close(mFd);
      mFd = -1;
    }
  }
  ~FileLock() {
    if (mFd >= 0) close(mFd);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return mFd >= 0; }

 private:
  int mFd;
};

}  // namespace platform_posix
