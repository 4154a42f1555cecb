// Reads arbitrary bytes as the inventory's saved constructor text. The reader
// must refuse anything but its own form without crashing, and whatever it
// accepts must write back to a text that reads to the same entries.
#include <cstddef>
#include <cstdint>

#include "game/items/TGameInventorySave.h"

namespace {

bool Same(const TInventoryItemText& a, const TInventoryItemText& b) {
  return a.name == b.name && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.image == b.image &&
         a.animation == b.animation && a.onBeginDrag == b.onBeginDrag && a.onEndDrag == b.onEndDrag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  std::vector<TInventoryItemText> entries;
  if (!ReadInventoryItemText(reinterpret_cast<const char*>(data), size, entries)) return 0;
  const VK50::TString text = WriteInventoryItemText(entries);
  std::vector<TInventoryItemText> again;
  if (!ReadInventoryItemText(text.Data(), static_cast<std::size_t>(text.ByteLength()), again)) __builtin_trap();
  if (again.size() != entries.size()) __builtin_trap();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!Same(entries[i], again[i])) __builtin_trap();
  }
  return 0;
}
