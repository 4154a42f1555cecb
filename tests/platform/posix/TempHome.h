// A throw-away home folder for one test: HOME points at a fresh temporary
// folder and the XDG_* and TMPDIR variables are cleared (restored afterwards),
// so the layer's folders, registry file and temporary folder all land inside it.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& Path() const { return mPath; }
  // Sets a variable for the rest of the test (restored by the destructor).
  void Set(const char* name, const std::string& value);

 private:
  std::string mPath;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSaved;
  void Save(const char* name);
};

// File utilities for fixtures.
void WriteFile(const std::string& path, const std::string& text);
std::string ReadWholeFile(const std::string& path);
bool IsFolder(const std::string& path);
