// A fixture for animation commands and game windows: the light game window
// fixture with a stage window inside a modal dialog (so windows get their
// animation tasks), the fake clock, Lua tables made from text, and an
// optional game controller (not initialised) whose frame time the tests
// step.
#pragma once

#include <memory>
#include <string>

#include "GameWindowFixture.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/session/TGame.h"
#include "platform/posix/test_clock.h"

class AniTest : public GameWindowTest {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(100000);
    RunLua("MakeDialog { Window { name = 'stage', w = 1024, h = 768 } }");
    mStage = VK50::TWindow::FindChild(mScreen, "stage", -1);
    ASSERT_NE(mStage, nullptr);
  }
  void TearDown() override {
    if (mGame != nullptr && mGame->GetParent() != nullptr) mGame->GetParent()->RemoveChild(mGame);
    delete mGame;
    platform_test::UseRealClock();
  }

  // The table the Lua expression makes.
  std::unique_ptr<VK50::TLuaTable> Table(const std::string& expression) {
    RunLua("gTable = " + expression);
    lua_getglobal(Lua(), "gTable");
    return std::make_unique<VK50::TLuaTable>(Lua());
  }

  // A game controller (outside the tree, or on the stage as "GameField"):
  // its frame time drives fades of windows without an own timer.
  TGame* StartGame(bool onStage = false) {
    mGame = new TGame;
    mGame->Update();
    if (onStage) {
      mGame->SetName("GameField");
      mGame->SetFlag(VK50::kWindowVisible | VK50::kWindowEnabled, true);
      mStage->AddChild(mGame, false);
    }
    return mGame;
  }
  // Advances the clock and the game's frame time by the milliseconds.
  void Step(int ms) {
    platform_test::AdvanceFakeClock(static_cast<DWORD>(ms));
    if (mGame != nullptr) mGame->Update();
  }

  VK50::TWindow* mStage = nullptr;
  TGame* mGame = nullptr;
};
