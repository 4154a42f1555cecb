#include "tests/common/GameStandIns.h"

#include <gtest/gtest.h>

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"

namespace {

using namespace VK50;

class TKeyWindow : public TWindow {
 public:
  bool OnKeyDown(std::uint8_t key, int) override {
    mKeys.push_back(key);
    return true;
  }
  std::vector<int> mKeys;
};

TEST(GameStandInsTest, TheGamesEventHookHandsEventsToTheWindowManager) {
  SetStandInEventHook(nullptr);
  auto* manager = new TWindowManager;
  auto* screen = new TScreen;
  screen->SetSize(1024, 768);
  manager->SetScreen(screen);
  auto* window = new TKeyWindow;
  screen->AddChild(window, false);
  manager->SetFocus(window);
  TInputEvent key;
  key.type = 7;
  key.code = 'K';
  // Type 7 is the key-down event here, as the recorded 'K' shows.
  EXPECT_TRUE(StandInHooks().onAppMessage(key));
  EXPECT_EQ(window->mKeys, std::vector<int>{'K'});
  delete manager;
}

}  // namespace
