/*
 * Wraps Win32 and C stdio for the generators. Paths are converted from UTF-8 to wide strings on
 * each call, and a file opened for reading is closed by the unique_ptr deleter on every return
 * path. The folder walk recurses through ScanFolder with an explicit depth count. Writing goes to
 * WriteWholeFile with the tag "generator".
 */
#include "tools/generators/GeneratorFiles.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/foundation/WholeFile.h"
#include "platform/win32.h"

using VK50::TString;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Holds a null pointer when _wfopen fails, which ReadPlainFile checks.
FilePtr OpenPlain(const TString& path, const char16_t* mode) {
  return FilePtr(_wfopen(reinterpret_cast<const WCHAR*>(VK50::Utf8ToWide(path).c_str()), mode));
}

std::u16string Wide(const TString& text) { return VK50::Utf8ToWide(text); }

void ScanFolder(ScanDirectoryContext& context, const TString& folder, const TString& ending, int depth) {
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileW(Wide(folder + "\\*.*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  // The first entry is the folder's own ".": hidden means a hidden folder.
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
    FindClose(find);
    return;
  }
  const int endingLength = ending.Length();
  do {
    const TString name = VK50::WideToUtf8(entry.cFileName);
    if (name == TString(".") || name == TString("..")) continue;
    const TString path = folder + "\\" + name;
    // Folders never reach the callback, whatever their names.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) == 0 && context.recurse && depth < kMaxScanDepth)
        ScanFolder(context, path, ending, depth + 1);
      continue;
    }
    const int length = name.Length();
    // The name must be longer than the ending, so a file named just "lua" does not match "lua",
    // while "a.lua" does.
    const bool matches = endingLength == 0 || (length > endingLength && StandsAtEnd(name, ending));
    if (matches && context.callback != nullptr) context.callback(path.Data());
  } while (FindNextFileW(find, &entry) != FALSE);
  FindClose(find);
}

}  // namespace

// Anchored search at the one offset where the ending could start; a negative offset means the text
// is shorter than the ending.
bool StandsAtEnd(const TString& text, const TString& ending) {
  const int at = text.Length() - ending.Length();
  return at >= 0 && text.Find(ending, TString::kAnchored, at) == at;
}

TString ReadPlainFile(const TString& path) {
  FilePtr file = OpenPlain(path, u"rb");
  if (file == nullptr) return TString();
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return TString();
  const long size = std::ftell(file.get());
  // An empty file gives an empty text, just as a missing file or one over kMaxGeneratorFileBytes
  // does.
  if (size <= 0 || static_cast<unsigned long>(size) > kMaxGeneratorFileBytes) return TString();
  std::rewind(file.get());
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<std::size_t>(size)]);
  if (bytes == nullptr) return TString();
  const std::size_t got = std::fread(bytes.get(), 1, static_cast<std::size_t>(size), file.get());
  // After a short read, only the bytes actually read are kept.
  return TString(bytes.get(), static_cast<int>(got));
}

bool PlainFileExists(const TString& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool ReplacePlainFile(const TString& path, const std::string& bytes) {
  return VK50::WriteWholeFile(path, bytes.data(), bytes.size(), "generator");
}

TString GetCurrentFolder() {
  WCHAR buffer[MAX_PATH + 1] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  // When the buffer is too small, the call reports a size above MAX_PATH, so an overlong folder
  // gives an empty text.
  if (length == 0 || length > MAX_PATH) return TString();
  return VK50::WideToUtf8(buffer);
}

void ScanDirectory(ScanDirectoryContext& context, const TString& folder, const TString& ending) {
  ScanFolder(context, folder, ending, 0);
}
