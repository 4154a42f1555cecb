// Real child processes for tests of what happens between processes: a body
// run in a forked child, so that a call that blocks (an open of a FIFO, a
// lock waited for without end) fails the test by name instead of hanging it;
// and a child that holds an flock until released. Every wait has a bound
// that only a hang reaches (tests/common/WaitUntil.h).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/posix/FileLock.h"
#include "tests/common/WaitUntil.h"

namespace test_child {

// Waits until fd reads something or reports its other end closed; false when
// the bound passed first.
inline bool WaitReadable(int fd) {
  pollfd wait{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(test_wait::kHangBound).count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Runs body() in a forked child, which exits with its answer (0..255) and
// runs no destructor of the parent's objects. Answers that exit status, or
// -1 when the child did not end within the bound (it is killed) or did not
// exit by itself.
template <typename Body>
int RunInChild(Body body) {
  int done[2];
  if (pipe2(done, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(done[0]);
    _exit(body());  // the write end closes with the child
  }
  close(done[1]);
  const bool ended = WaitReadable(done[0]);
  close(done[0]);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process holding an exclusive flock on a file (created when
// missing) or on a folder, or the game's lock on a folder (FolderLock, with
// the process's test settings at the fork), from construction until Release
// or destruction.
// The child lets go by itself after the hang bound, should the test never
// release it.
class LockHolder {
 public:
  enum Kind { kFile, kFolder, kFolderLock };

  LockHolder(const std::string& path, Kind kind) {
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(release, O_CLOEXEC) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    mPid = fork();
    if (mPid == 0) {
      close(ready[0]);
      close(release[1]);
      if (kind == kFolderLock) {
        // Held until the child exits; never destroyed, as a game holds it.
        const auto* lock = new platform_posix::FolderLock(path);
        if (lock->GetState() != platform_posix::FolderLock::State::kHeld) _exit(1);
      } else {
        const int fd = kind == kFolder ? open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                       : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      }
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      WaitReadable(release[0]);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    mRelease = release[1];
    char byte = 0;
    mHolding = mPid > 0 && WaitReadable(ready[0]) && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return mHolding; }

  // Ends the child, and with it the lock.
  void Release() {
    if (mRelease >= 0) close(mRelease);
    mRelease = -1;
    if (mPid > 0) waitpid(mPid, nullptr, 0);
    mPid = -1;
    mHolding = false;
  }

 private:
  pid_t mPid = -1;
  int mRelease = -1;
  bool mHolding = false;
};

}  // namespace test_child
