// The level switch: the strip follows the slider named "switchlevelslider"
// only, "EnableLevelButton" turns buttons on and nothing else, and does
// nothing once the window is gone; the demo's switch opens through
// "RunDebugSwitch".
#include "tools/debug/TDebugSwitch.h"

#include <memory>

#include "GameWindowFixture.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"
#include "core/gui/TSlider.h"
#include "game/session/TGame.h"
#include "game/items/TGameItem.h"

using VK50::TWindow;

namespace {

// The fixture registers the DebugSwitch and GameItem window types so that the Lua MakeDialog text
// in each test can build them.
class DebugSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("DebugSwitch", &DebugSwitch);
    mWindows->script->RegisterWindowType("GameItem", &GameItem);
  }
  lua_State* Lua() { return mWindows->script->GetState(); }
  // A 300 x 200 switch with an 800-pixel strip at x = 10.
  TDebugSwitch* Make() {
    // The strip named "it_debug_switch_buttons" is 800 tall inside a 200-tall switch, so it can
    // scroll 600 pixels. It holds one button and one plain window, which the EnableLevelButton
    // test uses.
    RunLuaText(Lua(),
               "MakeDialog { DebugSwitch { name = 'sw', x = 0, y = 0, w = 300, h = 200,"
               "  Slider { name = 'switchlevelslider', x = 280, y = 0, w = 16, h = 200 },"
               "  Slider { name = 'otherslider', x = 260, y = 0, w = 16, h = 200 },"
               "  GameItem { name = 'it_debug_switch_buttons', x = 10, y = 0, w = 200, h = 800,"
               "    Button { name = 'level_a', type = 1, x = 0, y = 0, w = 200, h = 50 },"
               "    Window { name = 'plain', x = 0, y = 60, w = 200, h = 50 } } } }");
    return TDebugSwitch::Cast(TWindow::FindChild(mWindows->screen, "sw", -1));
  }
  TWindow* Find(const char* name) { return TWindow::FindChild(mWindows->screen, name, -1); }
  VK50::TSlider* Slider(const char* name) { return dynamic_cast<VK50::TSlider*>(Find(name)); }

  LogCapture mLog;
  std::unique_ptr<TestWindows> mWindows;
};

TEST_F(DebugSwitchTest, TheStripFollowsItsSliderOnly) {
  TDebugSwitch* sw = Make();
  ASSERT_NE(sw, nullptr);
  TWindow* strip = Find("it_debug_switch_buttons");
  ASSERT_NE(strip, nullptr);
  Slider("switchlevelslider")->SetValue(1, false);
  // Bottom-aligned: 800 - 200 above the top.
  EXPECT_EQ(strip->GetRect(), VK50::TRect(10, -600, 210, 200));
  // The centre of the strip follows its rect: x = 10 + 200 / 2 = 110, and y = -600 + 800 / 2 =
  // -200.
  EXPECT_EQ(TGameItem::Cast(strip)->GetCenter(), (VK50::TPoint{110, -200}));
  // Half of the 600-pixel range: 0.5 * 600 = 300, so the top sits at -300.
  Slider("switchlevelslider")->SetValue(0.5f, false);
  EXPECT_EQ(strip->GetRect().top, -300);
  // Another slider's messages are not the switch's.
  Slider("otherslider")->SetValue(1, false);
  EXPECT_EQ(strip->GetRect().top, -300);
  // A value-changed message that names another slider is left unhandled, and OnMessage returns
  // false.
  VK50::TMessage other(VK50::kSliderValChanged, "otherslider", nullptr);
  EXPECT_FALSE(sw->OnMessage(&other));
  // The right name with the wrong message kind is not handled either.
  VK50::TMessage close(VK50::kCloseWindow, "switchlevelslider", nullptr);
  EXPECT_FALSE(sw->OnMessage(&close));
  // At 0 the strip is back at the top. Its left edge stays 10, so the slider moves it only
  // vertically.
  Slider("switchlevelslider")->SetValue(0, false);
  EXPECT_EQ(strip->GetRect().top, 0);
  EXPECT_EQ(strip->GetRect().left, 10);
}

// Matching the name is not enough: the child named "switchlevelslider" must also be a slider.
TEST_F(DebugSwitchTest, ANamedChildThatIsNoSliderIsNotHandled) {
  RunLuaText(Lua(), "MakeDialog { DebugSwitch { name = 'sw', w = 300, h = 200,"
                    "  Window { name = 'switchlevelslider', w = 10, h = 10 } } }");
  TDebugSwitch* sw = TDebugSwitch::Cast(Find("sw"));
  ASSERT_NE(sw, nullptr);
  VK50::TMessage message(VK50::kSliderValChanged, "switchlevelslider", nullptr);
  EXPECT_FALSE(sw->OnMessage(&message));
}

TEST_F(DebugSwitchTest, EnableLevelButtonTurnsOnlyButtonsOnAndEndsWithItsWindow) {
  TDebugSwitch* sw = Make();
  ASSERT_NE(sw, nullptr);
  auto* button = VK50::CastToButton(Find("level_a"));
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->IsOn());
  RunLuaText(Lua(), "EnableLevelButton('level_a') EnableLevelButton('missing') EnableLevelButton('plain')");
  EXPECT_TRUE(button->IsOn());
  // The window goes: the function stays defined and does nothing.
  sw->GetParent()->RemoveChild(sw);
  // Deleting the switch takes the strip and its buttons with it, as the check at the end shows.
  delete sw;
  RunLuaText(Lua(), "EnableLevelButton('level_a')");
  // level_a went with the switch, so the last call had no button to switch on.
  EXPECT_EQ(Find("level_a"), nullptr);
}

TEST_F(DebugSwitchTest, RunDebugSwitchOpensTheDemoSwitchWhoseSliderScrollsTheStrip) {
  mWindows->script->RegisterWindowType("GameWindow", &GameWindow);
  auto* game = new TGame;
  mWindows->screen->AddChild(game, false);
  game->RunDebugSwitch();
  TDebugSwitch* sw = TDebugSwitch::Cast(Find("debugswitch"));
  // If the switch is missing, the captured log is printed to show why it did not open.
  ASSERT_NE(sw, nullptr) << ::testing::PrintToString(mLog.Take());
  TWindow* strip = Find("it_debug_switch_buttons");
  ASSERT_NE(strip, nullptr);
  VK50::TSlider* slider = Slider("switchlevelslider");
  ASSERT_NE(slider, nullptr);
  // The demo's levels are on the strip, switched on.
  auto* level = VK50::CastToButton(Find("level_scene3d"));
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(level->IsOn());
  slider->SetValue(1, false);
  // At 1 the strip is aligned to the bottom for the demo's own sizes: its bottom edge equals the
  // switch's height.
  EXPECT_EQ(strip->GetRect().bottom, sw->GetHeight());
  slider->SetValue(0, false);
  EXPECT_EQ(strip->GetRect().top, 0);
}

}  // namespace
