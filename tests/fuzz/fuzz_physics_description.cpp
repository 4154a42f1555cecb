// Builds a physics field from a fuzzed description: the input is Lua table
// text, evaluated in a state of its own (no libraries, memory capped,
// instructions budgeted), copied as plain data into the GUI script's state
// (functions become a stock callback that calls body and fixture methods),
// then the field is stepped, saved and restored. Every reader must hand
// Box2D only what its asserts accept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quiet_log.h"

#include "physics_fuzz_support.h"

namespace {

constexpr std::size_t kMemoryCap = 8u << 20;
constexpr int kHookEvery = 1000;
constexpr int kHookBudget = 200;  // two hundred thousand instructions
constexpr int kMaxDepth = 12;

struct TLimits {
  std::size_t used = 0;
  int hooks = 0;
};

TLimits* gLimits = nullptr;

void* CappedAlloc(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
  auto* limits = static_cast<TLimits*>(ud);
  if (newSize == 0) {
    std::free(block);
    limits->used -= oldSize;
    return nullptr;
  }
  if (newSize > oldSize && limits->used + (newSize - oldSize) > kMemoryCap) return nullptr;
  void* grown = std::realloc(block, newSize);
  if (grown != nullptr) limits->used = limits->used - oldSize + newSize;
  return grown;
}

void CountHook(lua_State* state, lua_Debug*) {
  if (++gLimits->hooks > kHookBudget) luaL_error(state, "instruction budget spent");
}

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
  TLimits limits;
  gLimits = &limits;
  lua_State* own = lua_newstate(&CappedAlloc, &limits);
  if (own == nullptr) return 0;
  lua_sethook(own, &CountHook, LUA_MASKCOUNT, kHookEvery);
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
  gLimits = nullptr;
  return 0;
}
