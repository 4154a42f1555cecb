// Folder listings for _wfindfirst and FindFirstFileW. A listing is read whole
// when it starts, sorted ("." and ".." first, then by name ignoring case) so
// every machine lists a folder in the same order.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/KernelObject.h"
#include "platform/posix/Paths.h"
#include "platform/posix/Text.h"

namespace platform_posix {
namespace {

// One listed item, captured when the listing starts: the UTF-16 name, the attributes already
// mapped to Win32 bits, the size (zero for folders) and three stat times.
struct Entry {
  std::u16string name;
  DWORD attributes = 0;
  std::uint64_t size = 0;
  timespec created{}, accessed{}, written{};
};

// Holds the sorted entries and the index of the next one to hand out; each first call hands out
// index 0 and leaves mNext at 1.
class FindObject : public KernelObject {
 public:
  std::vector<Entry> mEntries;
  std::size_t mNext = 0;
};

// Windows wildcards over ASCII-folded UTF-8: "*" any run, "?" one character.
bool Matches(const char* pattern, const char* name) {
  // Where to resume after the latest '*': the pattern just past it and the name position it was
  // last tried from, kept for backtracking.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != 0) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern != 0 && FoldCase(*pattern) == FoldCase(*name))) {
      // '?' skips the lead byte and every continuation byte (10xxxxxx), so a two-byte character
      // counts as one.
      if (*pattern == '?') {
        ++name;  // a whole UTF-8 character
        while ((static_cast<unsigned char>(*name) & 0xC0) == 0x80) ++name;
      } else {
        ++name;
      }
      ++pattern;
    } else if (starPattern != nullptr) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

// A name starting with a dot is hidden; "." is excluded by the length test and ".." explicitly.
bool HiddenName(const std::string& name) {
  return name.size() > 1 && name[0] == '.' && name != "..";
}

// The text after the last slash, or the whole path without one; "/" yields an empty string.
std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lists folder + pattern into a new object; nullptr with errno when nothing matches.
FindObject* StartListing(const WCHAR* search) {
  if (search == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string native = NativePath(search);
  const std::size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
  std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
  if (pattern == "*.*") pattern = "*";  // Windows: "*.*" also matches names without a dot
  // A search ending in a slash leaves no pattern and lists nothing.
  if (pattern.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  // Only the folder goes through ResolvePath; the pattern stays as given and matches ignoring
  // case.
  folder = ResolvePath(folder);

  DIR* listing = opendir(folder.c_str());
  // errno from opendir is passed on to the caller.
  if (listing == nullptr) return nullptr;
  // "." and ".." carry the hidden mark of the folders they stand for.
  char real[PATH_MAX];
  std::string here = realpath(folder.c_str(), real) != nullptr ? std::string(real) : folder;
  // The parent is "here" cut at its last slash, keeping at least one character, so "/home/u" gives
  // "/home" and "/home" gives "/".
  const std::string parent = here.substr(0, std::max<std::size_t>(here.rfind('/'), 1));

  auto* found = new FindObject;
  while (const dirent* item = readdir(listing)) {
    const std::string name = item->d_name;
    if (!Matches(pattern.c_str(), name.c_str())) continue;
    Entry entry;
    entry.name = ToUtf16(name);
    // The name plus its terminator must fit the MAX_PATH cFileName array that Fill copies into.
    if (entry.name.size() >= MAX_PATH) continue;  // cannot be reported in a Win32 record
    struct stat info;
    const std::string full = folder + "/" + name;
    // stat follows links; if that fails, lstat keeps a dangling link listed with its own data. An
    // entry is dropped only when both fail.
    if (stat(full.c_str(), &info) != 0 && lstat(full.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) entry.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only comes from the owner's write bit, not from what the calling process may do.
    if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= FILE_ATTRIBUTE_READONLY;
    const bool hidden = name == "." ? HiddenName(LastComponent(here))
                        : name == ".." ? HiddenName(LastComponent(parent))
                                       : HiddenName(name);
    if (hidden) entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (entry.attributes == 0) entry.attributes = FILE_ATTRIBUTE_NORMAL;
    entry.size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    // st_ctim is the status-change time; it fills the creation slot.
    entry.created = info.st_ctim;
    entry.accessed = info.st_atim;
    entry.written = info.st_mtim;
    found->mEntries.push_back(std::move(entry));
  }
  closedir(listing);
  auto rank = [](const std::u16string& name) { return name == u"." ? 0 : name == u".." ? 1 : 2; };
  // Orders entries "." first, then "..", then by name folded through FoldCase on UTF-8 bytes.
  // Names that fold equal fall back to raw UTF-16 order, so "README" (0x45) sorts before "Readme"
  // (0x65) and the order is total.
  std::sort(found->mEntries.begin(), found->mEntries.end(), [&](const Entry& a, const Entry& b) {
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    const std::string foldedA = ToUtf8(a.name), foldedB = ToUtf8(b.name);
    const auto less = std::lexicographical_compare(
        foldedA.begin(), foldedA.end(), foldedB.begin(), foldedB.end(),
        [](char x, char y) { return FoldCase(x) < FoldCase(y); });
    const auto greater = std::lexicographical_compare(
        foldedB.begin(), foldedB.end(), foldedA.begin(), foldedA.end(),
        [](char x, char y) { return FoldCase(x) < FoldCase(y); });
    return less || (!greater && a.name < b.name);
  });
  // Deleted directly, since it was never registered; FindFirstFileW maps ENOENT to
  // ERROR_FILE_NOT_FOUND.
  if (found->mEntries.empty()) {
    delete found;
    errno = ENOENT;
    return nullptr;
  }
  return found;
}

// 11644473600 is the number of seconds from 1601 to 1970, so tv_sec 0 gives 116444736000000000
// ticks, split into low and high DWORDs.
FILETIME ToFileTime(const timespec& time) {
  // 100 ns steps since 1601-01-01.
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.tv_sec) + 11644473600ull) * 10000000ull +
                              static_cast<std::uint64_t>(time.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void Fill(const Entry& entry, WIN32_FIND_DATAW* data) {
  // Zeroing leaves every field that is not set below, such as the short name, empty.
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = entry.attributes;
  data->ftCreationTime = ToFileTime(entry.created);
  data->ftLastAccessTime = ToFileTime(entry.accessed);
  data->ftLastWriteTime = ToFileTime(entry.written);
  data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(entry.size);
  std::memcpy(data->cFileName, entry.name.c_str(), (entry.name.size() + 1) * sizeof(WCHAR));
}

void Fill(const Entry& entry, _wfinddata_t* data) {
  std::memset(data, 0, sizeof *data);
  // Only the bare normal value is translated to _A_NORMAL; other bit sets pass through as they
  // are. Times keep whole seconds only.
  data->attrib = entry.attributes == FILE_ATTRIBUTE_NORMAL ? _A_NORMAL : entry.attributes;
  data->time_create = entry.created.tv_sec;
  data->time_access = entry.accessed.tv_sec;
  data->time_write = entry.written.tv_sec;
  data->size = static_cast<_fsize_t>(entry.size);
  std::memcpy(data->name, entry.name.c_str(), (entry.name.size() + 1) * sizeof(WCHAR));
}

}  // namespace
}  // namespace platform_posix

using namespace platform_posix;

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  FindObject* found = StartListing(fileName);
  if (found == nullptr) {
    // Any failure other than ENOENT, including one from opendir, becomes ERROR_PATH_NOT_FOUND.
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The table owns the object from MakeHandle on; CloseHandle or FindClose releases it.
  Fill(found->mEntries[found->mNext++], findData);
  return MakeHandle(found);
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData) {
  const auto found = HoldHandleAs<FindObject>(find);
  if (found == nullptr) return FALSE;
  // Once exhausted, every later call fails the same way.
  if (found->mNext >= found->mEntries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  Fill(found->mEntries[found->mNext++], findData);
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // The type is checked first, so a handle of another kind is refused rather than closed.
  if (HoldHandleAs<FindObject>(find) == nullptr) return FALSE;
  return CloseHandle(find);
}

std::intptr_t _wfindfirst(const WCHAR* fileSpec, _wfinddata_t* fileInfo) {
  FindObject* found = StartListing(fileSpec);
  if (found == nullptr) {
    // Every failure is reported as ENOENT, whatever errno StartListing left.
    errno = ENOENT;
    return -1;
  }
  Fill(found->mEntries[found->mNext++], fileInfo);
  // The handle value is the object's address, carried as an integer.
  return reinterpret_cast<std::intptr_t>(MakeHandle(found));
}

int _wfindnext(std::intptr_t handle, _wfinddata_t* fileInfo) {
  const auto found = HoldHandleAs<FindObject>(reinterpret_cast<HANDLE>(handle));
  if (found == nullptr) {
    errno = EINVAL;
    return -1;
  }
  if (found->mNext >= found->mEntries.size()) {
    errno = ENOENT;
    return -1;
  }
  Fill(found->mEntries[found->mNext++], fileInfo);
  return 0;
}

int _findclose(std::intptr_t handle) {
  const auto found = HoldHandleAs<FindObject>(reinterpret_cast<HANDLE>(handle));
  if (found == nullptr) {
    errno = EINVAL;
    return -1;
  }
  // The result of CloseHandle is ignored; the lookup above has already shown the handle is live.
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return 0;
}
