// Reads arbitrary bytes as the saved record of a spline-moving item. The
// record must be refused whole when it is damaged, without crashing or
// allocating by a length it read.
#include <cstddef>
#include <cstdint>

#include "quiet_log.h"

#include "core/foundation/TBuffer.h"
#include "game_window_fuzz_support.h"
#include "game/items/TGameItemEx.h"

using game_window_fuzz::Screen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  auto* item = new TGameItemEx;
  item->SetName("item");
  Screen()->AddChild(item, false);
  VK50::TBuffer buffer;
  buffer.AppendBytes(data, static_cast<std::int32_t>(size));
  buffer.SetPosition(0);
  item->Deserialize(buffer);
  Screen()->RemoveChild(item);
  delete item;
  return 0;
}
