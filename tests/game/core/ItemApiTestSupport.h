// A fixture for the game's item and animation functions as scripts call
// them: a game window made from Lua on the stage (its initialisation binds
// the game's Lua functions in the GUI script), the item window types, and
// Lua evaluation that turns any result (none included) into its text. The
// frame hooks are put back after each test.
#pragma once

#include <string>

#include "AniTestSupport.h"
#include "core/gui/TWindowManager.h"
#include "game/core/GameFrameHooks.h"
#include "game/core/GameWindowTypes.h"
#include "game/core/TImageWindow.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

class ItemApiTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    ResetGameFrameHooks();
    mScript->RegisterWindowType("GameWindow", &GameWindow);
    mScript->RegisterWindowType("ImageWindow", &ImageWindow);
    mScript->RegisterWindowType("GameItem", &GameItem);
    mScript->RegisterWindowType("GameItemEx", &GameItemEx);
    RunLua("function BeginGame() end");
    Build(mStage, "GameWindow { x = 0, y = 0, w = 1024, h = 768 }");
    mField = TGame::Get();
    ASSERT_NE(mField, nullptr);
    mField->SetFlag(VK50::kWindowVisible | VK50::kWindowEnabled, true);
  }
  void TearDown() override {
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

  // The chunk's first result through tostring ("nil" for none).
  std::string Eval(const std::string& chunk) {
    return LuaTextOf(Lua(), "((function() " + chunk + " end)())");
  }

  TGame* mField = nullptr;
};
