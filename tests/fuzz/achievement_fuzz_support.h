// What the achievements' fuzz targets share: a script of its own with the
// achievements' Lua API, made from a Lua state whose memory is capped and
// whose running time is bounded by an instruction budget, so that hostile
// table text can neither exhaust memory nor loop for ever. Files, modules and
// coroutines are taken out of the state: an achievements table needs none.
#pragma once

#include <cstdlib>

#include <lua.hpp>

#include "core/script/TScript.h"
#include "game/achievements/AchievementBindings.h"
#include "game/achievements/TAchievementsManager.h"

namespace achievement_fuzz {

constexpr std::size_t kMemoryCap = 32u << 20;
constexpr int kHookEvery = 1000;
constexpr int kHookBudget = 2000;  // two million instructions

struct TLimits {
  std::size_t used = 0;
  int hooks = 0;
};

inline void* CappedAlloc(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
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

inline TLimits*& HookLimits() {
  static TLimits* limits = nullptr;
  return limits;
}

inline void CountHook(lua_State* state, lua_Debug*) {
  if (++HookLimits()->hooks > kHookBudget) luaL_error(state, "instruction budget spent");
}

// The process's manager bound to a fresh script; Done destroys both.
class TFuzzScript {
 public:
  TFuzzScript() {
    lua_State* state = lua_newstate(&CappedAlloc, &mLimits);
    HookLimits() = &mLimits;
    lua_sethook(state, &CountHook, LUA_MASKCOUNT, kHookEvery);
    mScript = new VK50::TScript(state);
    lua_pushlightuserdata(state, mScript);
    lua_setglobal(state, "_SCRIPT");
    for (const char* name : {"dofile", "loadfile", "require", "package", "coroutine", "module"}) {
      lua_pushnil(state);
      lua_setglobal(state, name);
    }
    mManager = TAchievementsManager::Create();
    RegisterAchievementBindings(mScript, mManager);
  }
  ~TFuzzScript() {
    TAchievementsManager::Destroy();
    delete mScript;
    HookLimits() = nullptr;
  }
  TFuzzScript(const TFuzzScript&) = delete;
  TFuzzScript& operator=(const TFuzzScript&) = delete;

  VK50::TScript* Script() const { return mScript; }
  TAchievementsManager* Manager() const { return mManager; }

 private:
  TLimits mLimits;
  VK50::TScript* mScript = nullptr;
  TAchievementsManager* mManager = nullptr;
};

}  // namespace achievement_fuzz
