#include "core/foundation/Packages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TDirectoryIterator.h"
#include "core/foundation/TFile.h"

namespace VK50 {

namespace {

// Made on first use and never destroyed: slices may be opened from threads
// still running at exit.
struct TPackageState {
  TMutex lock;
  std::vector<TString> paths;  // resolved paths, indexed by package number
};

TPackageState& Packages() {
  static TPackageState* const state = new TPackageState;
  return *state;
}

// The smallest entry: a length byte and two 32-bit numbers.
constexpr std::int64_t kMinEntryBytes = 9;
constexpr std::int64_t kHeaderBytes = 8;

struct TPackageEntry {
  TString name;
  std::int32_t offset;
  std::int32_t size;
};

bool ReadInt32(TFile& file, std::int32_t* value) {
  unsigned char bytes[4];
  if (file.Read(bytes, 4) != 4) return false;
  *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
  return true;
}

void Refuse(const TString& name, const char* why) {
  Log(FormatString("ERROR: package \"%s\" refused: %s", name, why));
}

// Reads the whole index after the magic, checking it against the file's
// length before anything is entered; false (with a log line) refuses the
// package.
bool ReadIndex(TFile& file, const TString& name, std::vector<TPackageEntry>* entries) {
  const std::int64_t length = file.GetLength();
  std::int32_t count = 0;
  if (!ReadInt32(file, &count)) {
    Refuse(name, "no entry count");
    return false;
  }
  if (count < 0) {
    Refuse(name, "negative entry count");
    return false;
  }
  if (count > (length - kHeaderBytes) / kMinEntryBytes) {
    Refuse(name, "the entry table runs past the end of the file");
    return false;
  }
  char nameBytes[256];
  for (std::int32_t i = 0; i < count; ++i) {
    unsigned char nameLength = 0;
    TPackageEntry entry;
    if (file.Read(&nameLength, 1) != 1 || file.Read(nameBytes, nameLength) != nameLength ||
        !ReadInt32(file, &entry.offset) || !ReadInt32(file, &entry.size)) {
      Refuse(name, "the entry table runs past the end of the file");
      return false;
    }
    if (entry.offset < 0 || entry.size < 0 || static_cast<std::int64_t>(entry.offset) + entry.size > length) {
      Refuse(name, "an entry lies outside the file");
      return false;
    }
    entry.name.Assign(nameBytes, nameLength);
    entry.name.ToLower();
    entries->push_back(entry);
  }
  return true;
}

}  // namespace

void MountPackages(const TString& folder, TAssetTable& table) {
  std::vector<TString> names;
  TDirectoryIterator listing(folder);
  TString entry;
  bool isFolder = false;
  while (listing.Next(entry, isFolder))
    if (entry.Find(".qvp") >= 0) names.push_back(entry);
  std::sort(names.begin(), names.end());
  // From the folder where they were found, so that a package in another
  // folder never stands in for a same-named one at the top of "assets".
  for (const TString& name : names) MountPackage(table, TString("::") + folder + TString("/") + name);
}

void MountPackage(TAssetTable& table, const TString& name) {
  // One lock order everywhere: the table lock before the package lock.
  TMutexLock tableLock(GetAssetTableLock());
  TPackageState& state = Packages();
  TMutexLock lock(state.lock);
  const TString path = ResolvePath(name, true);
  if (!path.HasText()) return;
  if (path.Data()[0] == '@') {
    Refuse(name, "a package inside a package");
    return;
  }
  TFile file;
  if (!file.OpenResolved(path, 0)) return;
  char magic[4];
  if (file.Read(magic, 4) != 4 || std::memcmp(magic, "QVPK", 4) != 0) return;
  std::vector<TPackageEntry> entries;
  if (!ReadIndex(file, name, &entries)) return;
  const int number = static_cast<int>(state.paths.size());
  state.paths.push_back(path);
  for (const TPackageEntry& entry : entries)
    table[entry.name] = TString::Printf("@%d:%ld,%ld", number, static_cast<long>(entry.offset),
                                        static_cast<long>(entry.size));
}

bool GetPackagePath(int number, TString* path) {
  TPackageState& state = Packages();
  TMutexLock lock(state.lock);
  if (number < 0 || number >= static_cast<int>(state.paths.size())) return false;
  // A private copy: the caller reads it after the lock is gone.
  *path = TString(state.paths[static_cast<std::size_t>(number)].Data());
  return true;
}

void ClearPackages() {
  TPackageState& state = Packages();
  TMutexLock lock(state.lock);
  state.paths.clear();
}

}  // namespace VK50
