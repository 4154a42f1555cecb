// Reads a saved record of arbitrary bytes back through the byte buffer, the
// way saved games come back from the user's folder: the first bytes choose
// the sequence of reads, the rest is the record.
#include <cstddef>
#include <cstdint>

#include "core/foundation/TBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const std::size_t ops = data[0] % 32 + 1;
  if (size < 1 + ops) return 0;
  VK50::TBuffer buffer;
  buffer.AppendBytes(data + 1 + ops, static_cast<std::int32_t>(size - 1 - ops));
  buffer.SetPosition(0);
  for (std::size_t i = 0; i < ops && !buffer.Failed(); ++i) {
    switch (data[1 + i] % 8) {
      case 0: (void)buffer.ReadInt(); break;
      case 1: (void)buffer.ReadFloat({-1e6f, 1e6f}); break;
      case 2: (void)buffer.ReadByte(); break;
      case 3: (void)buffer.ReadVec2({-1e6f, 1e6f}); break;
      case 4: (void)buffer.ReadVec3({-1e6f, 1e6f}); break;
      case 5: (void)buffer.ReadString(); break;
      case 6: {
        VK50::TBuffer blob;
        (void)buffer.ReadBlob(blob);
        break;
      }
      default: (void)buffer.ReadInt({-1000, 1000}); break;
    }
  }
  return 0;
}
