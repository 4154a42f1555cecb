// A throw-away game folder for file-layer tests: "<dir>/assets" and the roots
// "<dir>/user", "<dir>/common", "<dir>/desktop" and "<dir>/temp" exist,
// "<dir>/documents" does not. The working folder moves to <dir> and the file
// layer starts from scratch with these roots and without platform
// information; everything is put back afterwards.
#pragma once

#include <string>

class TempGameFolder {
 public:
  TempGameFolder();
  ~TempGameFolder();
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;

  // The absolute path of a name relative to the folder.
  std::string Path(const std::string& relative) const;
  // Writes a file, creating its folders.
  void Write(const std::string& relative, const std::string& bytes) const;
  // The file's bytes, or "<none>".
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeFolder(const std::string& relative) const;

 private:
  std::string mDir;
  std::string mSavedFolder;
};

// The whole content of an engine file read through TFile, or "<none>" when
// it does not open for reading.
std::string ReadEngineFile(const char* name);
// Writes through TFile in the mode (1 write, 2 append); false when it does not open.
bool WriteEngineFile(const char* name, const std::string& bytes, int mode = 1);
