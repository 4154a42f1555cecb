// Items the game makes through the script while its flow waits for
// messages: a script function called on top of the wait (the click path's
// "ItemFound") sends an item with a countable name to the inventory, and
// the stack entry is made at once from its description, by
// "InitCountableItems" when the script has one.
#include <gtest/gtest.h>

#include "GameHostFixture.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameItem.h"

using namespace VK50;

namespace {

class ItemScriptGameTest : public GameHostTest {
 protected:
  // Starts the game with the item "gem" (countable name "gems") and a flow
  // that then waits for messages, as the game's own flow does.
  void StartWaitingGame(const std::string& functions) {
    WriteAsset("scripts/base/mainloop.lua",
               functions +
                   "\nMakeDialog { GameWindow { x = 0, y = 0, w = kMax, h = kMax,"
                   " GameItem { name = 'gem', countableName = 'gems', state = 1, x = 10, y = 10, w = 10, h = 10 } } }\n"
                   "return function() while true do WaitForMessage() end end");
    headless::SetScreen(1024, 768);
    StartHost();
    mGame = TGame::Get();
    ASSERT_NE(mGame, nullptr);
    ASSERT_TRUE(VK50::GetGuiScript()->IsSuspended());
  }
};

TEST_F(ItemScriptGameTest, AStackEntryIsMadeAtOnceUnderACallOnTopOfTheWaitingFlow) {
  const struct {
    const char* functions;
    const char* made;  // what InitCountableItems saw of the description
  } cases[] = {
      {"", "nil"},
      {"function InitCountableItems(t) gMade = t.name .. ' ' .. t.x return GameItem(t) end", "gems 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.functions);
    StartWaitingGame(std::string(c.functions) + "\nfunction ItemFound(name) SetItemState(name, 16) end");
    CallLuaWithItemName(VK50::GetGuiScript(), "ItemFound", "gem");
    TGameItem* entry = TGameItem::Cast(TWindow::FindChild(mGame, "gems", -1));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->HasState(itUsable));
    ASSERT_EQ(mGame->GetMovingToInventory().size(), 1u);
    EXPECT_EQ(mGame->GetMovingToInventory().front(), entry);
    EXPECT_EQ(LuaText("gMade"), c.made);
    StopHost();
  }
}

}  // namespace
