// The whole program on the headless backend with a game window made by the
// main script, for the tests of the game's frame, event hook, cursors, tips
// and player settings. The screen is the game's own size, so that the first
// start's full screen shows the 1024x768 picture unscaled. Lua's "Record"
// appends its text to the test's journal, beside what the frame hooks
// record.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/EngineFixture.h"
#include "LuaTestHelpers.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TLuaConsole.h"
#include "core/gui/TWindowManager.h"
#include "game/base/GameFrameHooks.h"
#include "game/base/GameLuaText.h"
#include "game/base/TGameTimer.h"
#include "game/session/TGame.h"
#include "platform/posix/test_clock.h"
#include "platform/win32/headless/test_api.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

class GameHostTest : public EngineTest {
 protected:
  GameHostTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  void SetUp() override {
    EngineTest::SetUp();
    ResetGameFrameHooks();
    sJournal = &mJournal;
  }
  void TearDown() override {
    StopHost();
    ResetGameFrameHooks();
    TGame::SetSparkleCountdown(TGame::kFirstSparkleDelay);
    // What the game keeps process-wide goes back as the test found it: the
    // application active, the actions map empty, no console (it keeps the
    // cheat mode it first read).
    SetGameActive(true);
    ClearActions();
    VK50::TLuaConsole::Destroy();
    sJournal = nullptr;
    EngineTest::TearDown();
  }

  void WriteAsset(const std::string& name, const std::string& bytes) { WriteFile(Path("game/assets/" + name), bytes); }
  // The system's DejaVu Sans as the assets' "fonts/default.ttf".
  void LinkDefaultFont() {
    std::filesystem::create_directories(Path("game/assets/fonts"));
    std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    Path("game/assets/fonts/default.ttf"));
  }

  // Starts the host on a main script that runs `before`, then makes a game
  // window over the whole screen with the extra description keys.
  void StartGame(const std::string& before = "", const std::string& description = "") {
    WriteAsset("scripts/base/mainloop.lua",
               before + "\nMakeDialog { GameWindow { x = 0, y = 0, w = kMax, h = kMax " + description + " } }");
    headless::SetScreen(1024, 768);
    StartHost();
    mGame = TGame::Get();
    ASSERT_NE(mGame, nullptr);
    lua_pushcfunction(Lua(), &Record);
    lua_setglobal(Lua(), "Record");
  }

  lua_State* Lua() { return VK50::TWindowManager::Get()->GetScript()->GetState(); }
  void RunLua(const std::string& text) { RunLuaText(Lua(), text); }
  bool LuaBool(const std::string& expression) { return LuaBoolOf(Lua(), expression); }
  std::string LuaText(const std::string& expression) { return LuaTextOf(Lua(), expression); }

  // Hands one event to the game's hook, as the host does.
  void Event(int type, int code = 0, int x = 0, int y = 0) {
    VK50::TInputEvent event;
    event.type = type;
    event.code = code;
    event.x = x;
    event.y = y;
    EXPECT_TRUE(GameOnAppMessage(event));
  }

  // Frames of 20 ms of fake time until the condition holds; a real hang,
  // not a slow machine, reaches the bound.
  template <typename Condition>
  bool FramesUntil(Condition condition) {
    for (int pass = 0; pass < 3000; ++pass) {
      platform_test::AdvanceFakeClock(20);
      Host().GetMainLoop()->Idle();
      if (condition()) return true;
    }
    return false;
  }

  std::vector<std::string> TakeJournal() { return std::exchange(mJournal, {}); }
  static void Note(const std::string& text) {
    if (sJournal != nullptr) sJournal->push_back(text);
  }

  TGame* mGame = nullptr;
  std::vector<std::string> mJournal;

 private:
  static int Record(lua_State* state) {
    const char* text = lua_tostring(state, 1);
    Note(text != nullptr ? text : "<nil>");
    return 0;
  }
  static inline std::vector<std::string>* sJournal = nullptr;
};
