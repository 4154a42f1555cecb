/*
 * Checks the Lua functions that RegisterGameStateFunctions exposes over the TGameState singleton.
 * Scripts set and read state values, a '++' prefix increments a value, and the query functions
 * follow both the state and any added handler. Setup marks the platform as existing before
 * registering. Teardown destroys the singleton, so each test starts with a fresh one.
 */
#include "core/script/GameStateScript.h"

#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using namespace VK50;

namespace {

class RestartHandler : public TGameStateHandler {
 public:
  bool SetState(const TString&, const TString&) override { return false; }
  // It refuses every state change but answers true to the restart query, so a handler's answer can
  // be seen reaching the script.
  bool QueryRestartMode() override { return true; }
};

class GameStateFunctionsTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    TGameState::SetPlatformExists(true);
    RegisterGameStateFunctions(L(), TGameState::Instance());
  }
  void TearDown() override {
    TGameState::Destroy();
    TGameState::SetPlatformExists(false);
    ScriptFixture::TearDown();
  }
};

TEST_F(GameStateFunctionsTest, ScriptsReadAndWriteTheOneState) {
  Run("assert(GetState('never') == '')"
      "_SetState('level', 7) assert(GetState('level') == '7')"
      "_SetState('++level', 'ignored') assert(GetState('level') == '8')"
      "assert(QueryMuteGame() == false) _SetState('mute', 1) assert(QueryMuteGame() == true)"
      "assert(QueryRestartMode() == false) assert(QueryJumpToMenu() == false)");
  EXPECT_EQ(TGameState::Instance()->GetState("level"), "8");

  // Once this handler is added, the restart query answers true while the jump-to-menu query stays
  // false.
  TGameState::Instance()->AddHandler(new RestartHandler);
  Run("assert(QueryRestartMode() == true) assert(QueryJumpToMenu() == false)");
}

}  // namespace
