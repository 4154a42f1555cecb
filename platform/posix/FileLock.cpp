#include "platform/posix/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/posix/SafeFiles.h"
#include "platform/posix/test_api.h"

namespace platform_posix {
namespace {

constexpr DWORD kDefaultLockWaitMs = 5000;
// Between two tries while another process holds the lock.
constexpr long kRetryNs = 10 * 1000 * 1000;
// Objects planted at a folder's lock file name anew while it is being made
// are moved aside this many times before the lock counts as unavailable.
constexpr int kLockFileTries = 3;
// The names ".bad" .. ".bad9" beside the lock file: the objects moved aside
// are kept for whoever looks, but not without end.
constexpr int kMaxLockFileAsides = 9;

std::atomic<DWORD> gLockWaitMs{kDefaultLockWaitMs};

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// flock without waiting; EINTR is retried.
int TryLock(int fd) {
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Set by tests: flock on folders, or also record locks, answer as on a file
// system without them.
std::atomic<bool> gFolderFlockMissing{false};
std::atomic<bool> gRecordLocksMissing{false};

// An exclusive lock, without waiting, of the open file description: unlike
// flock it works on network file systems, and unlike a process's fcntl lock
// it is not dropped when another descriptor of the same file is closed.
int TryRecordLock(int fd) {
  if (gRecordLocksMissing.load()) {
    errno = ENOLCK;
    return -1;
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  int result;
  do {
    result = fcntl(fd, F_OFD_SETLK, &whole);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

DWORD LockWaitLimitMs() { return gLockWaitMs.load(); }

FileLock::FileLock(const std::string& path, bool wait) {
  const int fd = OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // The real clock, not timeGetTime: a test's fake clock stands still.
  const std::int64_t deadline = MonotonicNs() + (wait ? static_cast<std::int64_t>(LockWaitLimitMs()) * 1000000 : 0);
  for (;;) {
    if (TryLock(fd) == 0) {
      mFd = fd;
      return;
    }
    if (errno != EWOULDBLOCK) break;
    const std::int64_t left = deadline - MonotonicNs();
    if (left <= 0) {
      mTimedOut = true;
      break;
    }
    const timespec pause{0, left < kRetryNs ? static_cast<long>(left) : kRetryNs};
    nanosleep(&pause, nullptr);
  }
  close(fd);
}

FileLock::~FileLock() {
  if (mFd >= 0) close(mFd);
}

FolderLock::FolderLock(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int locked = -1;
  if (gFolderFlockMissing.load())
    errno = ENOLCK;
  else
    locked = TryLock(fd);
  if (locked == 0) {
    mFd = fd;
    mState = State::kHeld;
    return;
  }
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) {
    mState = State::kHeldElsewhere;
    return;
  }
  // No flock on this file system (a network home): a lock file in the
  // folder, locked with record locks, which such file systems keep. Every
  // game on the same folder meets the same file system, so all of them
  // take the same kind of lock.
  mLockFile = true;
  const std::string path = folder + "/" + kFolderLockFileName;
  // Something else at the name (a link, dangling or not, a folder, a FIFO,
  // a device, a socket) would leave the folder unguarded: it is moved aside
  // and the lock file made in its place. Another game doing the same at the
  // same moment may move the file this one just made and locked, so a lock
  // holds only on the file that is still at the name.
  for (int tries = 0; tries < kLockFileTries; ++tries) {
    const int file = OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (file < 0) {
      if (errno != ELOOP && errno != EISDIR && errno != ENXIO) return;
      const std::string aside = MoveAside(path, kMaxLockFileAsides);
      if (aside.empty() && errno != ENOENT) return;
      if (!aside.empty()) mMovedAside = aside;
      continue;
    }
    if (TryRecordLock(file) != 0) {
      mState = errno == EAGAIN || errno == EACCES ? State::kHeldElsewhere : State::kUnavailable;
      close(file);
      return;
    }
    struct stat held;
    struct stat named;
    if (fstat(file, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      mFd = file;
      mState = State::kHeld;
      return;
    }
    close(file);
  }
}

FolderLock::~FolderLock() {
  if (mFd >= 0) close(mFd);
}

}  // namespace platform_posix

namespace platform_test {

void SetLockWaitLimit(DWORD ms) { platform_posix::gLockWaitMs.store(ms); }
void UseDefaultLockWaitLimit() { platform_posix::gLockWaitMs.store(platform_posix::kDefaultLockWaitMs); }
void SetFolderFlockMissing(bool missing) { platform_posix::gFolderFlockMissing.store(missing); }
void SetRecordLocksMissing(bool missing) { platform_posix::gRecordLocksMissing.store(missing); }

}  // namespace platform_test
