// Plain files of the developer generators: paths relative to the current
// folder (with "\" or "/"), reached through the platform's Win32 file calls,
// not engine file names.
//
// Rules:
// - Readers cap what they read (kMaxGeneratorFileBytes) and answer an empty
//   text for a missing, unreadable or oversized file.
// - ReplacePlainFile writes through the one writer of whole files
//   (core/foundation/WholeFile.h): never a half-written file, never through
//   a link at the name, and a failure logged with its reason.
// - Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/foundation/TString.h"
// GetFileSizeByName and IsDirectory, over the same platform file calls.
#include "game/base/FileStream.h"

inline constexpr std::uint32_t kMaxGeneratorFileBytes = 64u * 1024u * 1024u;
inline constexpr int kMaxScanDepth = 32;

// The file's bytes; empty when it cannot be read.
VK50::TString ReadPlainFile(const VK50::TString& path);
bool PlainFileExists(const VK50::TString& path);
// Whether the text ends with the ending.
bool StandsAtEnd(const VK50::TString& text, const VK50::TString& ending);
// Writes the bytes to the path (created or replaced); false, with the old
// file untouched, when it cannot.
bool ReplacePlainFile(const VK50::TString& path, const std::string& bytes);
// The current folder.
VK50::TString GetCurrentFolder();

// A folder walk: the callback gets the path of each file whose name ends
// with the ending (case-sensitive; any name when the ending is empty).
struct ScanDirectoryContext {
  void (*callback)(const char* path) = nullptr;
  bool recurse = false;
};

// Lists folder + "\*.*" in the platform's order; skips a hidden folder (its
// "." entry is hidden), "." and "..", and hidden sub-folders; recurses into
// the others when the context says so, at most kMaxScanDepth folders deep
// (a folder link that loops ends there).
void ScanDirectory(ScanDirectoryContext& context, const VK50::TString& folder, const VK50::TString& ending);
