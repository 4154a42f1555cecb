// Opens arbitrary bytes as the preferences database file, the way a damaged
// or hostile "prefsdb2.dat" would be opened. The first byte chooses the form:
// odd seals the rest under the fixed test key first, so that the view parser
// behind the cipher is reached; even takes the rest as the raw file. A file
// that does not open must come out of the storage byte for byte unchanged.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "core/foundation/TPrefsStorage.h"
#include "platform/posix/test_api.h"

using namespace VK50;

namespace {

const char* const kTestKey = "fuzzing key, not a real one";

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzzprefs-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) abort();
    platform_test::CaptureDebugOutput(true);
    return pattern;
  }();
  return folder;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  const std::string path = Folder() + "/prefsdb2.dat";
  unlink((path + ".bak").c_str());
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    file = SealPrefsFile(file, kTestKey);
  } else {
    TPrefsData views;
    ParsePrefsData(data + 1, size - 1, views);
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
  }
  bool readable = false;
  {
    TPrefsStorage storage(path.c_str(), kTestKey, "fuzz");
    readable = storage.CanWrite();
    storage.SetUser(2, "k", "v");
    storage.GetUser(1, "k");
    storage.RemoveUser(0);
  }
  if (!readable && ReadAll(path) != file) abort();
  platform_test::TakeDebugOutput();
  return 0;
}
