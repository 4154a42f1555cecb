#include "platform/posix/SafeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/posix/test_api.h"

namespace platform_posix {

namespace {

// platform_test::SetHardLinksMissing.
std::atomic<bool> gHardLinksMissing{false};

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

// 0 when a whole file may take the name's place, else why not. A regular
// file there passes its permission bits to mode.
int CheckReplaceable(const std::string& path, mode_t& mode) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(info.st_mode)) return 0;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // A device stays a device: its name is never replaced by a file.
  if (!S_ISREG(info.st_mode)) return ENXIO;
  if (access(path.c_str(), W_OK) != 0) return errno;
  mode = info.st_mode & 07777;
  return 0;
}

// Removes the new files ("<path>.tmp.<pid>.<n>") that writers of the name
// left when their process ended before putting them in place (a kill).
// A running process's file is kept: it may be about to rename it.
void RemoveStaleReplacements(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 9 || dot + 1 == rest.size() ||
        rest.find_first_not_of("0123456789.") != std::string::npos || rest.find('.', dot + 1) != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::atol(rest.substr(0, dot).c_str()));
    if (pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH) unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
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

std::string AsideName(const std::string& path, int n) {
  return path + (n == 1 ? std::string(".bad") : ".bad" + std::to_string(n));
}

std::string MoveAside(const std::string& path, int maxNames) {
  for (int n = 1; n <= maxNames; ++n) {
    const std::string aside = AsideName(path, n);
    struct stat info;
    if (lstat(aside.c_str(), &info) == 0) continue;
    if (rename(path.c_str(), aside.c_str()) != 0) return std::string();
    return aside;
  }
  errno = EEXIST;
  return std::string();
}

bool MoveOver(const std::string& from, const std::string& to) {
  struct stat info;
  if (lstat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    // remove_all removes a link inside, never what it leads to.
    std::error_code error;
    std::filesystem::remove_all(to, error);
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

bool LinkOver(const std::string& existing, const std::string& name) {
  if (gHardLinksMissing.load()) {
    errno = EPERM;
    return false;
  }
  const std::string temporary = name + ".tmp." + std::to_string(getpid());
  unlink(temporary.c_str());
  // link() gives the name to the file at existing itself, never to what a
  // link there leads to.
  if (link(existing.c_str(), temporary.c_str()) != 0) return false;
  if (rename(temporary.c_str(), name.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
  }
  return true;
}

bool SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

FileReplacement::FileReplacement(const std::string& path, mode_t mode, bool sweepStale) : mPath(path) {
  const int refused = CheckReplaceable(path, mode);
  if (refused != 0) {
    Fail(refused);
    return;
  }
  if (sweepStale) RemoveStaleReplacements(path);
  // Unique within the process (several threads may write at once); the
  // process id keeps other processes' names apart.
  static std::atomic<unsigned> counter{0};
  const std::string temporary =
      path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
  mFd = CreateNewFile(temporary, mode);
  if (mFd < 0) {
    Fail(errno);
    return;
  }
  mTemporary = temporary;
  // The process's umask may have taken bits of the old file's mode.
  fchmod(mFd, mode);
}

FileReplacement::~FileReplacement() {
  Discard();
  if (mFd >= 0) close(mFd);
}

void FileReplacement::Fail(int error) {
  if (mError == 0) mError = error != 0 ? error : EIO;
}

bool FileReplacement::Write(const void* bytes, std::size_t count) {
  if (mFd < 0 || mInPlace) {
    Fail(EBADF);
    return false;
  }
  const char* at = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = write(mFd, at + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Fail(put < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool FileReplacement::PutInPlace(bool replace) {
  if (mInPlace) return true;
  if (mFd < 0) Fail(EBADF);
  if (mError == 0 && fsync(mFd) != 0) Fail(errno);
  if (mError == 0) {
    struct stat info;
    if (lstat(mPath.c_str(), &info) != 0)
      mReplaced = ReplacedName::kNothing;
    else if (S_ISLNK(info.st_mode))
      mReplaced = ReplacedName::kSymbolicLink;
    else if (S_ISREG(info.st_mode) && info.st_nlink > 1)
      mReplaced = ReplacedName::kHardLinkedFile;
    else
      mReplaced = ReplacedName::kFile;
    // rename() replaces the name itself: a link there is never followed;
    // link() refuses any name that exists.
    if (replace ? rename(mTemporary.c_str(), mPath.c_str()) != 0 : link(mTemporary.c_str(), mPath.c_str()) != 0)
      Fail(errno);
    else if (!replace)
      unlink(mTemporary.c_str());
  }
  if (mError != 0) {
    Discard();
    return false;
  }
  mInPlace = true;
  SyncFolderOf(mPath);
  return true;
}

void FileReplacement::Discard() {
  if (mInPlace || mTemporary.empty()) return;
  unlink(mTemporary.c_str());
  mTemporary.clear();
  if (mFd >= 0) close(mFd);
  mFd = -1;
}

int FileReplacement::ReleaseDescriptor() {
  const int fd = mFd;
  mFd = -1;
  return fd;
}

}  // namespace platform_posix

namespace platform_test {

void SetHardLinksMissing(bool missing) { platform_posix::gHardLinksMissing.store(missing); }

}  // namespace platform_test
