// The entry of a fuzz target built as a plain test (g++, no libFuzzer): runs
// the target once on the empty input and once on every file of the folders
// (or files) named on the command line, in name order, the way libFuzzer
// runs a corpus before it starts to mutate. A seed that crashes, or that the
// sanitizers report on, ends the process with a failure; a named folder that
// does not exist fails too, so a renamed target cannot run nothing quietly.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Defined by the targets that set something up first (quiet_log.h).
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

bool CollectInputs(const fs::path& path, std::vector<fs::path>& inputs) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) {
    inputs.push_back(path);
    return true;
  }
  if (!fs::is_directory(path, error)) {
    std::fprintf(stderr, "seed_runner: %s is neither a file nor a folder\n", path.c_str());
    return false;
  }
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  if (error) {
    std::fprintf(stderr, "seed_runner: cannot list %s\n", path.c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  inputs.insert(inputs.end(), files.begin(), files.end());
  return true;
}

// The input in an allocation of its own size, as libFuzzer gives it: ASan
// catches a read past its end, and even the empty input has an address.
void RunBytes(const std::vector<char>& bytes) {
  const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
}

bool RunFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "seed_runner: cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Named first, so that a crash report follows the name of its input.
  std::fprintf(stderr, "seed_runner: %s (%zu bytes)\n", path.c_str(), bytes.size());
  RunBytes(bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> inputs;
  bool ok = true;
  for (int i = 1; i < argc; ++i) ok = CollectInputs(argv[i], inputs) && ok;
  RunBytes({});
  int ran = 1;
  for (const fs::path& input : inputs) {
    if (RunFile(input)) {
      ++ran;
    } else {
      ok = false;
    }
  }
  std::fprintf(stderr, "seed_runner: %d inputs ran%s\n", ran, ok ? "" : ", some could not be read");
  return ok ? 0 : 1;
}
