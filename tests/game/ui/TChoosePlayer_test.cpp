// The player choice window: what the scripts' "UpdatePlayerChoices"
// receives (values, never Lua text: hostile names arrive unchanged and run
// nothing), the selected button and its name (-1 and "" without a
// selection), and the globals once their window is gone.
#include "game/ui/TChoosePlayer.h"

#include <gtest/gtest.h>

#include <string>

#include "FrontEndFixture.h"
#include "core/gui/TButton.h"

using namespace VK50;

namespace {

// Records each call as "current|count|name1,name2,...".
const char kRecorder[] =
    "function UpdatePlayerChoices(current, count, names)"
    "  Record(current .. '|' .. count .. '|' .. table.concat(names, ',') .. '|' .. #names)"
    " end\n";

// Fixture for choice windows built from a description string. Each test calls StartGame before
// MakeChoice, because the window calls the script's UpdatePlayerChoices as soon as it is created,
// and that needs the recorder and the profiles to exist already.
class ChoosePlayerTest : public FrontEndTest {
 protected:
  TChoosePlayer* MakeChoice(const char* name = "choice") {
    std::string description = std::string("ChoosePlayerWindow { name = '") + name + "'";
    for (int i = 0; i < 3; ++i) {
      // The three buttons are named button0 to button2 and placed at y = 0, 20 and 40, so the
      // 10-high buttons never overlap.
      description += ", Button { name = 'button" + std::to_string(i) + "', x = 0, y = " + std::to_string(i * 20) +
                     ", w = 10, h = 10 }";
    }
    return Make<TChoosePlayer>(description + " }", name);
  }
  TButton* ButtonOf(TWindow* window, int i) {
    // Tests use the result without a null check, so the name must match the "buttonN" names that
    // MakeChoice creates.
    return CastToButton(TWindow::FindChild(window, TString::Printf("button%d", i), -1));
  }
};

TEST_F(ChoosePlayerTest, WithoutProfilesTheScriptReceivesMinusOneZeroAndAnEmptyTable) {
  StartGame(kRecorder);
  TChoosePlayer* choice = MakeChoice();
  ASSERT_NE(choice, nullptr);
  // Creating the window alone calls the recorder exactly once. "-1|0||0" means current -1, count
  // 0, nothing to join, and #names 0.
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"-1|0||0"}));
  EXPECT_EQ(LuaText("GetCurrentSelectedUser()"), "-1");
  EXPECT_EQ(LuaText("GetSelectedPlayerName()"), "");
}

TEST_F(ChoosePlayerTest, TheFirstTenNamesTheFullCountAndTheCurrentIndex) {
  // Twelve profiles, P0 to P11, with profile 3 as the current one.
  StartGame(std::string(kRecorder) + "for i = 0, 11 do CreateNewUser('P' .. i) end SetCurrentUser(3)");
  ASSERT_NE(MakeChoice(), nullptr);
  // Count reports all 12 profiles, but names holds only the first ten (#names is 10).
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"3|12|P0,P1,P2,P3,P4,P5,P6,P7,P8,P9|10"}));
  RunLua("SetPlayerChoices()");
  // Each SetPlayerChoices call from Lua calls the recorder again, exactly once.
  EXPECT_EQ(TakeJournal().size(), 1u);
}

TEST_F(ChoosePlayerTest, HostileNamesArriveUnchangedAndRunNothing) {
  // These names hold a quote, a backslash, a long-bracket close, and Lua that would set hacked if
  // it were ever run as code.
  const char* names[] = {"it's", "back\\slash", "]]", "x', hacked = true, '", "'); hacked = true --"};
  std::string create;
  for (const char* name : names) {
    std::string quoted;
    // Only quote and backslash are escaped, so each name arrives intact as a Lua string literal in
    // CreateNewUser.
    for (const char* c = name; *c != '\0'; ++c) quoted += (*c == '\'' || *c == '\\') ? std::string("\\") + *c : std::string(1, *c);
    create += "CreateNewUser('" + quoted + "') ";
  }
  StartGame("function UpdatePlayerChoices(current, count, names) received = names end " + create);
  ASSERT_NE(MakeChoice(), nullptr);
  EXPECT_FALSE(LuaBool("hacked"));
  // Lua tables start at 1, so the name at C++ index i is checked at received[i + 1].
  for (int i = 0; i < 5; ++i) EXPECT_EQ(LuaText("received[" + std::to_string(i + 1) + "]"), names[i]);
}

TEST_F(ChoosePlayerTest, TheSelectionIsTheFirstButtonOnAndItsProfilesName) {
  StartGame("CreateNewUser('Ann') CreateNewUser('Bob')");
  TChoosePlayer* choice = MakeChoice();
  ASSERT_NE(choice, nullptr);
  // Only two profiles exist, so index 2 is reported but has no name.
  ButtonOf(choice, 2)->SetOn(true);  // no profile 2: no name
  EXPECT_EQ(LuaText("GetCurrentSelectedUser()"), "2");
  EXPECT_EQ(LuaText("GetSelectedPlayerName()"), "");
  // The lowest-index button that is on is the selection, so it moves to 1 and names Bob.
  ButtonOf(choice, 1)->SetOn(true);
  EXPECT_EQ(LuaText("GetCurrentSelectedUser()"), "1");
  EXPECT_EQ(LuaText("GetSelectedPlayerName()"), "Bob");
  ButtonOf(choice, 0)->SetOn(true);
  EXPECT_EQ(LuaText("GetSelectedPlayerName()"), "Ann");
}

TEST_F(ChoosePlayerTest, TheGlobalsFollowTheNewestWindowAndGoQuietWhenItIsGone) {
  StartGame(std::string(kRecorder) + "CreateNewUser('Ann') CreateNewUser('Bob')");
  TChoosePlayer* first = MakeChoice("first");
  TChoosePlayer* second = MakeChoice("second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The first window's choice is ignored, because the globals answer for the newest window.
  ButtonOf(first, 0)->SetOn(true);
  ButtonOf(second, 1)->SetOn(true);
  EXPECT_EQ(LuaText("GetCurrentSelectedUser()"), "1");
  Destroy(second);
  // The journal is emptied first, so the next check sees only what SetPlayerChoices does.
  TakeJournal();
  RunLua("SetPlayerChoices()");
  // The first window still exists, yet nothing is sent once the newest one is gone.
  EXPECT_TRUE(TakeJournal().empty());
  EXPECT_EQ(LuaText("GetCurrentSelectedUser()"), "-1");
  EXPECT_EQ(LuaText("GetSelectedPlayerName()"), "");
  // Nothing acts on profile 0 by mistake.
  RunLua("DeleteUser(GetCurrentSelectedUser())");
  // With -1 as the selection, DeleteUser removes neither profile.
  EXPECT_EQ(Settings().GetUserCount(), 2);
}

}  // namespace
