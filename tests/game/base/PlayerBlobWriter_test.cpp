// Every write of a player blob's halves goes through the settings' one
// writer (TSettings.h, property blobs), which refuses without a player: the
// sources of the engine, the game, the tools and the game's scripts are
// read, and any other place that writes a blob's bytes (SetBlob) or names a
// blob's count ("_data_size") is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/common/SourceFiles.h"

namespace {

namespace fs = std::filesystem;

// The one file allowed to write blob halves besides the database itself.
constexpr const char* kWriter = "game/base/TSettings.cpp";

bool IsComment(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && (line.compare(first, 2, "//") == 0 || line.compare(first, 2, "--") == 0);
}

// "file:line" of every line outside the database that writes blob bytes or
// names a blob's count.
std::vector<std::string> BlobHalfWriters(const fs::path& root) {
  std::vector<std::string> found;
  for (const source_files::TSourceFile& file :
       source_files::Read(root, {"core", "game", "tools", "assets/scripts"}, {".cpp", ".h", ".lua"})) {
    if (file.name.rfind("core/foundation/TPrefs", 0) == 0) continue;
    source_files::ForEachLine(file, [&](const std::string& line, int number) {
      if (IsComment(line)) return;
      if (line.find("SetBlob(") != std::string::npos || line.find("_data_size\"") != std::string::npos)
        found.push_back(file.name + ":" + std::to_string(number));
    });
  }
  return found;
}

TEST(PlayerBlobWriter, NoCodeButTheSettingsWriterWritesABlobHalf) {
  const std::vector<std::string> found = BlobHalfWriters(HM_SOURCE_ROOT);
  std::set<std::string> files;
  for (const std::string& place : found) {
    const std::string file = place.substr(0, place.find(':'));
    files.insert(file);
    EXPECT_EQ(file, kWriter) << place << " writes a player blob's half around the settings' writer";
  }
  // The scan sees the writer itself, so it reads the tree it should.
  EXPECT_EQ(files.count(kWriter), 1u);
}

}  // namespace
