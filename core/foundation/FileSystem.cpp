/*
 * Keeps one process-wide asset table that maps lowercased names to disk paths or to entries
 * beginning with '@' or '&', plus the folder roots, the hidden-name set and the device and
 * language folder suffixes. ResolvePath answers names from that table. If a name is not cached, it
 * tries a "::" raw path, then a root prefix such as "user:", then the "assets/" folder, caching
 * what it finds. FindLocalizedVariant picks the device, language and resolution file that exists
 * on disk. SetFolderRoots and SetFirstPeekMode must run before InitFileSystem, which reads both,
 * loads the hidden-name list and then scans the folders. Both locks are taken in one order: the
 * table lock first, then the hidden lock.
 */
#include "core/foundation/FileSystem.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/Packages.h"
#include "core/foundation/SystemCursorImage.h"
#include "core/foundation/TDirectoryIterator.h"
#include "platform/win32.h"

namespace VK50 {

namespace {

// The root prefixes in the order resolution tests them.
enum TRoot { kUserRoot, kCommonRoot, kDesktopRoot, kDocumentsRoot, kTempRoot, kRootCount };
// Each prefix sits at its TRoot index; state.roots uses the same indices.
const char* const kRootPrefixes[kRootCount] = {"user:", "common:", "desktop:", "documents:", "temp:"};

// A hidden-name file this long or longer is ignored.
constexpr long kHiddenListLimit = 100000;

// Made on first use and never destroyed: the loader thread may still resolve
// names while the process ends.
struct TFileSystemState {
  TMutex tableLock;   // the table, the roots, the modes and the suffix list
  TMutex hiddenLock;  // the hidden-name set; taken after the table lock
  TAssetTable table;
  std::set<TString> hidden;
  TString roots[kRootCount];
  bool firstPeek = false;
  // Cleared by SetPlatformInfo; FindLocalizedVariant rebuilds the list on its next call.
  bool suffixesBuilt = false;
  std::vector<TString> suffixes;
};

TFileSystemState& State() {
  // A function-local static is initialised once, even if two threads make the first call together.
  static TFileSystemState* const state = new TFileSystemState;
  return *state;
}

std::atomic<const TPlatformInfo*> gPlatformInfo{nullptr};

bool StartsWith(const TString& text, const char* prefix) {
  // Compares only the prefix's length, so an empty prefix matches any text.
  return std::strncmp(text.Data(), prefix, std::strlen(prefix)) == 0;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// "assets" followed by a separator.
bool StartsWithAssetsFolder(const TString& path) { return StartsWith(path, "assets") && IsSeparator(path.Data()[6]); }

// A private copy of a text that several threads read.
TString Copy(const TString& text) { return TString(text.Data()); }

TString Lowered(const TString& name) {
  TString lowered = Copy(name);
  lowered.ToLower();
  return lowered;
}

// Folder suffixes tried in order: device and language folders, the plain
// folder last. The caller holds the table lock.
void BuildSuffixes(TFileSystemState& state, const TPlatformInfo& info) {
  const int device = info.GetDeviceType();
  const TString language = info.GetLocale();
  const bool english = language == TString("en");
  std::vector<TString>& list = state.suffixes;
  list.clear();
  // Example: device 4 with locale "de" tries "_android_de", "_android", "_iphone_de", "_iphone",
  // "_de", then "". Device 4 also gets the iPhone folders because it passes the check of 3 or
  // more.
  if (device == 4) {
    if (!english) list.push_back(TString("_android_") + language);
    list.push_back("_android");
  }
  if (device >= 3) {
    if (!english) list.push_back(TString("_iphone_") + language);
    list.push_back("_iphone");
  }
  if (!english) list.push_back(TString("_") + language);
  list.push_back(TString());
  state.suffixesBuilt = true;
}

// The candidate with a resolution suffix before its extension: the text from
// the last "." when that dot is among the last five characters, else at the end.
TString WithResolutionSuffix(const TString& candidate, const char* suffix) {
  TString result = Copy(candidate);
  const int dot = result.FindChar('.', TString::kBackward);
  const int length = result.Length();
  // "assets/a.png" with "~x2" becomes "assets/a~x2.png". "assets/data" has no dot, so it becomes
  // "assets/data~x2".
  if (dot >= 0 && dot >= length - 5)
    result.Insert(dot, suffix);
  else
    result.Append(suffix);
  return result;
}

// The part of a path after a root, or null when the path is not under it
// (the root must end at a separator or at the end of the path).
const char* AfterRoot(const TString& path, const TString& root) {
  if (!root.HasText()) return nullptr;
  const int length = root.ByteLength();
  if (std::strncmp(path.Data(), root.Data(), static_cast<std::size_t>(length)) != 0) return nullptr;
  const char next = path.Data()[length];
  // A root must end at a separator or at the path's end: root "D/Game" does not match "D/Games/x".
  // A root ending in a separator matches whatever follows it.
  if (next != '\0' && !IsSeparator(next) && !IsSeparator(root.Data()[length - 1])) return nullptr;
  return path.Data() + length;
}

}  // namespace

void SetPlatformInfo(const TPlatformInfo* source) {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  gPlatformInfo.store(source);
  state.suffixesBuilt = false;
  // Dropping the list makes the next lookup rebuild it with the new device and locale.
  state.suffixes.clear();
}

const TPlatformInfo* GetPlatformInfo() { return gPlatformInfo.load(); }

TMutex& GetAssetTableLock() { return State().tableLock; }

TAssetTable& GetAssetTable() { return State().table; }

void SetFolderRoots(const TString& user, const TString& common, const TString& desktop, const TString& temporary,
                    const TString& documents) {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  state.roots[kUserRoot] = Copy(user);
  state.roots[kCommonRoot] = Copy(common);
  state.roots[kDesktopRoot] = Copy(desktop);
  state.roots[kDocumentsRoot] = Copy(documents);
  state.roots[kTempRoot] = Copy(temporary);
}

void SetFirstPeekMode(bool on) {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  state.firstPeek = on;
}

TString ResolvePath(const TString& name, bool check) {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  // Keys are lowercase, so "Foo.PNG" and "foo.png" share one entry.
  const TString key = Lowered(name);

  const auto hit = state.table.find(key);
  if (hit != state.table.end() && hit->second.HasText()) {
    const TString value = Copy(hit->second);
    // For values outside "assets/", FindLocalizedVariant returns empty, so the cached value itself
    // is answered.
    const TString variant = FindLocalizedVariant(value);
    const TString answer = variant.HasText() ? variant : value;
    const char kind = value.Data()[0];
    if (!check || kind == '@' || kind == '&') return answer;
    // A cached disk path is answered only while it is still allowed and
    // readable; otherwise the name is resolved afresh below.
    if (IsNameAllowed(key) && CanRead(answer.Data())) return answer;
  }

  // A "::" raw path skips the table, the hidden list and the roots, and is never cached.
  if (StartsWith(key, "::")) {
    TString rest = key.Substring(2);
    if (check && !CanRead(rest.Data())) return TString();
    // A raw path is a file on disk, never a slice or a memory block.
    if (rest.Data()[0] == '@' || rest.Data()[0] == '&') rest = TString("./") + rest;
    return rest;
  }

  // Hidden names resolve to empty only when checking.
  if (check && !IsNameAllowed(key)) return TString();

  for (int root = 0; root < kRootCount; ++root) {
    if (!StartsWith(key, kRootPrefixes[root])) continue;
    // An unset root resolves nothing, rather than a path from the top of the
    // file system.
    if (!state.roots[root].HasText()) return TString();
    // Example: "user:save.dat" becomes "<user root>/save.dat".
    const TString path = Copy(state.roots[root]) + TString("/") +
                         TString(key.Data() + std::strlen(kRootPrefixes[root]));
    // Mode 6 asks _waccess for read and write, so a checked root path must be writable.
    if (check && !CanAccess(path, 6)) return TString();
    state.table[key] = path;
    return Copy(path);
  }

  // Both "assets/x" and "assets\x" are resolved as "x".
  if (StartsWithAssetsFolder(key)) return ResolvePath(TString(key.Data() + 7), check);

  const TString path = TString("assets/") + key;
  const TString variant = FindLocalizedVariant(path);
  if (!variant.HasText()) return TString();
  // The cache stores the unlocalized path; each cache hit localizes it again, so a change of
  // device or locale still takes effect.
  state.table[key] = path;
  return variant;
}

bool IsOutsideNameAllowed(const TString& name) {
  const char* text = name.Data();
  if (std::strncmp(text, "::", 2) == 0) return false;
  const char* component = text;
  for (const char* c = text;; ++c) {
    // Components split at '/', '\\' and ':'. "user:../x" is refused because ".." follows the ':',
    // while "..foo" and "a..b" are allowed.
    if (*c == '\0' || IsSeparator(*c) || *c == ':') {
      if (c - component == 2 && component[0] == '.' && component[1] == '.') return false;
      if (*c == '\0') return true;
      component = c + 1;
    }
  }
}

bool CheckOutsideName(const TString& name) {
  if (IsOutsideNameAllowed(name)) return true;
  Log(FormatString("Warning: refused the file name \"%s\": \"::\" and \"..\" are not allowed here", name));
  return false;
}

TString ResolveOutsidePath(const TString& name, bool check) {
  return CheckOutsideName(name) ? ResolvePath(name, check) : TString();
}

TString FindLocalizedVariant(const TString& path) {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  const TPlatformInfo* info = GetPlatformInfo();
  // Without platform information there are no suffixes, and any readable path is answered, even
  // one outside "assets".
  if (info == nullptr) return CanRead(path.Data()) ? Copy(path) : TString();
  if (!state.suffixesBuilt) BuildSuffixes(state, *info);
  if (!StartsWithAssetsFolder(path)) return TString();

  const int device = info->GetDeviceType();
  const bool high = info->IsHighResolution();
  // rest keeps the separator after "assets", so a suffix gives "assets_de/x.png".
  const TString rest(path.Data() + 6);
  for (const TString& suffix : state.suffixes) {
    const TString candidate = TString("assets") + suffix + rest;
    TString tries[4];
    int count = 0;
    if (!high && device >= 3) tries[count++] = WithResolutionSuffix(candidate, "~x05");
    if (high && device == 3 && info->GetBackBufferWidth() == 1136)
      tries[count++] = WithResolutionSuffix(candidate, "~iphone5");
    if (high && device == 2) tries[count++] = WithResolutionSuffix(candidate, "~x2");
    tries[count++] = candidate;
    // The first readable try wins. Folder suffixes outrank resolution suffixes: "assets_de/x.png"
    // is found before "assets/x~x2.png".
    for (int i = 0; i < count; ++i)
      if (CanRead(tries[i].Data())) return tries[i];
  }
  return TString();
}

// Hidden or unreadable names count as missing.
bool FileExists(const TString& name) { return ResolvePath(name, true).HasText(); }

bool FileExists(const char* name) { return FileExists(TString(name)); }

bool IsNameAllowed(const TString& name) {
  TFileSystemState& state = State();
  TMutexLock lock(state.hiddenLock);
  // Compares names exactly, case included.
  return state.hidden.find(name) == state.hidden.end();
}

bool LoadHiddenNameList(const char* text) {
  TFileSystemState& state = State();
  TMutexLock lock(state.hiddenLock);
  bool clearedAll = false;
  const char* const separators = " \t\n\r";
  const char* c = text != nullptr ? text : "";
  while (*c != '\0') {
    c += std::strspn(c, separators);
    const std::size_t length = std::strcspn(c, separators);
    if (length == 0) break;
    const TString token(c, static_cast<int>(length));
    c += length;
    // Tokens add to the set already there, and "-*" empties it. Example: "a -* b" leaves only b
    // and returns true.
    if (token == TString("-*")) {
      state.hidden.clear();
      clearedAll = true;
    } else {
      state.hidden.insert(token);
    }
  }
  return clearedAll;
}

bool CanRead(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  return _waccess(Utf8ToWide(path).c_str(), 4) == 0;
}

bool CanAccess(const TString& path, int mode) {
  if (!path.HasText()) return false;
  return _waccess(Utf8ToWide(path).c_str(), mode) == 0;
}

// Makes one folder only, so its parent must already exist; a failure is ignored.
void CreateDirectoryPath(const TString& path) { _wmkdir(Utf8ToWide(path).c_str()); }

void CreateMissingFolders(const TString& path) {
  TString roots[kRootCount];
  {
    TFileSystemState& state = State();
    TMutexLock lock(state.tableLock);
    // The roots are copied under the lock so that the disk calls below run without holding it.
    for (int i = 0; i < kRootCount; ++i) roots[i] = Copy(state.roots[i]);
  }
  for (const int root : {kUserRoot, kCommonRoot, kDesktopRoot, kDocumentsRoot, kTempRoot}) {
    const char* rest = AfterRoot(path, roots[root]);
    if (rest == nullptr) continue;
    // The desktop and documents roots are made only now, when something is
    // first written under them (with their parents: the player may have no
    // documents folder either).
    if (!CanAccess(roots[root], 6)) SHCreateDirectoryExW(nullptr, Utf8ToWide(roots[root]).c_str(), nullptr);
    // Every folder between the root and the file's name.
    for (const char* c = rest; *c != '\0'; ++c) {
      // Skips the separator right after the root, so the root is not made again. Example:
      // "R/saves/slot1/game.dat" under root "R" makes "R/saves" and then "R/saves/slot1".
      if (!IsSeparator(*c) || c == rest) continue;
      const TString folder(path.Data(), static_cast<int>(c - path.Data()));
      if (!CanAccess(folder, 6)) CreateDirectoryPath(folder);
    }
    // Only the first root that contains the path is handled; a path under no root creates nothing.
    return;
  }
}

std::string ToNativePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

TString GetCurrentDirectory() {
  std::vector<WCHAR> buffer(1200);
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return TString();
    // GetCurrentDirectoryW returns the size it needs, including the terminator, when the buffer is
    // too small, so a smaller value means success.
    if (length < buffer.size()) return WideToUtf8(buffer.data());
    // Past what any file system allows: give up rather than grow on.
    if (buffer.size() >= (1u << 20)) return TString();
    buffer.resize(buffer.size() * 2);
  }
}

void InitFileSystem(const TString& activex) {
  TFileSystemState& state = State();
  InstallSystemCursorImage();

  bool firstPeek;
  TString userRoot;
  TString commonRoot;
  {
    TMutexLock lock(state.tableLock);
    firstPeek = state.firstPeek;
    userRoot = Copy(state.roots[kUserRoot]);
    commonRoot = Copy(state.roots[kCommonRoot]);
  }

  // The hidden-name file sits beside the executable (the working folder).
  if (FILE* file = _wfopen(firstPeek ? u"firstpeek.txt" : u"final.txt", u"rb")) {
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    // Files of kHiddenListLimit bytes or more, and files that cannot be read in full, leave the
    // hidden set untouched.
    if (size >= 0 && size < kHiddenListLimit && std::fseek(file, 0, SEEK_SET) == 0) {
      std::string text(static_cast<std::size_t>(size), '\0');
      if (std::fread(text.data(), 1, text.size(), file) == text.size()) LoadHiddenNameList(text.c_str());
    }
    std::fclose(file);
  }

  // The hidden list is loaded before the scans, so hidden names never enter the table.
  ScanAssetFolder("assets", TString());
  // With activex "1", only the assets folder is scanned.
  if (activex == TString("1")) return;
  if (userRoot.HasText()) ScanAssetFolder(userRoot, "user:");
  if (commonRoot.HasText()) ScanAssetFolder(commonRoot, "common:");
}

void ScanAssetFolder(const TString& folder, const TString& prefix) {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  // Packages are mounted first, so a file on disk with the same key replaces the package entry.
  MountPackages(folder, state.table);

  TString base;
  if (!prefix.HasText()) {
    // Under "assets", keys lose the "assets/" part: "assets/sub" gives the base "sub/". Scanned
    // keys are not lowercased.
    base = StartsWith(folder, "assets") ? TString(folder.ByteLength() > 7 ? folder.Data() + 7 : "") : Copy(folder);
    if (base.HasText()) base.Append("/", 1);
  }
  // A "." prefix means no key prefix.
  const TString keyPrefix = prefix == TString(".") ? TString() : Copy(prefix);

  TDirectoryIterator listing(folder);
  TString entry;
  bool isFolder = false;
  while (listing.Next(entry, isFolder)) {
    const TString key = keyPrefix + base + entry;
    if (!IsNameAllowed(key)) continue;
    if (isFolder) {
      if (entry == TString(".svn") || entry == TString(".cvs")) continue;
      // Assets subfolders pass an empty prefix and rebuild the base from the folder path. Prefixed
      // scans grow the prefix instead, for example "user:" to "user:saves/".
      ScanAssetFolder(folder + TString("/") + entry,
                      prefix.HasText() ? prefix + entry + TString("/") : TString());
    } else {
      state.table[key] = folder + TString("/") + entry;
    }
  }
}

bool FindNextAsset(const TString& folder, TString& name, bool subfolders) {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  const TAssetTable& table = state.table;
  // Walks keys in sorted order, starting after name, or at folder when name is empty.
  auto it = table.lower_bound(name.HasText() ? name : folder);
  if (it != table.end() && it->first == name) ++it;
  if (it == table.end()) return false;
  if (!subfolders) {
    const int skip = folder.Length() + 1;
    // Without subfolders, keys with a '/' past "folder/" are skipped. For "sounds" holding
    // "a.wav", "fx/b.wav" and "z.wav", it yields only "a.wav" and "z.wav".
    while (it->first.Substring(skip).FindChar('/') >= 0)
      if (++it == table.end()) return false;
  }
  if (!StartsWith(it->first, folder.Data())) return false;
  name = Copy(it->first);
  return true;
}

void ClearAssetTable() {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  state.table.clear();
}

void RegisterMemoryFile(const TString& name, const void* address, unsigned long size) {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  const TString key = Lowered(name);
  if (size == 0) {
    state.table.erase(key);
    return;
  }
  // A memory file counts its bytes in 32 bits.
  if (size > 0x7fffffffUL) {
    Log(FormatString("ERROR: memory file \"%s\" is too large (%lu bytes)", key, size));
    return;
  }
  // The value is '&', the address in decimal, a comma and the size: address 4096 with 100 bytes
  // gives "&4096,100".
  state.table[key] = TString::Printf("&%llu,%lu", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)), size);
}

void ResetFileSystem() {
  TFileSystemState& state = State();
  TMutexLock lock(state.tableLock);
  state.table.clear();
  for (TString& root : state.roots) root = TString();
  state.firstPeek = false;
  state.suffixesBuilt = false;
  state.suffixes.clear();
  {
    // The hidden lock is taken inside the table lock, the same order used everywhere else.
    TMutexLock hiddenLock(state.hiddenLock);
    state.hidden.clear();
  }
  ClearPackages();
}

}  // namespace VK50
