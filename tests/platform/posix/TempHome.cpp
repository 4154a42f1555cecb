/*
 * Implements TempHome: it makes a fresh folder with mkdtemp, saves and unsets each listed
 * variable, and points HOME at the folder. Set saves a variable before changing it, and the
 * destructor restores every saved value and removes the folder.
 */
#include "TempHome.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
const char* const kVariables[] = {"HOME",          "XDG_DATA_HOME",       "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR",
                                  "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR", "TMPDIR", "GAME_DEBUG_OUTPUT"};
}

TempHome::TempHome() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/home-XXXXXX";
  mPath = mkdtemp(pattern.data());
  for (const char* name : kVariables) {
    Save(name);
    unsetenv(name);
  }
  setenv("HOME", mPath.c_str(), 1);
}

TempHome::~TempHome() {
  // Restoring in reverse lets the earliest save win: a HOME saved by the constructor and again by
  // Set ends at its value from before the test.
  for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
    if (it->second.first)
      setenv(it->first.c_str(), it->second.second.c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(mPath, ignored);
}

void TempHome::Save(const char* name) {
  const char* value = std::getenv(name);
  // The flag separates an unset variable from an empty one, so an unset variable is unset again
  // rather than set to "".
  mSaved.push_back({name, {value != nullptr, value != nullptr ? value : ""}});
}

void TempHome::Set(const char* name, const std::string& value) {
  Save(name);
  setenv(name, value.c_str(), 1);
}

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is on disk when this
  // returns.
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
