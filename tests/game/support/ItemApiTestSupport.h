// A fixture for the game's item and animation functions as scripts call
// them: a game window made from Lua on the stage (its initialisation binds
// the game's Lua functions in the GUI script), the item window types, and
// Lua evaluation that turns any result (none included) into its text, and a
// level of windows below the game made afresh for each case of a table. The
// frame hooks are put back after each test.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "AniTestSupport.h"
#include "core/gui/TWindowManager.h"
#include "game/base/GameFrameHooks.h"
#include "game/session/GameWindowTypes.h"
#include "game/base/TImageWindow.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

// A Lua chunk and the text of its first result.
struct TLuaCase {
  const char* chunk;
  const char* expected;
};

class ItemApiTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    ResetGameFrameHooks();
    mScript->RegisterWindowType("GameWindow", &GameWindow);
    mScript->RegisterWindowType("ImageWindow", &ImageWindow);
    mScript->RegisterWindowType("GameItem", &GameItem);
    mScript->RegisterWindowType("GameItemEx", &GameItemEx);
    mScript->RegisterWindowType("Progress", &Progress);
    RunLua("function BeginGame() end");
    Build(mStage, "GameWindow { x = 0, y = 0, w = 1024, h = 768 }");
    mField = TGame::Get();
    ASSERT_NE(mField, nullptr);
    mField->SetFlag(VK50::kWindowVisible | VK50::kWindowEnabled, true);
  }
  void TearDown() override {
    DropLevel();
    ResetGameFrameHooks();
    AniTest::TearDown();
  }

  // Builds the description's windows below the window.
  void Build(VK50::TWindow* parent, const std::string& text) {
    mManager->RunLuaWithWindow(parent, ("MakeDialog { " + text + " }").c_str());
  }
  VK50::TWindow* Find(const char* name, VK50::TWindow* root = nullptr) {
    return VK50::TWindow::FindChild(root != nullptr ? root : mStage, name, -1);
  }
  TGameItem* Item(const char* name, VK50::TWindow* root = nullptr) { return TGameItem::Cast(Find(name, root)); }

  // A window "level" over the game field holding the children, in place of
  // the one before, and the game item "outside" on the stage, outside the
  // game, at (x, 700).
  void BuildLevel(const std::string& children, int outsideX = 0) {
    DropLevel();
    Build(mField, "Window { name = 'level', w = 1024, h = 768, " + children + " }");
    if (Find("outside") == nullptr) {
      Build(mStage, "GameItem { name = 'outside', x = " + std::to_string(outsideX) + ", y = 700, w = 10, h = 10 }");
    }
  }
  void DropLevel() {
    if (VK50::TWindow* level = Find("level")) {
      level->GetParent()->RemoveChild(level);
      delete level;
    }
  }
  // Each case after prepare (a fresh level).
  template <std::size_t N>
  void CheckCases(const TLuaCase (&cases)[N], const std::function<void()>& prepare) {
    for (const TLuaCase& c : cases) {
      SCOPED_TRACE(c.chunk);
      prepare();
      EXPECT_EQ(Eval(c.chunk), c.expected);
    }
  }

  // Whether a log line since the last look is the function's refusal of a
  // script number that is not a number.
  bool RefusedNotANumber(const std::string& function) {
    return mLog.Contains("ERROR: " + function + ": refused a value that is not a number");
  }

  // The chunk's first result through tostring ("nil" for none).
  std::string Eval(const std::string& chunk) {
    return LuaTextOf(Lua(), "((function() " + chunk + " end)())");
  }

  TGame* mField = nullptr;
};
