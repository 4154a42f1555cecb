// The registry as a small text file, "$XDG_CONFIG_HOME/<ProductName>/registry.ini":
//   [HKEY_CURRENT_USER\Control Panel\Desktop]
//   ScreenSaveActive=1
// (layout and escaping in RegistryFile.h). Each change reads the file, applies
// the change and writes it back through a temporary file renamed over the old
// one, holding an flock on "registry.ini.lock" beside it for the whole change,
// so writers in other processes wait instead of losing each other's values.
// Readers need no lock: the rename replaces the file whole. A file over
// kMaxFileSize is refused (a line on the debugger output) and left in place.
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/posix/Environment.h"
#include "platform/posix/FileLock.h"
#include "platform/posix/RegistryFile.h"
#include "platform/posix/SafeFiles.h"
#include "platform/posix/Text.h"
#include "platform/posix/VersionBlock.h"
#include "platform/posix/test_api.h"

namespace platform_posix {
namespace {

constexpr std::size_t kMaxFileSize = 1 << 20;

struct OpenKey {
  std::string path;  // e.g. "HKEY_CURRENT_USER\Control Panel\Desktop"
};

std::mutex registryLock;
std::set<OpenKey*> openKeys;

const char* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  return nullptr;
}

// Full path of a root or open key; empty for an unknown handle. Lock held.
std::string KeyPath(HKEY key) {
  if (const char* root = RootName(key)) return root;
  auto* open = reinterpret_cast<OpenKey*>(key);
  return openKeys.count(open) != 0 ? open->path : std::string();
}

std::string FilePath() {
  std::string product = ProductName();
  for (char& c : product)
    if (c == '/') c = '_';
  if (product.empty() || product == "." || product == "..") return std::string();
  return ConfigHome() + "/" + product + "/registry.ini";
}

ReadResult ReadFile(const std::string& path, std::string& text) {
  const ReadResult result = ReadRegularFile(path, kMaxFileSize, text);
  if (result == ReadResult::kTooLarge)
    OutputDebugStringA(("Registry file \"" + path + "\" is larger than 1 MiB; it is left as it is and not read\n").c_str());
  return result;
}

// Written whole: a link at the file's name is replaced, never written
// through, and new files of saves cut short by a kill are removed.
bool Save(const std::string& path, const std::string& body) {
  FileReplacement file(path, 0600);
  return file.Opened() && file.Write(body.data(), body.size()) && file.PutInPlace();
}

}  // namespace
}  // namespace platform_posix

using namespace platform_posix;

LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> hold(registryLock);
  std::string path = KeyPath(key);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  if (FilePath().empty()) return ERROR_PATH_NOT_FOUND;
  std::string sub = ToUtf8(subKey);
  while (!sub.empty() && sub.back() == '\\') sub.pop_back();
  if (!sub.empty()) path += "\\" + sub;
  auto* open = new OpenKey{path};
  openKeys.insert(open);
  *result = reinterpret_cast<HKEY>(open);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  if (RootName(key) != nullptr) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> hold(registryLock);
  auto* open = reinterpret_cast<OpenKey*>(key);
  if (openKeys.erase(open) == 0) return ERROR_INVALID_HANDLE;
  delete open;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (type != REG_SZ || (data == nullptr && size != 0)) return ERROR_INVALID_PARAMETER;
  // A REG_SZ ends at its first NUL; a size without one still gives its text.
  std::u16string text(size / sizeof(WCHAR), u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(WCHAR));
  text.resize(std::u16string_view(text.c_str()).size());

  std::lock_guard<std::mutex> hold(registryLock);
  const std::string path = KeyPath(key);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  const std::string file = FilePath();
  if (file.empty()) return ERROR_PATH_NOT_FOUND;
  if (MakeFolders(file.substr(0, file.rfind('/'))) != 0) return ERROR_ACCESS_DENIED;
  const FileLock lock(file + ".lock");
  if (!lock.Held()) return ERROR_ACCESS_DENIED;
  std::string body;
  // A file that cannot be read is never replaced by one holding only this value.
  const ReadResult read = ReadFile(file, body);
  if (read != ReadResult::kRead && read != ReadResult::kMissing) return ERROR_ACCESS_DENIED;
  RegistryFile document = RegistryFile::Parse(body);
  document.Set(path, ToUtf8(valueName), ToUtf8(text));
  return Save(file, document.Serialize()) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  std::lock_guard<std::mutex> hold(registryLock);
  const std::string path = KeyPath(key);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  const std::string file = FilePath();
  if (file.empty()) return ERROR_FILE_NOT_FOUND;
  std::string body;
  if (ReadFile(file, body) != ReadResult::kRead) return ERROR_FILE_NOT_FOUND;
  const std::optional<std::string> value = RegistryFile::Parse(body).Find(path, ToUtf8(valueName));
  if (!value) return ERROR_FILE_NOT_FOUND;
  const std::u16string text = ToUtf16(*value);
  const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  if (type != nullptr) *type = REG_SZ;
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
  }
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, text.c_str(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

namespace platform_test {

std::string RegistryFilePath() {
  return platform_posix::FilePath();
}

std::string RegistryDump() {
  std::lock_guard<std::mutex> hold(platform_posix::registryLock);
  std::string text;
  platform_posix::ReadFile(platform_posix::FilePath(), text);
  return text;
}

}  // namespace platform_test
