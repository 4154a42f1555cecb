#include "core/foundation/TDirectoryIterator.h"

#include "platform/win32.h"

namespace VK50 {

TDirectoryIterator::~TDirectoryIterator() {
  if (mSearch != -1) _findclose(mSearch);
}

bool TDirectoryIterator::Next(TString& name, bool& isFolder) {
  _wfinddata_t entry;
  if (mSearch == -1) {
    const std::u16string pattern = Utf8ToWide(mFolder + TString("/*"));
    mSearch = _wfindfirst(pattern.c_str(), &entry);
    if (mSearch == -1) return false;
  } else if (_wfindnext(mSearch, &entry) != 0) {
    return false;
  }
  for (;;) {
    // Only entries named exactly "." or ".." are skipped; a name such as ".profile" is still
    // reported.
    const bool dots = entry.name[0] == u'.' && (entry.name[1] == 0 || (entry.name[1] == u'.' && entry.name[2] == 0));
    if (!dots) break;
    if (_wfindnext(mSearch, &entry) != 0) return false;
  }
  // The layer's names end within the record; make sure of it all the same.
  entry.name[sizeof entry.name / sizeof entry.name[0] - 1] = 0;
  // The last slot is zeroed, so the conversion stops within the record.
  name = WideToUtf8(entry.name);
  isFolder = (entry.attrib & _A_SUBDIR) != 0;
  return true;
}

TDirectoryIterator* OpenDirectorySearch(const TString& folder) { return new TDirectoryIterator(folder); }

void CloseDirectorySearch(TDirectoryIterator*& iterator) {
  delete iterator;
  iterator = nullptr;
}

}  // namespace VK50
