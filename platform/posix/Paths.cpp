/*
 * NativePath converts a UTF-16 name to UTF-8 and turns each backslash into a slash. ResolvePath
 * returns a path that exists as written unchanged; otherwise it rebuilds the path one component at
 * a time. Each component that exists is kept, and a missing one is replaced by its
 * case-insensitive match from the folder listing. After the first component with no match, the
 * rest is copied as written. Win32ErrorFromErrno maps the common errno values of file calls onto
 * Win32 codes, and gives access denied for any other value.
 */
#include "platform/posix/Paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/posix/Text.h"

namespace platform_posix {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name ignoring case; the smallest such
// name when there are several, so the answer does not depend on listing order.
bool FindIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return false;
  bool any = false;
  while (const dirent* entry = readdir(listing)) {
    const std::string candidate = entry->d_name;
    if (EqualsIgnoringCase(candidate, name) && (!any || candidate < found)) {
      found = candidate;
      any = true;
    }
  }
  closedir(listing);
  return any;
}

}  // namespace

std::string NativePath(const WCHAR* name) {
  std::string path = ToUtf8(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ResolvePath(const WCHAR* name) {
  return ResolvePath(NativePath(name));
}

std::string ResolvePath(const std::string& path) {
  if (path.empty() || Exists(path)) return path;

  std::string resolved;
  std::size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  bool matching = true;  // false once a component matched nothing: keep the rest as written
  // The test uses <= so a trailing slash yields one last empty component that keeps the slash. For
  // example, "a/" gives "a", then "", and the result is "a/".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    std::string chosen = component;
    // Empty components (from "//"), "." and ".." pass through with no lookup, so each of them
    // keeps its place.
    if (matching && !component.empty() && component != "." && component != "..") {
      const std::string candidate = resolved + component;
      if (!Exists(candidate)) {
        std::string found;
        const std::string folder = resolved.empty() ? "." : resolved;
        if (FindIgnoringCase(folder, component, found))
          chosen = found;
        else
          matching = false;
      }
    }
    resolved += chosen;
    if (end < path.size()) resolved += '/';
    start = end + 1;
  }
  return resolved;
}

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_BAD_PATHNAME;
    default: return ERROR_ACCESS_DENIED;
  }
}

}  // namespace platform_posix
