// Shell folders, the temporary folder, the module path and the current folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/posix/Environment.h"
#include "platform/posix/Paths.h"
#include "platform/posix/Text.h"
#include "platform/posix/test_api.h"

namespace platform_posix {
namespace {

// moduleLock guards moduleOverride. When the override is set, GetModuleFileNameW reports it
// instead of the real executable.
std::mutex moduleLock;
std::optional<std::string> moduleOverride;

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink does not terminate the buffer and fills it at most full, so a result of exactly the
    // buffer size may be cut off; the buffer is then doubled and read again. A failure yields an
    // empty path.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

// Unknown values give an empty string, which the caller turns into E_INVALIDARG.
std::string FolderFor(int csidl) {
  switch (csidl) {
    case CSIDL_APPDATA: return DataHome();
    case CSIDL_COMMON_APPDATA: return DataHome() + "/common";
    case CSIDL_DESKTOPDIRECTORY: return UserFolder("DESKTOP", "Desktop");
    case CSIDL_PERSONAL: return UserFolder("DOCUMENTS", "Documents");
    default: return std::string();
  }
}

}  // namespace
}  // namespace platform_posix

using namespace platform_posix;

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
  if (path == nullptr) return E_INVALIDARG;
  path[0] = 0;
  // Only the low byte picks the folder; the higher bits are flags such as CSIDL_FLAG_CREATE.
  const std::string native = FolderFor(folder & 0xff);
  if (native.empty()) return E_INVALIDARG;
  // Creation takes precedence over verification; with CSIDL_FLAG_DONT_VERIFY the path is returned
  // whether or not it exists.
  if ((folder & CSIDL_FLAG_CREATE) != 0) {
    if (MakeFolders(native) != 0) return E_FAIL;
  } else if ((folder & CSIDL_FLAG_DONT_VERIFY) == 0) {
    struct stat info;
    if (stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return E_FAIL;
  }
  const std::u16string wide = ToUtf16(native);
  // The path and its terminator must fit the caller's MAX_PATH buffer.
  if (wide.size() >= MAX_PATH) return E_FAIL;
  CopyOutOrNeeded(wide, path, MAX_PATH);
  return S_OK;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
  const std::string native = NativePath(path);
  // Only absolute paths are accepted; a relative one yields ERROR_BAD_PATHNAME without touching
  // the disk.
  if (native.empty() || native[0] != '/') return ERROR_BAD_PATHNAME;
  const std::string resolved = ResolvePath(native);
  struct stat info;
  // An existing file at the path is reported differently from an existing folder.
  if (stat(resolved.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  const int error = MakeFolders(resolved);
  if (error == 0) return ERROR_SUCCESS;
  if (error == EACCES || error == EPERM || error == EROFS) return ERROR_ACCESS_DENIED;
  return ERROR_PATH_NOT_FOUND;
}

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  const char* variable = std::getenv("TMPDIR");
  // TMPDIR is used only when it is absolute, and a slash is always appended, so "/var/tmp" becomes
  // "/var/tmp/".
  std::string folder = (variable != nullptr && variable[0] == '/') ? variable : "/tmp";
  if (folder.back() != '/') folder += '/';
  return CopyOutOrNeeded(ToUtf16(folder), buffer, bufferLength);
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength) {
  if (longPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string copy(longPath);  // the two buffers may be the same
  return CopyOutOrNeeded(copy, shortPath, bufferLength);
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR fileName, DWORD size) {
  std::string native;
  {
    std::lock_guard<std::mutex> hold(moduleLock);
    native = moduleOverride ? *moduleOverride : ExecutablePath();
  }
  const std::u16string wide = ToUtf16(native);
  // This check runs after the lookup, so a zero size still reads the path before failing.
  if (size == 0 || fileName == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (wide.size() < size) {
    std::memcpy(fileName, wide.data(), wide.size() * sizeof(WCHAR));
    fileName[wide.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
  }
  // When the buffer is too small, the result is cut to size - 1 characters, terminated, and size
  // is returned. With size 5 and "/a/b/c", the buffer gets "/a/b" and the call returns 5.
  std::memcpy(fileName, wide.data(), (size - 1) * sizeof(WCHAR));
  fileName[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
  std::vector<char> native(4096);
  // Only ERANGE means the buffer was too small; it is doubled until getcwd fits.
  while (getcwd(native.data(), native.size()) == nullptr) {
    if (errno != ERANGE) {
      SetLastError(Win32ErrorFromErrno(errno));
      return 0;
    }
    native.resize(native.size() * 2);
  }
  return CopyOutOrNeeded(ToUtf16(native.data()), buffer, bufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
  const std::string resolved = ResolvePath(pathName);
  if (resolved.empty() || chdir(resolved.c_str()) != 0) {
    // An empty resolved path is reported as not found without calling chdir.
    SetLastError(resolved.empty() ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

namespace platform_test {

// Test hook: later GetModuleFileNameW calls report this UTF-8 path until UseRealModuleFileName
// clears it.
void SetModuleFileName(const std::string& utf8Path) {
  std::lock_guard<std::mutex> hold(moduleLock);
  moduleOverride = utf8Path;
}

void UseRealModuleFileName() {
  std::lock_guard<std::mutex> hold(moduleLock);
  moduleOverride.reset();
}

}  // namespace platform_test
