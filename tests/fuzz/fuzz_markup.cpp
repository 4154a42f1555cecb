// Runs the markup parser over arbitrary text the way the layout does: at
// every character position, skipping the characters of each tag it accepts.
// Stops the run when a tag claims characters beyond the text or the state's
// depths go negative.
#include <cstddef>
#include <cstdint>

#include "core/text/TTextMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const VK50::TString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
  VK50::TMarkupState state;
  state.Reset(VK50::TFont("fonts/arial", 20, VK50::TColor(1, 1, 1, 1)), 0.0f, VK50::TColor());
  const int length = text.Length();
  for (int i = 0; i < length;) {
    VK50::TMarkupResult result;
    if (!VK50::ParseMarkup(i, text, state, result)) {
      ++i;
      continue;
    }
    if (result.length <= 0 || i + result.length > length) __builtin_trap();
    if (state.fontDepth < 0 || state.alignDepth < 0) __builtin_trap();
    (void)state.CurrentFont().GetSize();
    (void)state.CurrentAlign();
    i += result.length;
  }
  return 0;
}
