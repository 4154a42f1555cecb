/*
 * Builds the throw-away game folder. The constructor makes a unique temporary directory and its
 * subfolders, moves the working folder there, and resets the file layer onto the new roots. The
 * destructor resets the file layer, restores the working folder and deletes the directory. Path
 * joins names under the directory, and the remaining helpers read and write either directly on
 * disk or through the engine's TFile.
 */
#include "tests/common/TempGameFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/foundation/FileSystem.h"
#include "core/foundation/TFile.h"

namespace fs = std::filesystem;
using namespace VK50;

TempGameFolder::TempGameFolder() {
  std::string pattern = (fs::temp_directory_path() / "gamefolder-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, which is why pattern is a modifiable string.
  mDir = mkdtemp(pattern.data());
  for (const char* folder : {"assets", "user", "common", "desktop", "temp"}) fs::create_directory(Path(folder));
  mSavedFolder = fs::current_path().string();
  fs::current_path(mDir);
  // Platform information is cleared before the reset. The documents root is passed in but is never
  // created.
  SetPlatformInfo(nullptr);
  ResetFileSystem();
  SetFolderRoots(Path("user").c_str(), Path("common").c_str(), Path("desktop").c_str(), Path("temp").c_str(),
                 Path("documents").c_str());
}

TempGameFolder::~TempGameFolder() {
  SetPlatformInfo(nullptr);
  ResetFileSystem();
  // The working folder is restored before removal so the process is not left inside a deleted
  // directory. Errors from remove_all are ignored.
  fs::current_path(mSavedFolder);
  std::error_code ignored;
  fs::remove_all(mDir, ignored);
}

std::string TempGameFolder::Path(const std::string& relative) const { return mDir + "/" + relative; }

void TempGameFolder::Write(const std::string& relative, const std::string& bytes) const {
  fs::create_directories(fs::path(Path(relative)).parent_path());
  std::ofstream(Path(relative), std::ios::binary) << bytes;
}

std::string TempGameFolder::Read(const std::string& relative) const {
  std::ifstream file(Path(relative), std::ios::binary);
  if (!file) return "<none>";
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool TempGameFolder::Exists(const std::string& relative) const { return fs::exists(Path(relative)); }

void TempGameFolder::MakeFolder(const std::string& relative) const { fs::create_directories(Path(relative)); }

std::string ReadEngineFile(const char* name) {
  TFile file;
  if (!file.Open(name, 0)) return "<none>";
  // Sizes the buffer to the reported length, then shrinks it to the count Read returned in case
  // fewer bytes came.
  std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
  bytes.resize(file.Read(bytes.data(), static_cast<unsigned>(bytes.size())));
  return bytes;
}

bool WriteEngineFile(const char* name, const std::string& bytes, int mode) {
  TFile file;
  if (!file.Open(name, mode)) return false;
  return file.Write(bytes.data(), static_cast<unsigned>(bytes.size())) == bytes.size();
}
