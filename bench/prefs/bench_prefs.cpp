// The preferences database with 8 players holding a 256 KiB save each:
// opening it (read, decipher, parse) and one commit of a changed value
// (seal, write, sync, read back, rotate the backup, rename, sync the folder),
// measured in the same run as the floor of any durable save of that many
// bytes: one plain write of the file followed by fsync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/foundation/FileSystem.h"
#include "core/foundation/TPrefsDB.h"

namespace {

namespace fs = std::filesystem;
using namespace VK50;

const char* const kKey = "benchmark key";
constexpr int kPlayers = 8;
constexpr int kSaveBytes = 256 * 1024;

// A user folder holding the database, made once per process.
const std::string& UserFolder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "bench-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    SetFolderRoots(pattern.c_str(), "", "", "", "");
    std::string save(kSaveBytes, '\0');
    for (int i = 0; i < kSaveBytes; ++i) save[static_cast<std::size_t>(i)] = static_cast<char>(i * 31 + i / 7);
    TPrefsDB db(kKey, "bench");
    for (int p = 0; p < kPlayers; ++p) {
      db.SetString(p, "name", TString::Printf("player %d", p), false);
      db.SetBlob("save", save.data(), kSaveBytes, p, false);
    }
    db.Commit();
    return pattern;
  }();
  return folder;
}

void BM_OpenDatabase(benchmark::State& state) {
  UserFolder();
  for (auto _ : state) {
    TPrefsDB db(kKey, "bench");
    benchmark::DoNotOptimize(db.GetUserCount());
  }
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);

void BM_CommitChangedValue(benchmark::State& state) {
  UserFolder();
  TPrefsDB db(kKey, "bench");
  int n = 0;
  for (auto _ : state) db.SetInt("counter", ++n, -1, true);
  state.counters["file MiB"] =
      static_cast<double>(fs::file_size(UserFolder() + "/prefsdb2.dat")) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CommitChangedValue)->Unit(benchmark::kMillisecond);

void BM_PlainWriteAndSyncSameSize(benchmark::State& state) {
  const std::string path = UserFolder() + "/plain.dat";
  const std::string bytes(fs::file_size(UserFolder() + "/prefsdb2.dat"), 'x');
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
    fsync(fd);
    close(fd);
  }
  unlink(path.c_str());
}
BENCHMARK(BM_PlainWriteAndSyncSameSize)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(UserFolder(), ignored);
  return 0;
}
