// Reads saved scene state of arbitrary bytes back the way it comes from the
// user's folder: the first byte chooses the reader (window-state records,
// an animation list, a path's point block), the rest is the saved data.
// Every reader must refuse damage without crashing or allocating by a count
// it read.
#include <cstddef>
#include <cstdint>

#include "quiet_log.h"

#include "core/foundation/TBuffer.h"
#include "game/core/SaveSpiders.h"
#include "game/core/TAni.h"
#include "game/core/TAniList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  VK50::TBuffer buffer;
  buffer.AppendBytes(data + 1, static_cast<std::int32_t>(size - 1));
  buffer.SetPosition(0);
  switch (data[0] % 3) {
    case 0: {
      SerializeSpider loader(SerializeSpider::kLoad);
      (void)loader.ReadRecords(buffer);
      break;
    }
    case 1: {
      TAniList list;
      (void)list.Deserialize(buffer);
      break;
    }
    default: {
      TAniPathMove path;
      (void)path.ReadPoints(buffer);
      break;
    }
  }
  return 0;
}
