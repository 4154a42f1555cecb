#include "platform/posix/SafeFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace platform_posix {

namespace {

// OpenRegularFile, also answering what fstat found.
int OpenRegular(const std::string& path, int flags, mode_t mode, struct stat& info) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    close(fd);
    errno = error;
    return -1;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  struct stat info;
  return OpenRegular(path, flags, mode, info);
}

ReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  struct stat info;
  const int fd = OpenRegular(path, O_RDONLY, 0, info);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kFailed;
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    close(fd);
    return ReadResult::kTooLarge;
  }
  // Reads up to one byte past the cap, so that a file that grew since fstat
  // is seen to be too large.
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t done = 0;
  ReadResult result = ReadResult::kRead;
  int error = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (done > maxBytes) {
        result = ReadResult::kTooLarge;
        break;
      }
      bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
    }
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      result = ReadResult::kFailed;
    }
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  if (result != ReadResult::kRead) {
    bytes.clear();
    if (error != 0) errno = error;
    return result;
  }
  bytes.resize(done);
  return result;
}

int CreateNewFile(const std::string& path, mode_t mode) {
  // unlink() removes a link itself, never its target.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string MoveAside(const std::string& path, int maxNames) {
  for (int n = 1; n <= maxNames; ++n) {
    const std::string aside = path + (n == 1 ? std::string(".bad") : ".bad" + std::to_string(n));
    struct stat info;
    if (lstat(aside.c_str(), &info) == 0) continue;
    if (rename(path.c_str(), aside.c_str()) != 0) return std::string();
    return aside;
  }
  errno = EEXIST;
  return std::string();
}

}  // namespace platform_posix
