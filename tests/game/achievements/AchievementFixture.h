// A plain script with the achievements' Lua API, the process's manager bound
// to it and the fake clock; entries are written as Lua text. Lua callbacks
// made by Recorder() append "<what>:<id>" to the global list "calls".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LuaTestHelpers.h"
#include "core/foundation/PlatformTime.h"
#include "core/script/TScript.h"
#include "game/achievements/AchievementBindings.h"
#include "game/achievements/TAchievementsManager.h"
#include "platform/posix/test_clock.h"

class AchievementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    VK50::SetPlatformStartTime(100000);
    mScript = std::make_unique<VK50::TScript>();
    mManager = TAchievementsManager::Create();
    RegisterAchievementBindings(mScript.get(), mManager);
    RunLuaText(Lua(),
               "calls = {}\n"
               "function Recorder(what) return function(id) calls[#calls + 1] = what .. ':' .. id end end");
  }
  void TearDown() override {
    // The achievements hold Lua values: they go before the script.
    TAchievementsManager::Destroy();
    SetAchievementStringTable(nullptr);
    mScript.reset();
    TGameTimer::PauseAll(false);
    platform_test::UseRealClock();
  }

  lua_State* Lua() const { return mScript->GetState(); }

  // Sets the global "Achievements" to the entries and loads it.
  bool Load(const std::string& entries) {
    RunLuaText(Lua(), "Achievements = {" + entries + "}");
    return mManager->LoadTable(mScript->GetGlobalTable("Achievements"));
  }

  TAchievement& Get(const char* id) {
    TAchievement* achievement = mManager->Find(id);
    EXPECT_NE(achievement, nullptr) << id;
    static TAchievement none;
    return achievement != nullptr ? *achievement : none;
  }

  // The callbacks recorded so far, joined by blanks.
  std::string Calls() {
    const int top = lua_gettop(Lua());
    luaL_dostring(Lua(), "return table.concat(calls, ' ')");
    std::string text = lua_tostring(Lua(), -1) != nullptr ? lua_tostring(Lua(), -1) : "<error>";
    lua_settop(Lua(), top);
    return text;
  }

  std::string LuaText(const std::string& expression) {
    const int top = lua_gettop(Lua());
    EXPECT_EQ(luaL_dostring(Lua(), ("return " + expression).c_str()), 0) << lua_tostring(Lua(), -1);
    std::string text = lua_tostring(Lua(), -1) != nullptr ? lua_tostring(Lua(), -1) : "<not text>";
    lua_settop(Lua(), top);
    return text;
  }

  double LuaNumber(const std::string& expression) {
    const int top = lua_gettop(Lua());
    EXPECT_EQ(luaL_dostring(Lua(), ("return " + expression).c_str()), 0) << lua_tostring(Lua(), -1);
    const double value = lua_tonumber(Lua(), -1);
    lua_settop(Lua(), top);
    return value;
  }

  static void AdvanceSeconds(double seconds) {
    platform_test::AdvanceFakeClock(static_cast<std::uint32_t>(seconds * 1000.0));
  }

  std::unique_ptr<VK50::TScript> mScript;
  TAchievementsManager* mManager = nullptr;
};
