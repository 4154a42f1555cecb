// The game item tests' fixture: the animation fixture (stage, fake clock,
// optional game) with "GameItem" registered, the screen input unlocked
// after each test, and items made from description text inside a parent
// window of a given size.
#pragma once

#include <string>

#include "AniTestSupport.h"
#include "game/items/TGameItem.h"

class ItemTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    mScript->RegisterWindowType("GameItem", &GameItem);
  }
  void TearDown() override {
    SetScreenInputLocked(false);
    AniTest::TearDown();
  }

  // A game on the stage as "GameField" with the screen input unlocked.
  TGame* StartField() {
    TGame* game = StartGame(true);
    SetScreenInputLocked(false);
    return game;
  }

  // An item made from the keys (Lua table fields, without braces) in a
  // parent window "p<n>" of the size.
  TGameItem* Make(const std::string& keys, int parentW = 400, int parentH = 300) {
    const std::string n = std::to_string(++mCount);
    RunLua("MakeDialog { Window { name = 'p" + n + "', w = " + std::to_string(parentW) +
           ", h = " + std::to_string(parentH) + ", GameItem { name = 'item" + n + "', " + keys + " } } }");
    return TGameItem::Cast(VK50::TWindow::FindChild(mScreen, ("item" + n).c_str(), -1));
  }

  int mCount = 0;
};
