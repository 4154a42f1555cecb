// The player settings over a fresh preferences database in the whole
// program: the profile edge cases as one table (deleting a user keeps the
// current one unless it was the one deleted), blobs, the volumes reaching
// the sound controller and the sound manager, mute, the cursor option, the
// display toggles through the headless backend, the way back to the bottom
// screen, and the Lua functions once the settings are gone.
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GameHostFixture.h"
#include "tests/common/LogCapture.h"
#include "core/app/TMainWindow.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TGameState.h"
#include "core/foundation/TPrefsDB.h"
#include "core/gui/TButton.h"
#include "core/sound/TSoundManager.h"
#include "game/base/TSettings.h"
#include "platform/posix/test_api.h"

using namespace VK50;

namespace {

class SettingsTest : public GameHostTest {
 protected:
  void Start(const std::string& before = "") {
    StartGame(before);
    mSettings = TSettings::Get();
    ASSERT_NE(mSettings, nullptr);
  }
  TPrefsDB& Prefs() { return *mSettings->GetPrefsDB(); }
  int Global(const char* key, int fallback) { return Prefs().GetInt(key, fallback, -1); }
  std::string Users() {
    std::string names;
    for (int i = 0; i < mSettings->GetUserCount(); ++i) names += std::string(i ? "," : "") + mSettings->GetUserName(i).Data();
    return names;
  }
  TSettings* mSettings = nullptr;
};

TEST_F(SettingsTest, AFirstStartHasNoUserAndWritesTheGlobalValues) {
  Start();
  EXPECT_EQ(LuaText("GetNumUsers()"), "0");
  EXPECT_EQ(mSettings->GetCurrentUser(), -1);
  RunLua("SetPropertyInt('hints', 3) SetPropertyStr('motto', 'onward') SetCurrentLevel(4)");
  EXPECT_EQ(Global("hints", 0), 3);
  EXPECT_EQ(Prefs().GetString(-1, "motto", ""), TString("onward"));
  EXPECT_EQ(LuaText("GetCurrentLevel()"), "1");
  EXPECT_EQ(Global("curlevel", -7), -7);  // no user: the level is not stored
  EXPECT_TRUE(Host().GetDisplayMode().fullScreen);
  EXPECT_TRUE(Host().GetDisplayMode().letterbox);
  EXPECT_TRUE(LuaBool("IsFullScreen()"));
  EXPECT_TRUE(LuaBool("IsCustomCursor()"));
  ASSERT_NE(mSettings->GetCustomCursor(), nullptr);
}

TEST_F(SettingsTest, ProfileOperationsAsATable) {
  struct {
    const char* what;
    const char* lua;
    const char* users;
    int current;
  } const cases[] = {
      {"the first user is current", "CreateNewUser('Ann')", "Ann", 0},
      {"a stored index beyond the list is refused", "CreateNewUser('Ann') SetCurrentUser(1)", "Ann", 0},
      {"below -1 is refused", "CreateNewUser('Ann') SetCurrentUser(-2)", "Ann", 0},
      {"-1 selects no user", "CreateNewUser('Ann') SetCurrentUser(-1)", "Ann", -1},
      {"deleting -1 changes nothing", "CreateNewUser('Ann') DeleteUser(-1)", "Ann", 0},
      {"deleting the only user", "CreateNewUser('Ann') DeleteUser(0)", "", -1},
      {"deleting the current first of three", "CreateNewUser('A') CreateNewUser('B') CreateNewUser('C') "
       "SetCurrentUser(0) DeleteUser(0)", "B,C", 1},
      {"deleting the current middle one", "CreateNewUser('A') CreateNewUser('B') CreateNewUser('C') "
       "SetCurrentUser(1) DeleteUser(1)", "A,C", 0},
      {"deleting another keeps the current", "CreateNewUser('A') CreateNewUser('B') CreateNewUser('C') "
       "SetCurrentUser(0) DeleteUser(2)", "A,B", 0},
      {"deleting one before the current shifts it", "CreateNewUser('A') CreateNewUser('B') CreateNewUser('C') "
       "DeleteUser(0)", "B,C", 1},
      {"with no current user the one before is chosen", "CreateNewUser('A') CreateNewUser('B') CreateNewUser('C') "
       "SetCurrentUser(-1) DeleteUser(2)", "A,B", 1},
      {"renaming the current user", "CreateNewUser('A') CreateNewUser('B') ChangeCurrentUserName('Bea')", "A,Bea", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    RunLua(c.lua);
    EXPECT_EQ(Users(), c.users);
    EXPECT_EQ(mSettings->GetCurrentUser(), c.current);
    StopHost();
    std::filesystem::remove_all(UserFolder());
  }
}

// Scripts may call SetCurrentUser with anything: an index that names no
// player changes nothing and says so.
TEST_F(SettingsTest, SetCurrentUserRefusesAnIndexOutOfRangeWithALogLine) {
  Start();
  RunLua("CreateNewUser('Ann') CreateNewUser('Bob')");
  LogCapture log;
  for (const char* index : {"2", "-2", "-7"}) {
    SCOPED_TRACE(index);
    RunLua(std::string("SetCurrentUser(") + index + ")");
    EXPECT_EQ(mSettings->GetCurrentUser(), 1);
    EXPECT_TRUE(log.Contains(std::string("[TSettings] SetCurrentUser: ") + index +
                             " is not a player index; the current player stays"));
  }
}

TEST_F(SettingsTest, ProfilesAndTheCurrentUserSurviveARestart) {
  Start();
  RunLua("CreateNewUser('Ann') CreateNewUser('Bob') SetPropertyInt('hints', 4) SetCurrentUser(0) "
         "SetPropertyInt('letterbox', 0)");
  StopHost();
  Start();
  EXPECT_EQ(Users(), "Ann,Bob");
  EXPECT_EQ(mSettings->GetCurrentUser(), 0);
  EXPECT_EQ(Prefs().GetInt("hints", 0, 1), 4);
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(log.find("Preferences database"), std::string::npos) << log;
}

TEST_F(SettingsTest, NewUsersTakeTheCurrentSoundSettingsAndTheOnlyUserLeavesThemBehind) {
  Start();
  RunLua("SetPropertyInt('soundlevel', 800) SetPropertyInt('soundoff', 1)");
  RunLua("CreateNewUser('Ann')");
  EXPECT_EQ(Prefs().GetInt("soundlevel", 0, 0), 800);
  EXPECT_EQ(Prefs().GetInt("musiclevel", 0, 0), 500);
  EXPECT_EQ(Prefs().GetInt("soundoff", 0, 0), 1);
  RunLua("SetPropertyInt('musiclevel', 250) CreateNewUser('Bob')");
  EXPECT_EQ(Prefs().GetInt("musiclevel", 0, 1), 250);
  RunLua("DeleteUser(0) DeleteUser(0)");
  EXPECT_EQ(mSettings->GetCurrentUser(), -1);
  EXPECT_EQ(Global("musiclevel", 0), 250);
  EXPECT_EQ(Global("soundlevel", 0), 800);
}

TEST_F(SettingsTest, PropertiesNamesLevelsAndModes) {
  Start();
  RunLua("CreateNewUser('Ann') CreateNewUser('bob')");
  EXPECT_TRUE(LuaBool("IsNameInUse('ANN')"));
  EXPECT_TRUE(LuaBool("IsNameInUse('Bob')"));
  EXPECT_FALSE(LuaBool("IsNameInUse('An')"));
  EXPECT_EQ(LuaText("GetCurrentLevel()"), "1");
  RunLua("SetCurrentLevel(3)");
  EXPECT_EQ(LuaText("GetCurrentLevel()"), "3");
  EXPECT_EQ(LuaText("SetPropertyBool('seen', 1)"), "true");
  EXPECT_TRUE(LuaBool("GetPropertyBool('seen')"));
  EXPECT_FALSE(LuaBool("GetPropertyBool('never')"));
  EXPECT_TRUE(LuaBool("GetPropertyBoolDefault('never', true)"));
  EXPECT_EQ(LuaText("SetPropertyInt('n', 7)"), "0");
  EXPECT_EQ(LuaText("GetPropertyInt('n') + GetPropertyIntDefault('m', 5)"), "12");
  EXPECT_EQ(LuaText("GetPropertyStrDefault('s', 'dflt') .. GetPropertyStr('s')"), "dflt");
  EXPECT_EQ(Prefs().GetInt("n", 0, -1), 0);  // a user is current: nothing global
  RunLua("SetCurrentGameMode(1) SetCurrentGameMode(2)");
  EXPECT_EQ(mSettings->GetGameMode(), 1);
  EXPECT_EQ(mSettings->GetCurrentUserName(), TString("bob"));
}

TEST_F(SettingsTest, BlobsRoundTripAndShortOrEmptyOnesReadAsAbsent) {
  Start();
  RunLua("CreateNewUser('Ann')");
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(true)"));
  TBuffer empty;
  mSettings->SetPropertyBlob("savecommon_ce", empty);
  EXPECT_EQ(Prefs().GetInt("savecommon_ce_data_size", -1, -2), 0);
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(true)"));
  TBuffer out;
  EXPECT_FALSE(mSettings->GetPropertyBlob("savecommon_ce", out));

  TBuffer data(new TBuffer::TChunkGrowthStrategy(16));
  data.AppendInt(0x01020304);
  data.AppendString("lantern");
  mSettings->SetPropertyBlob("savecommon_ce", data);
  EXPECT_TRUE(LuaBool("IsGameProgressSaved(true)"));
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(false)"));
  TBuffer back(new TBuffer::TChunkGrowthStrategy(16));
  ASSERT_TRUE(mSettings->GetPropertyBlob("savecommon_ce", back));
  EXPECT_EQ(back.GetPosition(), 0);
  EXPECT_EQ(back.ReadInt(), 0x01020304);
  EXPECT_EQ(back.ReadString(), TString("lantern"));
  EXPECT_FALSE(back.Failed());

  // Count and bytes written apart (as a file cut between two commits may
  // hold them): bytes that are not exactly the count are damage, told apart
  // from an absent blob. A count of 0 beside no bytes is a reset; beside
  // bytes it is a count that was lost. The menu's question has the loader's
  // answer: as the common blob, each but the reset is a saved game.
  struct {
    const char* name;
    int count;
    const char* bytes;  // null: no bytes stored
    bool damaged;
  } const cases[] = {
      {"cut", 10, "abc", true},           // the count of a longer save, the old bytes
      {"long", 3, "abcdefghij", true},    // a save that shrank, the old longer bytes
      {"nobytes", 5, nullptr, true},
      {"countlost", 0, "abcdefghij", true},
      {"reset", 0, "", false},  // a reset: absent
      {"exact", 3, "abc", false},
  };
  for (const auto& c : cases) {
    Prefs().SetInt(TString(c.name) + "_data_size", c.count, -2, true);
    if (c.bytes != nullptr) Prefs().SetBlob(TString(c.name) + "_data", c.bytes, static_cast<int>(std::strlen(c.bytes)), -2, true);
    bool damaged = !c.damaged;
    TBuffer read(new TBuffer::TChunkGrowthStrategy(16));
    EXPECT_EQ(mSettings->GetPropertyBlob(c.name, read, &damaged), std::string(c.name) == "exact") << c.name;
    EXPECT_EQ(damaged, c.damaged) << c.name;
    CopyPropertyBlobRaw(Prefs(), c.name, "savecommon_ce", -2);
    EXPECT_EQ(LuaBool("IsGameProgressSaved(true)"), std::string(c.name) != "reset") << c.name;
  }
  bool damaged = true;
  EXPECT_FALSE(mSettings->GetPropertyBlob("missing", back, &damaged));
  EXPECT_FALSE(damaged);
  StopHost();
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_NE(log.find("ERROR: TSettings: blob cut holds 3 bytes against its count of 10; damaged"), std::string::npos) << log;
  EXPECT_NE(log.find("ERROR: TSettings: blob long holds 10 bytes against its count of 3; damaged"), std::string::npos) << log;
  EXPECT_NE(log.find("ERROR: TSettings: blob countlost holds 10 bytes against its count of 0; damaged"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("blob reset"), std::string::npos) << log;
}

// A property blob is a player's: without one no half of it is written
// anywhere (the install's values included), and none is read, so the count
// rows an older version left in the install's values are no saved game.
TEST_F(SettingsTest, WithoutAPlayerNoHalfOfABlobIsWrittenAndNoneIsRead) {
  Start();
  RunLua("CreateNewUser('Ann') SetCurrentUser(-1)");
  Prefs().SetInt("savecommon_ce_data_size", 50, -1, false);
  Prefs().SetInt("achievements_data_size", 186, -1, true);
  const std::string prefs = UserFolder() + "/prefsdb2.dat";
  const std::string file = ReadFile(prefs);
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(true)"));
  TBuffer out;
  bool damaged = true;
  EXPECT_FALSE(mSettings->GetPropertyBlob("savecommon_ce", out, &damaged));
  EXPECT_FALSE(damaged);
  EXPECT_FALSE(HasPropertyBlobPart(Prefs(), "achievements", -2));

  TBuffer data(new TBuffer::TChunkGrowthStrategy(16));
  data.AppendString("lantern");
  mSettings->SetPropertyBlob("savecommon_ce", data);
  EXPECT_FALSE(WritePropertyBlob(Prefs(), "achievements", data, -2));
  EXPECT_FALSE(WritePropertyBlob(Prefs(), "achievements", data, 1)) << "no player 1";
  EXPECT_FALSE(CopyPropertyBlobRaw(Prefs(), "achievements", "achievements_damaged", -2));
  EXPECT_FALSE(ResetProgress(Prefs(), true, -2));
  EXPECT_TRUE(Prefs().Commit());
  EXPECT_TRUE(ReadFile(prefs) == file);
  EXPECT_EQ(Prefs().GetInt("savecommon_ce_data_size", 0, -1), 50);
  EXPECT_EQ(std::string(Prefs().GetString(-1, "achievements_damaged_data_size", "none").Data()), "none");
  EXPECT_EQ(mSettings->GetUserCount(), 1);
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(true)"));
  StopHost();
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_NE(log.find("ERROR: TSettings: no player; the player's blob savecommon_ce is not written"), std::string::npos)
      << log;
}

// A backup that cannot be rotated (a file system without hard links) is
// told to the player once, after any damage found, and told again only once
// a rotation has worked and another failed.
TEST_F(SettingsTest, ABackupThatIsNotKeptIsToldOnceUntilItIsKeptAgain) {
  Start();
  platform_test::SetHardLinksMissing(true);
  SetPlayerNotice("notice_achievements_missing");
  RunLua("CreateNewUser('Ann')");
  EXPECT_EQ(LuaText("TakePlayerNotice()"), "notice_achievements_missing");
  EXPECT_EQ(LuaText("TakePlayerNotice()"), "notice_profiles_backup_unkept");
  RunLua("CreateNewUser('Bo')");
  EXPECT_EQ(LuaText("TakePlayerNotice()"), "");
  platform_test::SetHardLinksMissing(false);
  RunLua("CreateNewUser('Cy')");
  EXPECT_EQ(LuaText("TakePlayerNotice()"), "");
  platform_test::SetHardLinksMissing(true);
  RunLua("CreateNewUser('Di')");
  EXPECT_EQ(LuaText("TakePlayerNotice()"), "notice_profiles_backup_unkept");
  platform_test::SetHardLinksMissing(false);
}

// The profiles' file missing and a folder at its backup's name: the folder
// is moved aside, the player is told the profiles begin anew, and the new
// ones are kept.
TEST_F(SettingsTest, AFolderAtTheProfilesNamesIsToldAndNewProfilesAreKept) {
  Start();
  RunLua("CreateNewUser('Ann')");
  StopHost();
  const std::string prefs = UserFolder() + "/prefsdb2.dat";
  std::filesystem::remove(prefs);
  std::filesystem::remove(prefs + ".bak");
  std::filesystem::create_directories(prefs + ".bak/inside");
  Start();
  EXPECT_EQ(LuaText("TakePlayerNotice()"), "notice_profiles_begun_anew");
  RunLua("CreateNewUser('Bo')");
  StopHost();
  Start();
  EXPECT_EQ(LuaText("TakePlayerNotice()"), "");
  EXPECT_EQ(Users(), "Bo");
  EXPECT_TRUE(std::filesystem::is_directory(prefs + ".bad/inside"));
}

// A player made or removed goes in with its values in one commit: the
// file's previous generation (the ".bak" each commit keeps) is the file as
// it was before the step.
TEST_F(SettingsTest, AProfileMadeOrRemovedWithItsValuesIsOneCommit) {
  Start();
  const std::string prefs = UserFolder() + "/prefsdb2.dat";
  for (const char* step : {"CreateNewUser('Ann')", "CreateNewUser('Bob')",
                           "DeleteUser(0)", "DeleteUser(0)"}) {
    SCOPED_TRACE(step);
    const std::string before = ReadFile(prefs);
    ASSERT_NE(before, "<none>");
    RunLua(step);
    EXPECT_TRUE(ReadFile(prefs) != before);
    EXPECT_TRUE(ReadFile(prefs + ".bak") == before);
  }
  EXPECT_EQ(mSettings->GetUserCount(), 0);
  EXPECT_EQ(Global("soundlevel", 0), 500);  // the last player's volumes stay for the globals
}

TEST_F(SettingsTest, VolumesAndMuteReachTheSoundControllerAndTheManager) {
  Start();
  TSoundManager* sound = TSoundManager::GetInstance();
  ASSERT_NE(sound, nullptr);
  RunLua("CreateNewUser('Ann') SetPropertyInt('soundlevel', 300) SetPropertyInt('musiclevel', 700) "
         "CreateNewUser('Bob') SetPropertyInt('soundlevel', 900) SetPropertyInt('soundoff', 1) SetCurrentUser(0)");
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(0), 0.3f);
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(1), 0.7f);
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 1.0f);
  RunLua("SetCurrentUser(1)");
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(0), 0.9f);
  EXPECT_FLOAT_EQ(sound->GetGroupVolume(1), 0.7f);  // copied from Ann
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.0f);

  RunLua("ToggleSoundMute()");
  EXPECT_EQ(Prefs().GetInt("soundoff", -1, 1), 0);
  EXPECT_EQ(TGameState::Instance()->GetState("mute"), TString("0"));
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 1.0f);
  RunLua("ToggleSoundMute()");
  EXPECT_EQ(Prefs().GetInt("soundoff", -1, 1), 1);
  EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.0f);
}

TEST_F(SettingsTest, ToggleCustomCursorFlipsTheOptionAndTheGamesCursorIds) {
  Start();
  mGame->SetCursor(3);
  mGame->SetAppliedCursorId(3);
  RunLua("ToggleCustomCursor()");
  EXPECT_FALSE(LuaBool("IsCustomCursor()"));
  EXPECT_EQ(mGame->GetCursorId(), 0);
  EXPECT_EQ(mGame->GetAppliedCursorId(), 0);
  RunLua("ToggleCustomCursor()");
  EXPECT_TRUE(LuaBool("IsCustomCursor()"));
  EXPECT_EQ(mGame->GetCursorId(), 1);
}

TEST_F(SettingsTest, DisplayTogglesStoreTheModeAndSetTheButtonsToTheFullScreenFlag) {
  Start(
      "MakeDialog { Button { name = 'fullscreen', type = kToggle, x = 0, y = 0, w = 10, h = 10 },"
      " Button { name = 'letterbox', x = 20, y = 0, w = 10, h = 10 } }"
      " function OnFullScreenToggle() Record('toggle ' .. tostring(IsFullScreen())) end");
  TButton* full = CastToButton(TWindow::FindChild(TWindowManager::Get()->GetScreen(), "fullscreen", -1));
  TButton* letterbox = CastToButton(TWindow::FindChild(TWindowManager::Get()->GetScreen(), "letterbox", -1));
  ASSERT_NE(full, nullptr);
  ASSERT_NE(letterbox, nullptr);
  TakeJournal();

  EXPECT_TRUE(LuaBool("ToggleFullScreen()"));
  EXPECT_FALSE(Host().GetDisplayMode().fullScreen);
  EXPECT_EQ(Global("fullscreen", -1), 0);
  EXPECT_FALSE(full->IsOn());
  // The host reports the change: the button keeps the flag, the letterbox
  // button hides, the script hears of it.
  EXPECT_THAT(TakeJournal(), ::testing::ElementsAre("toggle false"));
  EXPECT_FALSE((letterbox->GetFlags() & kWindowVisible) != 0);

  EXPECT_TRUE(LuaBool("ToggleFullScreen()"));
  EXPECT_TRUE(Host().GetDisplayMode().fullScreen);
  EXPECT_EQ(Global("fullscreen", -1), 1);
  EXPECT_TRUE(full->IsOn());
  EXPECT_TRUE((letterbox->GetFlags() & kWindowVisible) != 0);

  EXPECT_TRUE(LuaBool("ToggleLetterbox()"));
  EXPECT_FALSE(Host().GetDisplayMode().letterbox);
  EXPECT_EQ(Global("letterbox", -1), 0);
}

TEST_F(SettingsTest, QuitToMainMenuLeavesTheBottomScreen) {
  Start();
  TWindow* bottom = TWindowManager::Get()->GetScreen();
  RunLua("PushModal('first') PushModal('second') QuitToMainMenu()");
  EXPECT_EQ(TWindowManager::Get()->GetTopWindow(), bottom);
  RunLua("QuitToMainMenu()");
  EXPECT_EQ(TWindowManager::Get()->GetTopWindow(), bottom);
}

TEST_F(SettingsTest, TheLuaFunctionsAreRegisteredInTheGuiScript) {
  Start();
  ASSERT_EQ(TSettings::GetLuaFunctionCount(), 30);
  for (int i = 0; i < TSettings::GetLuaFunctionCount(); ++i) {
    EXPECT_TRUE(LuaBool(std::string("type(") + TSettings::GetLuaFunctionName(i) + ") == 'function'"))
        << TSettings::GetLuaFunctionName(i);
  }
  EXPECT_EQ(LuaText("CheatsEnabled()"), "false");
}

TEST_F(SettingsTest, OnceTheSettingsAreGoneTheirFunctionsLogAndAnswerNeutralValues) {
  // At shutdown the settings end before the GUI script does.
  Start();
  RunLua("CreateNewUser('Ann') SetPropertyStr('motto', 'onward')");
  TSettings::Set(nullptr);
  delete mSettings;
  mSettings = nullptr;
  LogCapture log;
  const struct {
    const char* call;
    const char* result;
  } cases[] = {{"GetNumUsers()", "0"}, {"GetPropertyStr('motto')", ""}, {"IsNameInUse('Ann')", "false"},
               {"GetPropertyInt('hints')", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(LuaText(c.call), c.result);
    const std::string name = std::string(c.call).substr(0, std::string(c.call).find('('));
    EXPECT_THAT(log.Take(), ::testing::ElementsAre(name + ": no player settings; the call does nothing"));
  }
}

}  // namespace
