// Folder listing through the Win32 layer (case-insensitive folder names,
// "\" or "/" separators). "." and ".." are never reported; the order is the
// system's.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"

namespace VK50 {

class TDirectoryIterator {
 public:
  explicit TDirectoryIterator(const TString& folder) : mFolder(folder) {}
  ~TDirectoryIterator();
  TDirectoryIterator(const TDirectoryIterator&) = delete;
  TDirectoryIterator& operator=(const TDirectoryIterator&) = delete;

  // The next entry's name (UTF-8) and whether it is a folder; false when
  // there are no more or the folder cannot be listed.
  bool Next(TString& name, bool& isFolder);

 private:
  TString mFolder;
  std::intptr_t mSearch = -1;  // the find handle, -1 before the first entry
};

// A new iterator for the folder; no search is started yet.
TDirectoryIterator* OpenDirectorySearch(const TString& folder);
// Closes the search, deletes the iterator and clears the pointer.
void CloseDirectorySearch(TDirectoryIterator*& iterator);

}  // namespace VK50
