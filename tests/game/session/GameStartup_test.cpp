// The game's start-up and shutdown inside the whole program on the headless
// backend: the engine defaults, GameInit's steps in order, the game's part
// of shutdown, the window types, the string tables and the start-up's global
// Lua functions.
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/common/EngineFixture.h"
#include "tests/common/LogCapture.h"
#include "LuaTestHelpers.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/Settings.h"
#include "core/gui/TButton.h"
#include "core/gui/TModalWindow.h"
#include "core/text/TStringTable.h"
#include "core/gui/TWindowManager.h"
#include "game/ui/GameWidgets.h"
#include "game/session/GameWindowTypes.h"
#include "platform/win32.h"

using namespace VK50;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace fs = std::filesystem;

namespace {

// Builds a spreadsheet-style XML workbook with one worksheet and one row per pair, the label in
// the first cell and the text in the second. Values are inserted as they stand, so they must hold
// no XML markup characters. For example, {{"from_a", "A"}} gives a single row with the cells
// from_a and A.
std::string StringTable(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"s\"><Table>";
  for (const auto& [label, text] : rows) {
    xml += "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
           "</Data></Cell></Row>";
  }
  return xml + "</Table></Worksheet></Workbook>";
}

// Starts the engine with the game's hooks. The helpers read the inherited mSteps list of recorded
// step names, which fills while the host starts and stops.
class GameStartTest : public EngineTest {
 protected:
  // Developer tools are registered in the constructor, so they are in place before any test starts
  // the host.
  GameStartTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  // Assets are written below game/assets in the fixture's folder. The tests expect start-up to
  // read settings.xml, strings.xml and the scripts from there.
  void WriteAsset(const std::string& name, const std::string& bytes) { WriteFile(Path("game/assets/" + name), bytes); }
  // The Lua state belongs to the window manager's GUI script, so the Lua helpers are used only
  // after StartHost.
  lua_State* Lua() { return TWindowManager::Get()->GetScript()->GetState(); }
  void RunLua(const std::string& text) { RunLuaText(Lua(), text); }
  bool LuaBool(const std::string& expression) { return LuaBoolOf(Lua(), expression); }
  TWindow* Screen() { return TWindowManager::Get()->GetScreen(); }
  // The recorded steps that are in the set, in order.
  std::vector<std::string> StepsIn(const std::set<std::string>& wanted) const {
    // Filtering keeps the recorded order and any duplicates, so ElementsAre checks both order and
    // count. For example, steps {A, x, B, A} with wanted {A, B} give {A, B, A}.
    std::vector<std::string> kept;
    for (const std::string& step : mSteps)
      if (wanted.count(step) != 0) kept.push_back(step);
    return kept;
  }
  bool HasStep(const std::string& step) const { return std::count(mSteps.begin(), mSteps.end(), step) != 0; }
};

// The settings file is loaded first, then the engine defaults are applied. The gamenamece value
// wins over gamename, vsync and softwaretextureculling are forced to 1, and the qv names come from
// a fixed handle, while encryptionkey keeps the file's value.
TEST_F(GameStartTest, EngineDefaultsOverrideTheSettingsFileButLeaveThePreferencesKey) {
  WriteAsset("settings.xml",
             "<s><gamenamece>Mere</gamenamece><gamename>Other</gamename><vsync>0</vsync>"
             "<softwaretextureculling>0</softwaretextureculling><qvgamehandle>h</qvgamehandle>"
             "<qvgamemodename1>m1</qvgamemodename1><qvgamemodename2>m2</qvgamemodename2>"
             "<qvgamemedalname1>d1</qvgamemedalname1><qvgamemedalname2>d2</qvgamemedalname2>"
             "<encryptionkey>abcdefghIJKL</encryptionkey></s>");
  LoadSettingsFile();
  SetEngineDefaults();
  const std::pair<const char*, const char*> expected[] = {
      {"gamename", "Mere"},
      {"vsync", "1"},
      {"softwaretextureculling", "1"},
      {"qvgamehandle", "velvork-skeleton"},
      {"qvgamemodename1", "velvork-skeleton_gamemode1"},
      {"qvgamemodename2", "velvork-skeleton_gamemode2"},
      {"qvgamemedalname1", "velvork-skeleton_medal1"},
      {"qvgamemedalname2", "velvork-skeleton_medal2"},
      {"encryptionkey", "abcdefghIJKL"},
  };
  // A missing key reads as "<absent>", so a dropped key fails differently from an empty one.
  for (const auto& [key, value] : expected) EXPECT_EQ(GetSetting(key, "<absent>"), TString(value)) << key;

  // Clearing first keeps the previous case's values from carrying over. Without gamenamece the
  // game name becomes empty, even though the file gives gamename.
  ClearSettings();
  WriteAsset("settings.xml", "<s><gamename>Other</gamename></s>");
  LoadSettingsFile();
  SetEngineDefaults();
  EXPECT_EQ(GetSetting("gamename", "<absent>"), TString(""));

  // A file that does not read: the game's own names keep its user folder.
  ClearSettings();
  // Truncated XML that does not parse.
  WriteAsset("settings.xml", "<s><gamenamece>Mere");
  LoadSettingsFile();
  SetEngineDefaults();
  // With nothing read, the game name and publisher fall back to the game's own values.
  EXPECT_EQ(GetSetting("gamename", "<absent>"), TString("Hollowmere"));
  EXPECT_EQ(GetSetting("publisher", "<absent>"), TString("Lanternworks"));
}

// StepsIn filters on exactly these names, so other recorded steps may fall between them without
// failing the test. The inline notes explain why TSettings comes after the achievements manager
// and before SetScreen.
const std::vector<std::string> kGameInitSteps = {
    "GameInit -x",
    "TSoundContoller",
    "luaopen_math",
    "srand",
    "TRenderer::SetOption mac_use_hw_cursors=1",
    "TRenderer::SetOption new_subtractive=1",
    "TRenderer::SetOption new_render_blend=1",
    "windowtitle",
    "DefineGameMetricsSession",
    "TAchievementsManager",  // the player settings reset it when they select the user
    "TSettings",
    "TWindowManager::SetScreen",  // the player settings apply the display mode
    "RegisterGameWindowTypes",
    "RegisterWeakValuesMeta",
    "RegisterEmitterFxFunctions",
    "RegisterISpyFunctions",
    "RegisterStartupFunctions",
    "RegisterBox2dModule",
    "TGameTaskManager::Get",
    "RegisterAchievementBindings",
    "RegisterCreditsBindings",
    "TLoadingScreen::RunScript scripts/levels/loadscreen/ingame.lua",
    "LoadStringTables",
    "scripts/base/mainloop.lua",
    "TLuaConsoleWindow::Open",
};

TEST_F(GameStartTest, GameInitTakesItsStepsInOrderAndSucceedsWithoutAMainScript) {
  // The windowtitle setting is taken from the windowtitleCE row of strings.xml.
  WriteAsset("strings.xml", StringTable({{"windowtitleCE", "Mere Title"}}));
  // The command line "-x" shows up in the first recorded step, "GameInit -x".
  StartHost("-x");
  // Each listed step must be recorded exactly once and in this order, because a duplicate or a
  // swap changes the filtered list.
  EXPECT_THAT(StepsIn({kGameInitSteps.begin(), kGameInitSteps.end()}), ElementsAreArray(kGameInitSteps));
  // No main script: logged, and the start still succeeds.
  EXPECT_NE(FindWindowW(TMainWindow::kClassName, nullptr), nullptr);
  EXPECT_EQ(GetSetting("windowtitle", ""), TString("Mere Title"));
  EXPECT_TRUE(LuaBool("type(math.floor) == 'function'"));
  // The metatable is looked up in the Lua registry, and __mode "v" makes any table using it hold
  // its values weakly. The pop removes both the metatable and the field.
  luaL_getmetatable(Lua(), "LuaUtils:WeakValuesMeta");
  lua_getfield(Lua(), -1, "__mode");
  EXPECT_STREQ(lua_tostring(Lua(), -1), "v");
  lua_pop(Lua(), 2);
  // Every name reported by GetStartupFunctionCount and GetStartupFunctionName must be a global Lua
  // function once the host has started.
  for (int i = 0; i < GetStartupFunctionCount(); ++i) {
    EXPECT_TRUE(LuaBool(std::string("type(") + GetStartupFunctionName(i) + ") == 'function'"))
        << GetStartupFunctionName(i);
  }
  StopHost();
  // The key of the preferences database reaches no log line.
  const std::string log = ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(log.find("abcdefghIJKL"), std::string::npos);
}

TEST_F(GameStartTest, TheMainScriptRunsInTheGuiScriptAfterTheLoadingScreensScript) {
  // ingame.lua sets gLoading and mainloop.lua adds one to it. gMain is 2 only if both run in the
  // same Lua state with the loading script first; the reverse order would give 1.
  WriteAsset("scripts/levels/loadscreen/ingame.lua", "gLoading = 1");
  WriteAsset("scripts/base/mainloop.lua", "gMain = (gLoading or 0) + 1");
  StartHost();
  EXPECT_TRUE(LuaBool("gMain == 2"));
}

// The expected sequence puts the game's loading screen, sound controller and settings between the
// shell's text edit service and the application's teardown.
TEST_F(GameStartTest, ShutdownDeletesLoadingScreenSoundControllerAndSettingsInTheShellsOrder) {
  StartHost();
  StopHost();
  const std::set<std::string> wanted = {"~TOlvexLib", "~TTextEditService", "~TLoadingScreen",
                                        "TSoundContoller::Destroy", "~TSettings", "~TApplication"};
  EXPECT_THAT(StepsIn(wanted), ElementsAre("~TOlvexLib", "~TTextEditService", "~TLoadingScreen",
                                           "TSoundContoller::Destroy", "~TSettings", "~TApplication"));
}

// Reads the static game window type table, in which some names repeat.
TEST(GameWindowTypesTest, FortyRegistrationsInOrderEachMakingItsClass) {
  const std::pair<const char*, const char*> expected[] = {
      {"GameWindow", "TGame"},
      {"MainMenu", "TMainMenu"},
      {"OptionsWindow", "TOptions"},
      {"ChoosePlayerWindow", "TChoosePlayer"},
      {"CreditsWindow", "TCredits"},
      {"RolloverWindow", "TRolloverWindow"},
      {"TheoraMovieWindow", "TTheoraMovieWindow"},
      {"Scene3D", "TScene3D"},
      {"GameItem", "TGameItem"},
      {"GameItemEx", "TGameItemEx"},
      {"FxEmitter", "TFxEmitter"},
      {"GameInventory", "TGameInventory"},
      {"GameJoinPieces", "TGameJoinPieces"},
      {"GameFetchWindow", "TGameFetchWindow"},
      {"GameWheels", "TGameWheels"},
      {"ISpyWindow", "TISpyWindow"},
      {"ISpyWindowBW", "TISpyWindowBW"},
      {"ImageWindow", "TImageWindow"},
      {"LayerWindow", "TLayerWindow"},
      {"PhysicsField", "TPhysicsField"},
      {"Button", "TExButton"},
      {"Text", "TExText"},
      {"FlashLight", "TFlashLight"},
      {"LockScreen", "TLockScreen"},
      {"Sky", "TSky"},
      {"Water", "TWater"},
      {"CellGrid", "TCellGrid"},
      {"FillableGrid", "TFillableGrid"},
      {"TaskListWindow", "TTaskListWindow"},
      {"TaskWindow", "TTaskWindow"},
      {"MainMenu", "TMainMenu"},
      {"OptionsWindow", "TOptions"},
      {"ChoosePlayerWindow", "TChoosePlayer"},
      {"CreditsWindow", "TCredits"},
      {"RolloverWindow", "TRolloverWindow"},
      {"TextEdit", "TCustomTextEdit"},
      {"Window3D", "TWindow3D"},
      {"Progress", "TProgress"},
      {"Window3DEditor", "TWindow3DEditor"},
      {"GameItem3D", "TGameItem3D"},
  };
  // ASSERT stops the test on a length mismatch before expected is indexed past its end.
  ASSERT_EQ(std::size(expected), static_cast<std::size_t>(kGameWindowTypeCount));
  // There are 40 entries; MainMenu, OptionsWindow, ChoosePlayerWindow, CreditsWindow and
  // RolloverWindow each appear twice, leaving 40 - 5 = 35 distinct classes.
  std::set<TTypeIdentity> identities;
  for (int i = 0; i < kGameWindowTypeCount; ++i) {
    const TGameWindowType& type = kGameWindowTypes[i];
    // Adds the type name to any failure in this iteration.
    SCOPED_TRACE(type.name);
    EXPECT_STREQ(type.name, expected[i].first);
    // Each creator returns a new window, which the test owns and deletes at the end of the
    // iteration.
    TWindow* window = type.creator();
    EXPECT_EQ(window->GetClassName(), TString(expected[i].second));
    // The identity of a type's creator stands for its class, and every created window must also
    // count as the base Window.
    EXPECT_TRUE(window->IsA(TypeIdentityOf(type.creator)));
    EXPECT_TRUE(window->IsA(TypeIdentityOf(&Window)));
    identities.insert(TypeIdentityOf(type.creator));
    delete window;
  }
  // One identity per class: the five repeated names reuse their creators.
  EXPECT_EQ(identities.size(), 35u);
}

// mainloop.lua builds one dialog holding a Button, a Text and a TextEdit. Start-up's registrations
// make these script names produce the game's subclasses.
TEST_F(GameStartTest, ScriptsCreatingButtonTextAndTextEditGetTheGamesClasses) {
  WriteAsset("scripts/base/mainloop.lua",
             "MakeDialog { Button { name = 'b', x = 0, y = 0, w = 10, h = 10 },"
             " Text { name = 't', x = 0, y = 20, w = 10, h = 10 },"
             " TextEdit { name = 'e', x = 0, y = 40, w = 10, h = 10 } }");
  StartHost();
  TWindow* button = TWindow::FindChild(Screen(), "b", -1);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetClassName(), TString("TExButton"));
  EXPECT_TRUE(button->IsA(TypeIdentityOf(&ExButton)));
  EXPECT_TRUE(button->IsA(TypeIdentityOf(&Button)));  // still the engine's button
  TWindow* text = TWindow::FindChild(Screen(), "t", -1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetClassName(), TString("TExText"));
  // A non-null cast shows that TExText is still accepted as the engine's text window.
  EXPECT_NE(CastToText(text), nullptr);
  TWindow* edit = TWindow::FindChild(Screen(), "e", -1);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetClassName(), TString("TCustomTextEdit"));
  EXPECT_TRUE(edit->IsA(TypeIdentityOf(&TTextEdit::Create)));
}

// Only a.xml loads. b.XML is skipped for its upper-case extension, notes.txt for its extension,
// sub/c.xml for being in a subfolder, and stringsx.xml for lying outside the strings folder.
TEST_F(GameStartTest, StringTablesComeOnlyFromXmlFilesDirectlyInTheStringsFolder) {
  WriteAsset("strings/a.xml", StringTable({{"from_a", "A"}}));
  WriteAsset("strings/b.XML", StringTable({{"from_b", "B"}}));
  WriteAsset("strings/notes.txt", "x");
  WriteAsset("strings/sub/c.xml", StringTable({{"from_c", "C"}}));
  WriteAsset("stringsx.xml", StringTable({{"from_x", "X"}}));
  StartHost();
  std::vector<std::string> loaded;
  // Calling rfind with position 0 only matches at the start, so this is a prefix test.
  for (const std::string& step : mSteps)
    if (step.rfind("LoadStringTable ", 0) == 0) loaded.push_back(step);
  EXPECT_THAT(loaded, ElementsAre("LoadStringTable strings/a.xml"));
  TStringTable* strings = TApplication::GetPlatform()->GetStringTable();
  // Quiet mode keeps lookups of missing labels out of the log. Missing labels return "#####".
  strings->SetQuiet(true);
  EXPECT_EQ(strings->GetString("from_a"), TString("A"));
  for (const char* label : {"from_b", "from_c", "from_x"}) EXPECT_EQ(strings->GetString(label), TString("#####"));
}

TEST_F(GameStartTest, SendGameMessageActsOnlyOnQuitAndReturnsToTheBottomScreen) {
  StartHost();
  TWindowManager* manager = TWindowManager::Get();
  // A modal dialog pushed above the screen shows whether SendGameMessage returns to the bottom
  // screen.
  auto* dialog = new TModalWindow;
  dialog->SetName("dialog");
  Screen()->AddChild(dialog, false);
  manager->PushModal(dialog);
  ASSERT_EQ(manager->GetTopWindow(), dialog);
  EXPECT_TRUE(LuaBool("GetTopModalName() == 'dialog'"));

  // Matching is exact and case sensitive. "Quit", "quit " with its trailing space, and the empty
  // string all leave the dialog on top.
  for (const char* ignored : {"Quit", "quit ", ""}) {
    RunLua(std::string("SendGameMessage('") + ignored + "')");
    EXPECT_EQ(manager->GetTopWindow(), dialog) << ignored;
  }
  // The sound kill is a recorded step, so its absence proves that none of the ignored messages
  // acted.
  EXPECT_FALSE(HasStep("Audio_KillSounds"));
  RunLua("SendGameMessage('quit')");
  EXPECT_TRUE(HasStep("Audio_KillSounds"));
  EXPECT_EQ(manager->GetTopWindow(), Screen());
}

TEST_F(GameStartTest, TraceLogsTheCallersSourceAndLineInBothForms) {
  StartHost();
  LogCapture log;
  const char chunk[] = "local a = 1\ntrace('hello')\ntrace('')\ntrace(42)\n";
  // sizeof counts the array's terminating NUL, so one is subtracted. The chunk name keeps its '@',
  // which appears as it stands in the logged source.
  ASSERT_EQ(luaL_loadbuffer(Lua(), chunk, sizeof chunk - 1, "@scripts/tracetest.lua"), 0);
  ASSERT_EQ(lua_pcall(Lua(), 0, 0, 0), 0) << lua_tostring(Lua(), -1);
  // An empty message logs only the location, without " - ", and the number 42 is logged as its
  // text.
  EXPECT_THAT(log.Take(), ElementsAre("TRACEPOINT: \"@scripts/tracetest.lua[line: 2]\" - hello",
                                      "TRACEPOINT: \"@scripts/tracetest.lua[line: 3]\"",
                                      "TRACEPOINT: \"@scripts/tracetest.lua[line: 4]\" - 42"));
}

TEST_F(GameStartTest, IsWindowEnabledFindsShownWindowsBelowTheScreen) {
  // Builds a room window holding one visible child and one child with visible = false.
  WriteAsset("scripts/base/mainloop.lua",
             "MakeDialog { Window { name = 'room', x = 0, y = 0, w = 100, h = 100,"
             " Window { name = 'shown', x = 0, y = 0, w = 10, h = 10 },"
             " Window { name = 'hidden', x = 0, y = 0, w = 10, h = 10, visible = false } } }");
  StartHost();
  EXPECT_TRUE(LuaBool("IsWindowEnabled('shown')"));
  EXPECT_FALSE(LuaBool("IsWindowEnabled('hidden')"));
  // A name matching no window gives false.
  EXPECT_FALSE(LuaBool("IsWindowEnabled('missing')"));
  // Without a game window a prefix finds no scene: the rest is searched from
  // the screen.
  EXPECT_TRUE(LuaBool("IsWindowEnabled('nowhere:shown')"));
}

TEST_F(GameStartTest, CopyFunctionsReportMissingUnreadableAndUnwritableFiles) {
  // Sets up a readable source file, a dangling symlink as an unreadable source, a plain file where
  // a destination folder would be needed, and an empty folder.
  WriteFile(UserFolder() + "/copy/src/a.txt", "alpha bytes");
  fs::create_symlink(UserFolder() + "/copy/src/gone.txt", UserFolder() + "/copy/src/b.txt");  // unreadable
  WriteFile(UserFolder() + "/blocker", "a file where a folder would be");
  fs::create_directories(UserFolder() + "/copy/empty");
  StartHost();

  // "user:" paths resolve below UserFolder, and the missing destination folder out is created for
  // the copy.
  EXPECT_TRUE(CopyGameFile("user:out/a.txt", "user:copy/src/a.txt"));
  EXPECT_EQ(ReadFile(UserFolder() + "/out/a.txt"), "alpha bytes");
  EXPECT_FALSE(CopyGameFile("user:out/m.txt", "user:copy/src/missing.txt"));
  EXPECT_FALSE(CopyGameFile("user:out/b.txt", "user:copy/src/b.txt"));
  EXPECT_FALSE(CopyGameFile("user:blocker/a.txt", "user:copy/src/a.txt"));
  // Failed copies leave no destination file behind.
  EXPECT_FALSE(fs::exists(UserFolder() + "/out/m.txt"));
  EXPECT_FALSE(fs::exists(UserFolder() + "/out/b.txt"));

  // An empty source folder gives false. A folder whose a.txt copies gives true even though b.txt
  // fails, and only a.txt arrives. A missing source folder gives false.
  EXPECT_FALSE(LuaBool("CopyFolder('user:out2', 'user:copy/empty')"));
  EXPECT_TRUE(LuaBool("CopyFolder('user:out3', 'user:copy/src')"));
  EXPECT_EQ(ReadFile(UserFolder() + "/out3/a.txt"), "alpha bytes");
  EXPECT_FALSE(fs::exists(UserFolder() + "/out3/b.txt"));
  EXPECT_FALSE(LuaBool("CopyFolder('user:out4', 'user:copy/nothing')"));
}

}  // namespace
