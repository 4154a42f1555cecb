// Engine file names and their resolution to real paths. Every read and write
// of data goes through an engine file name, never a raw system path:
//   - a plain asset name ("images/foo.png"), found in the asset-name table or
//     under "assets/", with language, device and resolution variants;
//   - a root prefix: "user:", "common:", "desktop:", "documents:", "temp:";
//   - "::" and a raw path relative to the working folder, or absolute;
//   - "buffer:", an in-memory file (TFile::Open);
// and, as values of the asset-name table only, the slice names of packages
// ("@", Packages.h) and of registered memory blocks ("&").
//
// Rules:
// - Names are lower-cased (ASCII) before anything else; the Win32 layer
//   finds mixed-case files on disk through them.
// - Resolution caches each prefixed or plain name it resolves. A checked
//   resolution (reading, FileExists) refuses names of the hidden-name set and
//   answers a cached disk path only while it is still readable.
// - Names built from outside text (player input, saved data, files named in
//   data) go through ResolveOutsidePath or TFile::OpenOutside, which refuse
//   "::" raw paths and ".." components. The engine's own callers and the
//   game's scripts keep the full grammar.
// - Any thread. The table lock is taken before the hidden-set lock, and
//   before the package lock; both file-system locks are recursive.
// - The folder roots and the platform-information source are set before
//   other threads resolve names.
#pragma once

#include <map>
#include <string>

#include "core/foundation/PlatformInfo.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/TString.h"

namespace VK50 {

// Folder roots (UTF-8, no trailing separator needed). Until they are set, and
// for an empty root, the prefixed names do not resolve.
void SetFolderRoots(const TString& user, const TString& common, const TString& desktop, const TString& temporary,
                    const TString& documents);
// In first-peek mode InitFileSystem reads "firstpeek.txt" instead of "final.txt".
void SetFirstPeekMode(bool on);

// The real path or slice name of an engine file name; empty when it does not
// resolve or, with check, is hidden or not readable.
TString ResolvePath(const TString& name, bool check);
// ResolvePath for a name built from outside text; refused names (see
// IsOutsideNameAllowed) give empty and a log line.
TString ResolveOutsidePath(const TString& name, bool check);
// False for names starting with "::" and names with a ".." component (between
// "/", "\" or the ":" of a root prefix).
bool IsOutsideNameAllowed(const TString& name);
// IsOutsideNameAllowed, with a log line for a refused name.
bool CheckOutsideName(const TString& name);
// The first existing variant of a path under "assets/": language and device
// folders ("assets_de/...") and resolution suffixes ("~x2" ...) as the
// platform information selects them; empty when none exists.
TString FindLocalizedVariant(const TString& path);
// A checked resolution succeeds.
bool FileExists(const TString& name);
bool FileExists(const char* name);

// The hidden-name set: names refused by checked resolution and by scanning.
bool IsNameAllowed(const TString& name);
// Adds the names of a text (separated by blanks, tabs and line ends); the
// token "-*" empties the set and makes the answer true.
bool LoadHiddenNameList(const char* text);

// The runtime library's access test on a real path: mode 4 read, 6 read and
// write.
bool CanRead(const char* path);
bool CanAccess(const TString& path, int mode);
// Creates one folder (its parent must exist); failures are not reported.
void CreateDirectoryPath(const TString& path);
// Creates the missing folders of a path that lies under a folder root, the
// root itself included (the desktop and documents roots are made only here,
// on the first write under them); a path under no root gets none.
void CreateMissingFolders(const TString& path);
// The working folder in UTF-8.
TString GetCurrentDirectory();
// A real path named the Windows way ("...\Publisher\Game") with "\" turned
// into "/", for the calls that reach the system without the Win32 layer.
std::string ToNativePath(std::string path);

// Start-up of the file layer, after the roots are set: the built-in cursor
// image, the hidden-name file, the assets folder and its packages, then,
// unless activex (the value of the setting "activex") is "1", the user and
// common folders.
void InitFileSystem(const TString& activex);
// Mounts the folder's packages and enters every file below it into the table.
void ScanAssetFolder(const TString& folder, const TString& prefix);
// Walks the table's names in order: the next name inside the folder after the
// given one (the first when the name is empty); without subfolders only names
// directly in the folder. False at the end.
bool FindNextAsset(const TString& folder, TString& name, bool subfolders);
// Empties the table (shutdown).
void ClearAssetTable();
// Enters a block of memory as a read-only file under the lower-cased name;
// the block must outlive every open of it. A size of 0 removes the entry.
void RegisterMemoryFile(const TString& name, const void* address, unsigned long size);
// Back to the state before start-up: table, hidden names, packages, roots and
// modes. For tests, which start the file layer more than once in a process.
void ResetFileSystem();

// The asset-name table: engine file names (lower-case when entered by
// resolution, registration or packages; as found on disk when scanned) to
// real paths or slice names, ordered bytewise. Hold the lock for any access.
using TAssetTable = std::map<TString, TString>;
TMutex& GetAssetTableLock();
TAssetTable& GetAssetTable();

}  // namespace VK50
