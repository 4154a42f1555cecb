// The C runtime's wide file calls and the Win32 file calls, over POSIX files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/KernelObject.h"
#include "platform/posix/Paths.h"
#include "platform/posix/SafeFiles.h"
#include "platform/posix/Text.h"

namespace platform_posix {
namespace {

class FileObject : public KernelObject {
 public:
  explicit FileObject(int fd) : mFd(fd) {}
  ~FileObject() override { close(mFd); }
  int Descriptor() const { return mFd; }

 private:
  int mFd;
};

bool IsHiddenName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (!name.empty() && name.back() == '/') name.pop_back();
  return name.size() > 1 && name[0] == '.' && name != "..";
}

// Creates one folder; its parent is found ignoring case.
int MakeOneFolder(const WCHAR* name) {
  std::string path = ResolvePath(name);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return mkdir(path.c_str(), 0755) == 0 ? 0 : errno;
}

// Opens a regular file as OpenRegularFile does. An open for writing never
// goes through a link at the name: through a symbolic link or a second hard
// link, another file of the player's would be emptied or changed instead.
// Such a link is refused with a line on the debugger output and errno ELOOP
// (symbolic) or EMLINK (hard); a truncating open truncates only once the
// file it opened has passed that check.
int OpenForWriting(const std::string& path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) == O_RDONLY) return OpenRegularFile(path, flags, mode);
  const int fd = OpenRegularFile(path, (flags & ~O_TRUNC) | O_NOFOLLOW, mode);
  if (fd < 0) {
    if (errno == ELOOP) {
      OutputDebugStringA(("ERROR: \"" + path + "\" is a symbolic link; a file is not written through one\n").c_str());
      errno = ELOOP;
    }
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  if (info.st_nlink > 1) {
    close(fd);
    OutputDebugStringA(
        ("ERROR: \"" + path + "\" has other hard links; a file is not written through one\n").c_str());
    errno = EMLINK;
    return -1;
  }
  if ((flags & O_TRUNC) != 0 && ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace
}  // namespace platform_posix

using namespace platform_posix;

FILE* _wfopen(const WCHAR* fileName, const WCHAR* mode) {
  if (fileName == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  // Keep the standard letters; "t" and ",ccs=" are Windows text-mode options.
  std::string native;
  for (const WCHAR* c = mode; *c != 0 && *c != u','; ++c)
    if (*c == u'r' || *c == u'w' || *c == u'a' || *c == u'+' || *c == u'b') native += static_cast<char>(*c);
  if (native.empty() || (native[0] != 'r' && native[0] != 'w' && native[0] != 'a')) {
    errno = EINVAL;
    return nullptr;
  }
  // "r" reads, "w" truncates or creates, "a" appends or creates; "+" adds
  // the other direction.
  const bool both = native.find('+') != std::string::npos;
  int flags = both ? O_RDWR : native[0] == 'r' ? O_RDONLY : O_WRONLY;
  if (native[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (native[0] == 'a') flags |= O_CREAT | O_APPEND;
  // Only regular files: Windows refuses a folder, and a FIFO or device at
  // the name must not block the caller or feed it without end.
  const int fd = OpenForWriting(ResolvePath(fileName), flags, 0666);
  if (fd < 0) {
    // ELOOP and EMLINK stay: they say why a link was not written through.
    if (errno == EISDIR || errno == ENXIO) errno = EACCES;
    return nullptr;
  }
  FILE* file = fdopen(fd, native.c_str());
  if (file == nullptr) close(fd);
  return file;
}

int _waccess(const WCHAR* path, int mode) {
  int flags;
  switch (mode) {
    case 0: flags = F_OK; break;
    case 2: flags = W_OK; break;
    case 4: flags = R_OK; break;
    case 6: flags = R_OK | W_OK; break;
    default: errno = EINVAL; return -1;
  }
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return access(ResolvePath(path).c_str(), flags);
}

int _wmkdir(const WCHAR* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const int error = MakeOneFolder(path);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
  if (pathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int error = MakeOneFolder(pathName);
  if (error == 0) return TRUE;
  SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : error == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                        : Win32ErrorFromErrno(error));
  return FALSE;
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD, HANDLE) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool reads = (desiredAccess & GENERIC_READ) != 0;
  const bool writes = (desiredAccess & GENERIC_WRITE) != 0;
  int flags = O_CLOEXEC | (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
  switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  if ((flags & O_TRUNC) != 0 && !writes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = ResolvePath(fileName);
  struct stat before;
  const bool existed = stat(path.c_str(), &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // folders are not opened as files
    return INVALID_HANDLE_VALUE;
  }
  // Nor are FIFOs or devices: the open must not block on one.
  const int fd = OpenForWriting(path, flags, 0644);
  if (fd < 0) {
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // As Win32 does: these dispositions report whether the file was there.
  const bool reportsExisting = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
  SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return MakeHandle(new FileObject(fd));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID) {
  const auto object = HoldHandleAs<FileObject>(file);
  if (bytesRead != nullptr) *bytesRead = 0;
  if (object == nullptr) return FALSE;
  DWORD done = 0;
  while (done < bytesToRead) {
    const ssize_t got = read(object->Descriptor(), static_cast<char*>(buffer) + done, bytesToRead - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      if (bytesRead != nullptr) *bytesRead = done;
      return FALSE;
    }
    if (got == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(got);
  }
  if (bytesRead != nullptr) *bytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPVOID) {
  const auto object = HoldHandleAs<FileObject>(file);
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (object == nullptr) return FALSE;
  DWORD done = 0;
  while (done < bytesToWrite) {
    const ssize_t put = write(object->Descriptor(), static_cast<const char*>(buffer) + done, bytesToWrite - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      SetLastError(put < 0 ? Win32ErrorFromErrno(errno) : ERROR_ACCESS_DENIED);
      if (bytesWritten != nullptr) *bytesWritten = done;
      return FALSE;
    }
    done += static_cast<DWORD>(put);
  }
  if (bytesWritten != nullptr) *bytesWritten = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  const auto object = HoldHandleAs<FileObject>(file);
  if (object == nullptr) return INVALID_SET_FILE_POINTER;
  const int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR
                     : moveMethod == FILE_END     ? SEEK_END
                                                  : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part the distance is 64-bit; without one it is a signed 32-bit value.
  const std::int64_t offset =
      distanceHigh != nullptr
          ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                      static_cast<DWORD>(distance))
          : static_cast<std::int64_t>(distance);
  const off_t current = lseek(object->Descriptor(), 0, SEEK_CUR);
  const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? current : lseek(object->Descriptor(), 0, SEEK_END);
  lseek(object->Descriptor(), current, SEEK_SET);
  std::int64_t target = 0;
  if (__builtin_add_overflow(static_cast<std::int64_t>(base), offset, &target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t result = lseek(object->Descriptor(), static_cast<off_t>(target), SEEK_SET);
  if (result < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(result) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(result);
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string path = ResolvePath(fileName);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (access(path.c_str(), W_OK) != 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (IsHiddenName(path)) attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
  if (existingFileName == nullptr || newFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string source = ResolvePath(existingFileName);
  const std::string target = ResolvePath(newFileName);
  const int in = OpenRegularFile(source, O_RDONLY);
  if (in < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  struct stat from, to;
  fstat(in, &from);
  if (stat(target.c_str(), &to) == 0) {
    if (failIfExists) {
      close(in);
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
      close(in);
      SetLastError(ERROR_SHARING_VIOLATION);  // a file cannot be copied onto itself
      return FALSE;
    }
  }

  // The copy is written whole beside the target and put in place in one
  // step, so a failed copy never leaves a truncated target behind, and a
  // link at the target is replaced, never written through.
  FileReplacement out(target);
  if (out.Opened()) fchmod(out.Descriptor(), from.st_mode & 07777);
  char chunk[65536];
  int readError = 0;
  while (out.Opened()) {
    const ssize_t got = read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      readError = errno;
      out.Discard();
      break;
    }
    if (got == 0 || !out.Write(chunk, static_cast<std::size_t>(got))) break;
  }
  close(in);
  // Without replacing, an existing target is refused even when it appeared
  // during the copy.
  if (!out.PutInPlace(!failIfExists)) {
    const int error = readError != 0 ? readError : out.Error();
    SetLastError(error == EEXIST   ? ERROR_FILE_EXISTS
                 : error == ENOENT ? ERROR_PATH_NOT_FOUND
                                   : Win32ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  auto copy = [](char* out, std::size_t capacity, const char* from, std::size_t length) {
    if (out == nullptr) return;
    length = length < capacity ? length : capacity - 1;
    std::memcpy(out, from, length);
    out[length] = 0;
  };
  if (path == nullptr) path = "";
  std::size_t start = 0;
  if (path[0] != 0 && path[1] == ':') start = 2;
  copy(drive, _MAX_DRIVE, path, start);
  const char* rest = path + start;
  const char* lastSeparator = nullptr;
  for (const char* c = rest; *c != 0; ++c)
    if (*c == '/' || *c == '\\') lastSeparator = c;
  const char* name = lastSeparator != nullptr ? lastSeparator + 1 : rest;
  copy(dir, _MAX_DIR, rest, static_cast<std::size_t>(name - rest));
  const char* dot = std::strrchr(name, '.');
  const std::size_t nameLength = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
  copy(fname, _MAX_FNAME, name, nameLength);
  copy(ext, _MAX_EXT, name + nameLength, std::strlen(name + nameLength));
}
