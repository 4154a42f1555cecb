// Decodes arbitrary bytes as an Ogg Vorbis sound file held in memory, both
// as the streaming data source and as the in-memory one, reading forwards,
// back, across and past the end the way OpenAL sources and refills do.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/sound/TOggDataSource.h"
#include "quiet_log.h"

using namespace VK50;

// Refused inputs log a line each; a log file keeps those lines out of the
// memory that the leak check scans after every run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1 << 17)) return 0;
  RegisterMemoryFile("fuzz.ogg", data, size);
  static std::vector<char> buffer(0x20000);
  for (bool streaming : {true, false}) {
    std::shared_ptr<TSoundDataSource> source = TSoundDataSource::Create("fuzz.ogg", streaming);
    if (!source) continue;
    const std::int64_t total = source->GetSize();
    source->GetLength();
    int position = 0;
    for (int i = 0; i < 8; ++i) {
      const int n = source->Read(buffer.data(), position, 0x8000);
      if (n < 0 || n > 0x8000) __builtin_trap();
      if (n == 0) break;
      position += n;
    }
    source->Read(buffer.data(), 0, 0x100);
    if (total > 0 && total < 0x7fffffff) {
      const int end = static_cast<int>(total);
      source->Read(buffer.data(), end / 2 + 1, 0x1000);
      source->Read(buffer.data(), end > 0x100 ? end - 0x100 : 0, 0x20000);
      source->Read(buffer.data(), end, 0x100);
      source->Read(buffer.data(), end + 0x10000, 0x100);
    }
  }
  RegisterMemoryFile("fuzz.ogg", data, 0);
  return 0;
}
