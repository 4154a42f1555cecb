#include "platform/posix/Environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/posix/SafeFiles.h"

namespace platform_posix {
namespace {

// XDG variables count only when set to an absolute path.
std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] == '/') ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder a line of user-dirs.dirs gives the variable, or empty when the
// line is about another variable or is not of the form the file allows.
std::string UserDirsValue(const std::string& line, const std::string& variable) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, variable.size(), variable) != 0) return std::string();
  at += variable.size();
  if (at >= line.size() || line[at] != '=' || at + 1 >= line.size() || line[at + 1] != '"') return std::string();
  // The quoted text, unescaped: a backslash quotes $ ` " and itself.
  std::string value;
  bool closed = false;
  for (at += 2; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && at + 1 < line.size() && std::string("$`\"\\").find(line[at + 1]) != std::string::npos) {
      value += line[++at];
      continue;
    }
    value += c;
  }
  if (!closed) return std::string();
  if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
    value = HomeFolder() + value.substr(5);
  } else if (value.empty() || value[0] != '/') {
    // Only "$HOME/..." and absolute paths are allowed.
    return std::string();
  }
  return WithoutTrailingSlash(value);
}

// user-dirs.dirs holds a few lines; more than this is not one.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// The text of user-dirs.dirs; empty when it is missing, is not a regular
// file (a FIFO there would block the read) or is too large.
std::string ReadUserDirs() {
  std::string text;
  ReadRegularFile(ConfigHome() + "/user-dirs.dirs", kMaxUserDirsBytes, text);
  return text;
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0) return WithoutTrailingSlash(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr)
    return WithoutTrailingSlash(result->pw_dir);
  return "/";
}

std::string DataHome() {
  const std::string value = AbsoluteVariable("XDG_DATA_HOME");
  return value.empty() ? HomeFolder() + "/.local/share" : WithoutTrailingSlash(value);
}

std::string ConfigHome() {
  const std::string value = AbsoluteVariable("XDG_CONFIG_HOME");
  return value.empty() ? HomeFolder() + "/.config" : WithoutTrailingSlash(value);
}

std::string UserFolder(const char* key, const char* fallback) {
  const std::string variable = std::string("XDG_") + key + "_DIR";
  if (std::string value = AbsoluteVariable(variable.c_str()); !value.empty()) return WithoutTrailingSlash(value);

  // user-dirs.dirs is written by xdg-user-dirs-update to be sourced by a
  // shell: lines XDG_DESKTOP_DIR="$HOME/Desktop" or ="/absolute/path", the
  // path escaped as inside shell double quotes, comments after "#". As when
  // sourced, the last valid line for a key wins.
  std::istringstream dirs(ReadUserDirs());
  std::string found;
  for (std::string line; std::getline(dirs, line);) {
    if (std::string value = UserDirsValue(line, variable); !value.empty()) found = std::move(value);
  }
  return found.empty() ? HomeFolder() + "/" + fallback : found;
}

int MakeFolders(const std::string& path) {
  if (path.empty()) return ENOENT;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : EEXIST;
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  if (mkdir(path.c_str(), 0755) != 0) {
    const int error = errno;
    if (error == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
    return error;
  }
  return 0;
}

}  // namespace platform_posix
