// The project's own source files, for the tests that keep a rule over all of
// them (a scan that names every place going around the one way of doing a
// thing). Each regular file under the folders with one of the endings, named
// relative to the root with '/', in name order so a report reads the same on
// every run.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace source_files {

struct TSourceFile {
  std::string name;  // relative to the root, e.g. "core/script/TScript.cpp"
  std::string text;
};

inline std::vector<TSourceFile> Read(const std::filesystem::path& root, std::initializer_list<const char*> folders,
                                     std::initializer_list<const char*> endings = {".cpp", ".h"}) {
  std::vector<TSourceFile> files;
  for (const char* folder : folders) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string ending = entry.path().extension().string();
      if (std::none_of(endings.begin(), endings.end(), [&](const char* e) { return ending == e; })) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      files.push_back({entry.path().lexically_relative(root).generic_string(), text.str()});
    }
  }
  std::sort(files.begin(), files.end(), [](const TSourceFile& a, const TSourceFile& b) { return a.name < b.name; });
  return files;
}

// Calls line(text, number) for each line of the file, numbered from 1.
template <typename Line>
void ForEachLine(const TSourceFile& file, const Line& line) {
  std::istringstream in(file.text);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) line(text, number);
}

}  // namespace source_files
