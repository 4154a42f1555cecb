// Rewrites arbitrary bytes as a Lua binary chunk without debug information:
// malformed chunks must be refused without reading outside the input, and a
// chunk that was stripped once must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/script/LuaChunk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 20)) return 0;
  const std::string chunk(reinterpret_cast<const char*>(data), size);
  std::string stripped;
  if (!VK50::StripLuaChunk(chunk, stripped)) return 0;
  std::string again;
  if (!VK50::StripLuaChunk(stripped, again) || again != stripped) std::abort();
  return 0;
}
