// Reads the saved script-variable text of arbitrary bytes as data, the way
// a progress load does, and sets what it accepts in a Lua state. The reader
// must refuse everything else without crashing, and never run the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "quiet_log.h"

#include "game/base/LuaDataReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  std::vector<TLuaAssignment> assignments;
  std::string error;
  if (!ReadLuaData(reinterpret_cast<const char*>(data), size, assignments, error)) return 0;
  // Without libraries: a text that ran would find nothing to call.
  lua_State* state = luaL_newstate();
  (void)ApplyLuaData(state, assignments);
  lua_close(state);
  return 0;
}
