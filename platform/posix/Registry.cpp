// The registry as a small text file, "$XDG_CONFIG_HOME/<ProductName>/registry.ini":
//   [HKEY_CURRENT_USER\Control Panel\Desktop]
//   ScreenSaveActive=1
// Texts are UTF-8; control characters and "%" (and "=" in names, "]" in key
// names) are written as %XX so no value can break the layout. Each change
// reads the file, applies the change and writes it back through a temporary
// file renamed over the old one, under one process-wide lock.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/posix/Environment.h"
#include "platform/posix/Text.h"
#include "platform/posix/VersionBlock.h"
#include "platform/posix/test_api.h"

namespace platform_posix {
namespace {

struct OpenKey {
  std::string path;  // e.g. "HKEY_CURRENT_USER\Control Panel\Desktop"
};

using Values = std::map<std::string, std::string>;
using Keys = std::map<std::string, Values>;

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

std::string Escape(const std::string& text, const char* alsoEscaped) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '%' || std::strchr(alsoEscaped, c) != nullptr) {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string FilePath() {
  std::string product = ProductName();
  for (char& c : product)
    if (c == '/') c = '_';
  if (product.empty() || product == "." || product == "..") return std::string();
  return ConfigHome() + "/" + product + "/registry.ini";
}

Keys Load(const std::string& path) {
  Keys keys;
  std::ifstream file(path);
  std::string line;
  Values* current = nullptr;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &keys[Unescape(line.substr(1, line.size() - 2))];
    } else if (const std::size_t equals = line.find('='); current != nullptr && equals != std::string::npos) {
      (*current)[Unescape(line.substr(0, equals))] = Unescape(line.substr(equals + 1));
    }
  }
  return keys;
}

bool Save(const std::string& path, const Keys& keys) {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (MakeFolders(folder) != 0) return false;
  std::ostringstream text;
  for (const auto& [key, values] : keys) {
    text << '[' << Escape(key, "]") << "]\n";
    for (const auto& [name, value] : values) text << Escape(name, "=[") << '=' << Escape(value, "") << '\n';
  }
  const std::string body = text.str();
  const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < body.size()) {
    const ssize_t written = write(fd, body.data() + done, body.size() - done);
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) done += static_cast<std::size_t>(written);
  }
  ok = (fsync(fd) == 0) && ok;
  ok = (close(fd) == 0) && ok;
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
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
  Keys keys = Load(file);
  keys[path][ToUtf8(valueName)] = ToUtf8(text);
  return Save(file, keys) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  std::lock_guard<std::mutex> hold(registryLock);
  const std::string path = KeyPath(key);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  const std::string file = FilePath();
  if (file.empty()) return ERROR_FILE_NOT_FOUND;
  const Keys keys = Load(file);
  const auto found = keys.find(path);
  if (found == keys.end()) return ERROR_FILE_NOT_FOUND;
  const auto value = found->second.find(ToUtf8(valueName));
  if (value == found->second.end()) return ERROR_FILE_NOT_FOUND;
  const std::u16string text = ToUtf16(value->second);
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
  std::ifstream file(platform_posix::FilePath());
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace platform_test
