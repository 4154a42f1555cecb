// The main menu: the music requested once in group 1 and faded out over a
// second when the menu goes (an instance already stopping keeps its own
// fade), the game-window keys it does not read, the greeting and the hidden
// controls without profiles, and its 20 ms task.
#include "game/ui/TMainMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FrontEndFixture.h"
#include "core/gui/TText.h"
#include "core/sound/TSoundInstance.h"

using namespace VK50;

namespace {

// Reads only the kWindowVisible bit, so any other flags on the window do not affect the result.
bool Visible(const TWindow* window) { return (window->GetFlags() & kWindowVisible) != 0; }

class MainMenuTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // Each test needs the menu's music file to exist before MakeMenu builds the menu.
    WriteTone("audio/music/mainmenumusic.ogg", 5);
  }
  TMainMenu* MakeMenu() {
    // The description sets image, color and own_timer on purpose, so the profile test can show
    // that the menu ignores these game-window keys.
    return Make<TMainMenu>(
        "MainMenu { name = 'menu', x = 0, y = 0, w = 400, h = 300, image = 'images/none.png', "
        "color = {1, 0, 0, 0.5}, own_timer = true, "
        "Text { name = 'welcome', x = 10, y = 10, w = 300, h = 30, label = '#placeholder' }, "
        "Button { name = 'changeplayer', x = 10, y = 50, w = 100, h = 30 } }",
        "menu");
  }
};

TEST_F(MainMenuTest, TheMusicPlaysOnceInTheMusicGroupAndFadesOutOverASecond) {
  StartGame();
  TMainMenu* menu = MakeMenu();
  ASSERT_NE(menu, nullptr);
  const std::shared_ptr<TSoundInstance> music = menu->GetMusic();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->GetGroup(), 1);
  EXPECT_FALSE(music->IsLooping());
  EXPECT_TRUE(menu->HasAnim());
  // The menu takes the identity of the registered Window type and not TWindowRGBA's, which is
  // consistent with it not reading the colour and image keys.
  EXPECT_TRUE(menu->IsA(TypeIdentityOf(&VK50::Window)));
  EXPECT_FALSE(menu->IsA(TWindowRGBA::TypeIdentity()));

  // Destroying the menu starts a one-second fade, so 500 ms later the fade factor is 500 / 1000 =
  // 0.5.
  Destroy(menu);
  EXPECT_TRUE(music->IsStopping());
  platform_test::AdvanceFakeClock(500);
  EXPECT_NEAR(music->GetSource().GetFadeFactor(), 0.5f, 1e-3);
}

TEST_F(MainMenuTest, AMusicAlreadyStoppingKeepsItsOwnFade) {
  StartGame();
  TMainMenu* menu = MakeMenu();
  ASSERT_NE(menu, nullptr);
  const std::shared_ptr<TSoundInstance> music = menu->GetMusic();
  ASSERT_NE(music, nullptr);
  // With the 4 s fade already running, the menu's destruction must not replace it: after 2000 ms
  // the factor is 2000 / 4000 = 0.5, whereas a 1 s fade would already have reached 0.
  music->Stop(4.0f);
  Destroy(menu);
  platform_test::AdvanceFakeClock(2000);
  EXPECT_NEAR(music->GetSource().GetFadeFactor(), 0.5f, 1e-3);
}

TEST_F(MainMenuTest, WithoutProfilesTheGreetingAndThePlayerChangeAreHidden) {
  StartGame();
  TMainMenu* menu = MakeMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(Visible(Find("welcome")));
  EXPECT_FALSE(Visible(Find("changeplayer")));
  // The game-window keys are not read.
  EXPECT_FALSE(menu->GetImageName().HasText());
  EXPECT_EQ(menu->GetTexture(), nullptr);
  // The given colour {1, 0, 0, 0.5} is not applied, so g and a keep 1 instead of 0 and 0.5.
  EXPECT_EQ(menu->GetColor().g, 1.0f);
  EXPECT_EQ(menu->GetColor().a, 1.0f);
  EXPECT_FALSE(menu->HasOwnTimer());
}

TEST_F(MainMenuTest, APlayerIsGreetedByName) {
  // Bob, the user created last, is the one greeted, so he is the current user here.
  StartGame("CreateNewUser('Ann') CreateNewUser('Bob')");
  // The "welcome" string has its %1% replaced by the current player's name.
  AddStrings("<Row><Cell><Data>welcome</Data></Cell><Cell><Data>Welcome back, %1%!</Data></Cell></Row>");
  MakeMenu();
  TText* welcome = CastToText(Find("welcome"));
  ASSERT_NE(welcome, nullptr);
  EXPECT_TRUE(Visible(welcome));
  EXPECT_EQ(std::string(welcome->GetText().Data()), "Welcome back, Bob!");
  EXPECT_TRUE(Visible(Find("changeplayer")));
}

TEST_F(MainMenuTest, PlayersWithoutACurrentOneAreNotGreeted) {
  // There is a profile but no current user: the greeting stays hidden, while the player change is
  // still offered.
  StartGame("CreateNewUser('Ann') SetCurrentUser(-1)");
  AddStrings("<Row><Cell><Data>welcome</Data></Cell><Cell><Data>Welcome back, %1%!</Data></Cell></Row>");
  MakeMenu();
  EXPECT_FALSE(Visible(Find("welcome")));
  EXPECT_TRUE(Visible(Find("changeplayer")));
}

TEST_F(MainMenuTest, AWelcomeThatIsNoTextIsLeftAlone) {
  StartGame("CreateNewUser('Ann')");
  // The welcome here is a Button, not a text, so the menu leaves its visibility as it is.
  TMainMenu* menu = Make<TMainMenu>("MainMenu { name = 'menu', Button { name = 'welcome', x = 0, y = 0, w = 9, h = 9 } }",
                                    "menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Visible(Find("welcome")));
}

}  // namespace
