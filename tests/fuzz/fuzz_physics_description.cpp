// Builds a physics field from a fuzzed description: the input is Lua table
// text, evaluated in a state of its own (no libraries; memory capped and
// instructions budgeted as for the achievements' tables), copied as plain
// data into the GUI script's state (functions become a stock callback that
// calls body and fixture methods), then the field is stepped, saved and
// restored. Every reader must hand
// Box2D only what its asserts accept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quiet_log.h"

#include "achievement_fuzz_support.h"
#include "physics_fuzz_support.h"

namespace {

constexpr int kMaxDepth = 12;

// Pushes onto `to` a copy of the value at `index` of `from`: numbers,
// strings, booleans and tables (to a depth, within a budget of entries);
// functions become FuzzCallback; anything else nil. At the top level only
// string keys are kept, as a window description's.
void Copy(lua_State* from, int index, lua_State* to, int depth, int& budget) {
  switch (lua_type(from, index)) {
    case LUA_TNUMBER: lua_pushnumber(to, lua_tonumber(from, index)); return;
    case LUA_TBOOLEAN: lua_pushboolean(to, lua_toboolean(from, index)); return;
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(from, index, &length);
      lua_pushlstring(to, text, length);
      return;
    }
    case LUA_TFUNCTION: lua_getglobal(to, "FuzzCallback"); return;
    case LUA_TTABLE: break;
    default: lua_pushnil(to); return;
  }
  lua_newtable(to);
  if (depth >= kMaxDepth) return;
  if (index < 0) index = lua_gettop(from) + index + 1;
  lua_pushnil(from);
  while (lua_next(from, index) != 0) {
    const int keyType = lua_type(from, -2);
    const bool keep = keyType == LUA_TSTRING || (depth > 0 && keyType == LUA_TNUMBER);
    if (keep && --budget > 0) {
      Copy(from, -2, to, kMaxDepth, budget);
      Copy(from, -1, to, depth + 1, budget);
      lua_rawset(to, -3);
    }
    lua_pop(from, 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 12)) return 0;
  // The achievements' capped allocator and instruction budget.
  achievement_fuzz::TLimits limits;
  achievement_fuzz::HookLimits() = &limits;
  lua_State* own = lua_newstate(&achievement_fuzz::CappedAlloc, &limits);
  if (own == nullptr) return 0;
  lua_sethook(own, &achievement_fuzz::CountHook, LUA_MASKCOUNT, achievement_fuzz::kHookEvery);
  const std::string text = "return " + std::string(reinterpret_cast<const char*>(data), size);
  if (luaL_loadbuffer(own, text.data(), text.size(), "description") == 0 && lua_pcall(own, 0, 1, 0) == 0 &&
      lua_istable(own, -1)) {
    lua_State* gui = physics_fuzz::GuiState();
    const int top = lua_gettop(gui);
    int budget = 4096;
    Copy(own, -1, gui, 0, budget);
    physics_fuzz::RunField(nullptr, 0);
    lua_settop(gui, top);
  }
  lua_close(own);
  achievement_fuzz::HookLimits() = nullptr;
  return 0;
}
