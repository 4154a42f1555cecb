// Progress save and load and the change of scene, in the whole program on a
// small game: a main scene holding a scene with items ("Hall"), a scene whose
// children are not built ("Attic", which takes deferred changes), a layer
// that is no scene, and a hidden-object scene ("Search"); a plain window the
// scripts save ("Notes"); loose items for the inventory, one of them a
// stack; and two tasks. The scripts' hooks note their calls in gCalls.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GameHostFixture.h"
#include "tests/common/LogCapture.h"
#include "core/foundation/TBuffer.h"
#include "game/base/GameLuaText.h"
#include "game/session/GameProgress.h"
#include "game/fx/THintAnimation.h"
#include "game/base/LuaVariables.h"
#include "game/session/SceneChanges.h"
#include "game/items/SaveSpiders.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TPrefsDB.h"
#include "game/base/TAni.h"
#include "game/base/TAniList.h"
#include "game/base/TImageWindow.h"
#include "game/base/TSettings.h"
#include "game/items/WindowTreeState.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameTaskManager.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;

namespace {

const char* const kScripts = R"lua(
gCalls = {}
function Note(text) gCalls[#gCalls + 1] = text end
function Calls() return table.concat(gCalls, ' ') end
function Common_PreSerialize() Note('pre') end
function Common_Serialize()
  Note('serialize')
  SerializeWindow('Notes')
  SerializeVectorTable('gBag')
  SerializeNumber('gTries')
end
function Common_Deserialize()
  Note('deserialize:' .. tostring(gLevel))
  DeserializeWindow('Notes')
end
function GoInventory(name) Note('go:' .. name) end
FillExclusionVariables()
)lua";

std::string ISpyItems() {
  std::string text = "GameItem { name = 'cup', state = 1, x = 10, y = 10, w = 20, h = 20 },"
                     "GameItem { name = 'pen', state = 1, x = 50, y = 10, w = 20, h = 20 },";
  for (int k = 0; k < 12; ++k) {
    text += "Text { name = 'ITEM" + std::to_string(k) + "', x = " + std::to_string(k * 50) + ", y = 360, w = 48, h = 20 },";
  }
  return text;
}

// The game window's children, with the main scene under the given name.
std::string Children(const std::string& mainName) {
  return ", ImageWindow { name = '" + mainName + "', x = 0, y = 0, w = 1024, h = 600,"
         "  ImageWindow { name = 'Hall', w = 1024, h = 600, childrenItems = \"GameItem { name = 'door', x = 10, y = 10,"
         "    w = 20, h = 20 }, GameItem { name = 'key', x = 40, y = 10, w = 20, h = 20 }\" },"
         "  ImageWindow { name = 'LockLayer' },"
         "  ImageWindow { name = 'Attic', childrenItems = \"GameItem { name = 'box', x = 5, y = 5, w = 5, h = 5 }\" },"
         "  ISpyWindow { name = 'Search', w = 600, h = 400, enabled = true, childrenItems = [==[" + ISpyItems() + "]==] } },"
         "Window { name = 'Notes', x = 0, y = 0, w = 10, h = 10 },"
         "Window { name = 'GameInfo', x = 0, y = 0, w = 10, h = 10 },"
         "GameItem { name = 'coins', maxcount = 5, count = 2, x = 900, y = 10, w = 20, h = 20 },"
         "GameItem { name = 'ring', x = 930, y = 10, w = 20, h = 20 },"
         "GameInventory { x = 100, y = 600, w = 520, h = 100 }";
}

// The progress the tests save: locks, globals, script variables, an action,
// a scene saved with a hidden door, a deferred change, a delayed command in
// the main scene, a stack in the inventory and two tasks.
const char* const kPlay = R"lua(
LockMouseClick() LockMouseClick()
gLevel = 3 gName = 'hall' gBag = {1, 'two'} gTries = 2
AddActionAvailable('Hall:door', true)
ShowWindow('Hall', true) ShowItem('door', false) ShowWindow('Hall', false)
SetItemState('Attic:box', 4)
DelayedCommand(50, 'gLate = 1')
GameTask_Add('find', 'task_find') GameTask_Add('open', 'task_open') GameTask_SetCompleted('open')
PutItemToInventory('coins')
)lua";

class GameProgressTest : public GameHostTest {
 protected:
  void TearDown() override {
    ClearActions();
    TGameTaskManager::Get().ClearTasks();
    GameHostTest::TearDown();
  }
  void Start(const std::string& mainName = "MainGameScene", const std::string& keys = "") {
    StartGame(kScripts, Children(mainName) + keys);
    if (TSettings::Get()->GetUserCount() == 0) RunLua("CreateNewUser('Ann')");
    // The task manager lives for the process and binds its functions once,
    // in the first game script; a second start in this process needs them
    // again.
    if (!LuaBool("GameTask_Add ~= nil")) TGameTaskManager::Get().RegisterBindings(Lua());
  }
  TWindow* Find(const char* name) { return TWindow::FindChild(mGame, name, -1); }
  TImageWindow* Scene(const char* name) { return TImageWindow::Cast(Find(name)); }
  std::unique_ptr<TBuffer> Blob(const char* name) {
    auto blob = std::make_unique<TBuffer>();
    if (!TSettings::Get()->GetPropertyBlob(name, *blob)) return nullptr;
    return blob;
  }
  int ErrorLines() {
    int count = 0;
    for (const std::string& line : mLog.Take()) count += line.find("ERROR") != std::string::npos ? 1 : 0;
    return count;
  }

  LogCapture mLog;
};

// The bytes of the next n as the bytes expected; the position moves past.
void ExpectBytes(TBuffer& blob, const TBuffer& expected, const char* what) {
  ASSERT_LE(expected.GetSize(), blob.GetSize() - blob.GetPosition()) << what;
  EXPECT_EQ(std::memcmp(blob.GetData() + blob.GetPosition(), expected.GetData(), expected.GetSize()), 0) << what;
  blob.SetPosition(blob.GetPosition() + expected.GetSize());
}

TEST_F(GameProgressTest, TheCommonBlobHoldsItsElevenSectionsInOrder) {
  for (const bool withMain : {true, false}) {
    SCOPED_TRACE(withMain ? "with a main scene" : "without one");
    Start(withMain ? "MainGameScene" : "Elsewhere");
    RunLua(kPlay);
    mGame->SetClickLockForced(true);
    RunLua("gCalls = {} SaveCommon()");
    EXPECT_EQ(LuaText("Calls()"), "serialize");
    std::unique_ptr<TBuffer> blob = Blob("savecommon_se");
    ASSERT_NE(blob, nullptr);

    // 1-3: the locks and the saved scenes.
    EXPECT_EQ(blob->ReadInt(), 2);
    EXPECT_EQ(blob->ReadByte(), 1);
    EXPECT_EQ(blob->ReadInt(), 1);
    EXPECT_EQ(blob->ReadString(), TString("Hall"));
    // 4: the state the script wrote.
    TBuffer notes;
    SerializeWindowTree(notes, Find("Notes"), true);
    SetCurrentSaveBuffer(nullptr);
    ExpectBytes(*blob, notes, "the script section");
    // 5: the scalar globals made after the exclusion fill.
    std::map<std::string, std::string> globals;
    const std::int32_t count = blob->ReadInt();
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string name = blob->ReadString().Data();
      const std::int32_t type = blob->ReadInt();
      if (type == 1) globals[name] = blob->ReadByte() ? "true" : "false";
      if (type == 3) {
        double number = 0;
        blob->ReadBytes(&number, 8);
        globals[name] = std::to_string(number);
      }
      if (type == 4) globals[name] = blob->ReadString().Data();
    }
    EXPECT_EQ(globals["gLevel"], "3.000000");
    EXPECT_EQ(globals["gName"], "hall");
    EXPECT_EQ(globals.count("gBag"), 0u);
    EXPECT_EQ(globals.count("_VERSION"), 0u);
    // 6: the variables text.
    EXPECT_EQ(blob->ReadString(), TString("gBag={[1]=1.000000,[2]=\"two\"}; gTries=2.000000; "));
    // 7: the scenes' common data, children before parents.
    // A window made later stands in front of its elder siblings.
    std::vector<TWindow*> scenes = {Find("Search"), Find("Attic"), Find("LockLayer"), Find("Hall"),
                                    Find(withMain ? "MainGameScene" : "Elsewhere")};
    ASSERT_EQ(blob->ReadInt(), 5);
    for (TWindow* scene : scenes) {
      TWindowKey key;
      ReadWindowKey(*blob, key);
      const TWindowKey wanted = GetWindowKey(scene);
      EXPECT_EQ(std::memcmp(key.digest, wanted.digest, sizeof key.digest), 0) << scene->GetName().Data();
      TBuffer data;
      ASSERT_TRUE(blob->ReadBlob(data));
      if (scene == Find("Attic")) {
        EXPECT_EQ(data.ReadInt(), 1);  // the deferred change of the box
        EXPECT_EQ(data.ReadString(), TString("box"));
      }
    }
    // 8: the actions.
    EXPECT_EQ(blob->ReadInt(), 1);
    EXPECT_EQ(blob->ReadString(), TString("Hall:door"));
    EXPECT_EQ(blob->ReadByte(), 1);
    // 9: the main scene's delayed command, only with a main scene.
    if (withMain) {
      TAniList list;
      ASSERT_TRUE(TAniList::Load(list, *blob));
      EXPECT_EQ(list.GetAnis().size(), 1u);
    }
    // 10: the inventory's items, then its state.
    EXPECT_NE(std::string(blob->ReadString().Data()).find("name=\"coins\""), std::string::npos);
    EXPECT_EQ(blob->ReadInt(), 1);
    EXPECT_EQ(blob->ReadString(), TString("coins"));
    EXPECT_EQ(blob->ReadByte(), 0);
    EXPECT_TRUE(SkipWindowTree(*blob, false));
    // 11: the tasks.
    EXPECT_EQ(blob->ReadInt(), 2);
    EXPECT_EQ(blob->ReadString(), TString("find"));
    EXPECT_EQ(blob->ReadString(), TString("task_find"));
    EXPECT_EQ(blob->ReadByte(), 0);
    EXPECT_EQ(blob->ReadString(), TString("open"));
    EXPECT_EQ(blob->ReadString(), TString("task_open"));
    EXPECT_EQ(blob->ReadByte(), 1);
    EXPECT_FALSE(blob->Failed());
    EXPECT_EQ(blob->GetPosition(), blob->GetSize());
    EXPECT_EQ(mGame->GetSaveState(), 0);
    EXPECT_EQ(GetCurrentSaveBuffer(), nullptr);
    StopHost();
    ClearActions();
    TGameTaskManager::Get().ClearTasks();
    std::filesystem::remove_all(UserFolder());
  }
}

TEST_F(GameProgressTest, TheScriptHooksRunAtTheirStepsAndTheGlobalsComeAfterDeserialize) {
  Start();
  RunLua("gLevel = 3 SaveGameProgress()");
  EXPECT_EQ(LuaText("Calls()"), "pre serialize");
  RunLua("gCalls = {} gLevel = 9");
  EXPECT_TRUE(LuaBool("LoadGameProgress()"));
  // "Common_Deserialize" still saw the value from before the load.
  EXPECT_EQ(LuaText("Calls()"), "deserialize:9");
  EXPECT_EQ(LuaText("gLevel"), "3");
  EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(GameProgressTest, ALoadInAFreshStartRestoresTheWholeProgress) {
  Start();
  RunLua(kPlay);
  RunLua("SaveGameProgress()");
  StopHost();
  // What the process kept in memory goes, as in a new process.
  ClearActions();
  TGameTaskManager::Get().ClearTasks();
  GetLuaVariablesString() = TString();

  Start();
  ASSERT_EQ(TSettings::Get()->GetCurrentUserName(), TString("Ann"));
  EXPECT_FALSE(LuaBool("IsSceneSaved('Hall')"));
  EXPECT_TRUE(LuaBool("LoadGameProgress()"));
  EXPECT_EQ(mGame->GetClickLockCount(), 2);
  EXPECT_TRUE(LuaBool("IsSceneSaved('Hall')"));
  EXPECT_FALSE(LuaBool("IsSceneSaved('Attic')"));
  EXPECT_EQ(LuaText("gLevel .. gName .. gBag[1] .. gBag[2] .. gTries"), "3hall1two2");
  EXPECT_TRUE(LuaBool("GetActionAvailable('Hall:door')"));
  ASSERT_NE(GetMainScene(), nullptr);
  EXPECT_EQ(GetMainScene()->GetAniList().GetAnis().size(), 1u);
  ASSERT_EQ(Scene("Attic")->GetDeferredChanges().size(), 1u);
  TGameInventory* inventory = TGameInventory::Get();
  ASSERT_EQ(inventory->GetCount(), 1);
  EXPECT_EQ(inventory->GetSlot(0).item->GetName(), TString("coins"));
  EXPECT_EQ(LuaText("GetItemCount('coins')"), "2");
  const auto& tasks = TGameTaskManager::Get().GetTasks();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_FALSE(tasks.front().IsCompleted());
  EXPECT_TRUE(tasks.back().IsCompleted());
  // The scene's own blob is read when it is shown again.
  RunLua("ShowWindow('Hall', true)");
  EXPECT_TRUE(LuaBool("IsItemHidden('door')"));
  EXPECT_FALSE(LuaBool("IsItemHidden('key')"));
  EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(GameProgressTest, ASceneSavedTwiceKeepsOneName) {
  Start();
  RunLua("ShowWindow('Hall', true) ShowWindow('Hall', false) ShowWindow('Hall', true) ShowItem('key', false) "
         "ShowWindow('Hall', false)");
  EXPECT_EQ(mGame->GetSavedScenes().size(), 1u);
  RunLua("ShowWindow('Hall', true)");
  EXPECT_TRUE(LuaBool("IsItemHidden('key')"));
  EXPECT_NE(Blob("savedsceneseHall"), nullptr);
}

TEST_F(GameProgressTest, FreshProfilesResetsAndTheTwoEditions) {
  Start("MainGameScene", ", runCE = true");
  // A fresh profile: nothing to load, nothing saved.
  RunLua("gLevel = 4");
  EXPECT_TRUE(LuaBool("LoadGameProgress()"));
  EXPECT_EQ(LuaText("gLevel"), "4");
  EXPECT_FALSE(LuaBool("IsSceneSaved('Hall')"));
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(true)"));

  RunLua("ShowWindow('Hall', true) ShowWindow('Hall', false)");
  EXPECT_TRUE(LuaBool("IsGameProgressSaved(true)"));
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(false)"));
  EXPECT_NE(Blob("savedsceneceHall"), nullptr);

  // The other edition's reset leaves this one's blob.
  RunLua("ResetGameProgressEx(false)");
  EXPECT_TRUE(LuaBool("IsGameProgressSaved(true)"));
  EXPECT_EQ(TSettings::Get()->GetPrefsDB()->GetInt("savecommon_se_data_size", -1, -2), 0);

  // A reset forgets the scenes; the empty blob loads as absent.
  RunLua("gLevel = 7 ResetGameProgress()");
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(true)"));
  EXPECT_FALSE(LuaBool("IsSceneSaved('Hall')"));
  EXPECT_EQ(LuaText("CurrentLevel"), "-1");
  RunLua("gCalls = {}");
  EXPECT_TRUE(LuaBool("LoadGameProgress()"));
  EXPECT_EQ(LuaText("gLevel"), "7");
  EXPECT_EQ(LuaText("Calls()"), "");
  // The scene's blob is emptied with the common blob; a show reads none.
  EXPECT_EQ(TSettings::Get()->GetPrefsDB()->GetInt("savedsceneceHall_data_size", -1, -2), 0);
  RunLua("ShowWindow('Hall', true)");
  EXPECT_EQ(mGame->GetSaveState(), 0);
}

TEST_F(GameProgressTest, ASaveWhileAnItemIsHeldPutsItIntoTheInventory) {
  Start();
  TGameItem* ring = TGameItem::Cast(Find("ring"));
  ASSERT_NE(ring, nullptr);
  mGame->SetCapturedItem(ring);
  RunLua("ActiveGameScene = 'Hall' ShowWindow('Hall', true) gCalls = {} SaveGameProgress()");
  // The scene save gives the item back first, then the common save puts it
  // into the inventory at once.
  EXPECT_EQ(LuaText("Calls()"), "pre go:ring serialize");
  EXPECT_TRUE(TGameInventory::Get()->HoldsItem(ring));
  EXPECT_TRUE(LuaBool("IsSceneSaved('Hall')"));
}

TEST_F(GameProgressTest, SerializeCallsOutsideASaveDoNothing) {
  Start();
  GetLuaVariablesString() = TString("kept");
  RunLua("gLevel = 1 SerializeNumber('gLevel') SerializeBool('gLevel') SerializeVectorTable('gCalls')");
  EXPECT_EQ(GetLuaVariablesString(), TString("kept"));
}

TEST_F(GameProgressTest, DumpVarsFramesItsLines) {
  Start();
  RunLua("DumpVars()");
  const std::vector<std::string> lines = mLog.Take();
  const auto start = std::find(lines.begin(), lines.end(), "----- START VARIABLES DUMP -----");
  const auto end = std::find(lines.begin(), lines.end(), "----- END VARIABLES DUMP -----");
  ASSERT_NE(start, lines.end());
  ASSERT_NE(end, lines.end());
  EXPECT_LT(start, end);
  EXPECT_EQ(std::count_if(start, end, [](const std::string& line) { return line.find("\"gCalls\"") != std::string::npos; }), 0);
}

TEST_F(GameProgressTest, ShowWindowForEachClassInItsOrder) {
  Start();
  TImageWindow* hall = Scene("Hall");
  // A scene: built before its saved state is applied.
  RunLua("ShowWindow('Hall', true) ShowItem('door', false)");
  EXPECT_TRUE(hall->AreChildrenLoaded());
  // Hidden: saved while its children exist, unloaded afterwards.
  RunLua("ShowWindow('Hall', false)");
  EXPECT_FALSE(hall->AreChildrenLoaded());
  std::unique_ptr<TBuffer> saved = Blob("savedsceneseHall");
  ASSERT_NE(saved, nullptr);
  const std::string bytes(reinterpret_cast<const char*>(saved->GetData()), saved->GetSize());
  EXPECT_NE(bytes.find("door"), std::string::npos);
  EXPECT_NE(Blob("savecommon_se"), nullptr);
  RunLua("ShowWindow('Hall', true)");
  EXPECT_TRUE(LuaBool("IsItemHidden('door')"));

  // A scene without scene children: only the dialog shows and hides.
  RunLua("ShowWindow('LockLayer', false)");
  EXPECT_FALSE(LuaBool("IsSceneSaved('LockLayer')"));

  // A hidden-object scene: items built on show, saved and destroyed on hide.
  TISpyWindow* search = TISpyWindow::Cast(Find("Search"));
  RunLua("ShowWindow('Search', true)");
  EXPECT_TRUE(search->AreItemsCreated());
  RunLua("ShowWindow('Search', false)");
  EXPECT_FALSE(search->AreItemsCreated());
  EXPECT_TRUE(LuaBool("IsSceneSaved('Search')"));

  // A game item fades, with the deprecation line.
  mLog.Take();
  RunLua("ShowWindow('coins', false)");
  EXPECT_TRUE(mLog.Contains(
      "[TGame::ShowWindow] Using ShowWindow instead of AppearItem(0.25) is deprecated. Item name: coins"));
  ASSERT_NE(TGameItem::Cast(Find("coins"))->GetFade(), nullptr);
  EXPECT_EQ(TGameItem::Cast(Find("coins"))->GetFade()->GetTargetAlpha(), 0.0f);

  // A plain window: its visible flag, the tip cleared on show, the sparkle
  // wait restarted, the hint effect hidden for every name but "GameInfo".
  mGame->SetTip("tip", 0, 0, 0, 0);
  TGame::SetSparkleCountdown(1.0f);
  RunLua("Hint_SetFxCount(1) MoveHintFx(10, 20, 300, 400)");
  THintAnimation* hint = mGame->GetHintAnimation(0);
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->IsActive());
  RunLua("ShowWindow('Notes', false)");
  EXPECT_EQ(Find("Notes")->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(mGame->GetTipText(), TString("tip"));
  EXPECT_FALSE(hint->IsActive());
  RunLua("ShowWindow('Notes', true)");
  EXPECT_NE(Find("Notes")->GetFlags() & kWindowVisible, 0u);
  EXPECT_FALSE(mGame->GetTipText().HasText());
  EXPECT_EQ(TGame::GetSparkleCountdown(), 15.0f);
  RunLua("MoveHintFx(10, 20, 300, 400) ShowWindow('GameInfo', true) ShowWindow('nothing', true)");
  EXPECT_TRUE(hint->IsActive());
}

TEST_F(GameProgressTest, SceneUtilitiesAndTheSaveBeforeASwitch) {
  Start();
  TImageWindow* attic = Scene("Attic");
  RunLua("LoadGameSceneChildren('Attic')");
  EXPECT_TRUE(attic->AreChildrenLoaded());
  RunLua("RemoveGameSceneChildren('Attic')");
  EXPECT_FALSE(attic->AreChildrenLoaded());
  RunLua("LoadGameSceneChildren('Attic') RemoveSceneChildren('Attic')");
  EXPECT_FALSE(attic->AreChildrenLoaded());
  attic->SetRenderScene(true);
  RunLua("DisableRenderScene('Attic')");
  EXPECT_FALSE(attic->IsRenderScene());
  // Unknown names and windows of other classes change nothing.
  RunLua("LoadGameSceneChildren('') RemoveGameSceneChildren('Notes') DisableRenderScene('nothing') "
         "RestartISpy('Hall') RemoveSceneChildren('Search') SaveBeforeSwitchingScenes('nothing')");
  EXPECT_TRUE(mGame->GetSavedScenes().empty());
  RunLua("ShowWindow('Search', true) RestartISpy('Search')");
  EXPECT_TRUE(TISpyWindow::Cast(Find("Search"))->AreItemsCreated());

  // The save before a switch: the scene and the common blob, with the game
  // window's animation task made anew.
  RunLua("ShowWindow('Hall', true) SaveBeforeSwitchingScenes('Hall')");
  EXPECT_TRUE(LuaBool("IsSceneSaved('Hall')"));
  EXPECT_NE(Blob("savecommon_se"), nullptr);
  EXPECT_TRUE(mGame->HasAnim());
}

TEST_F(GameProgressTest, SceneLookupsFollowTheGlobals) {
  Start();
  EXPECT_EQ(GetActiveScene(), nullptr);
  EXPECT_EQ(GetActiveSceneAniList(), nullptr);
  EXPECT_EQ(GetActiveEnlarge(), nullptr);
  EXPECT_EQ(GetGameFrameHooks().activeSceneAniList(), nullptr);
  RunLua("ActiveGameScene = 'Hall' ActiveGameEnlarge = 'Attic'");
  EXPECT_EQ(GetActiveScene(), Find("Hall"));
  EXPECT_EQ(GetActiveSceneAniList(), &Scene("Hall")->GetAniList());
  EXPECT_EQ(GetGameFrameHooks().activeSceneAniList(), &Scene("Hall")->GetAniList());
  EXPECT_EQ(GetActiveEnlarge(), Find("Attic"));
  RunLua("ActiveGameScene = 'Search'");
  EXPECT_EQ(GetActiveSceneAniList(), &TISpyWindow::Cast(Find("Search"))->GetAniList());
  RunLua("ActiveGameScene = 'Notes'");
  EXPECT_EQ(GetActiveScene(), Find("Notes"));
  EXPECT_EQ(GetActiveSceneAniList(), nullptr);
  EXPECT_EQ(GetMainScene(), Scene("MainGameScene"));
  EXPECT_EQ(GetMainSceneAniList(mGame), &Scene("MainGameScene")->GetAniList());
  EXPECT_EQ(GetGameFrameHooks().mainSceneAniList(), &Scene("MainGameScene")->GetAniList());
  // Child order: a window made later stands in front.
  EXPECT_EQ(LuaText("GetScenesNames()"), "Attic Hall ");
}

// The active scene is kept between frames; every change of the window tree
// that could change the answer is seen at the next ask, and a destroyed
// window is never answered.
TEST_F(GameProgressTest, TheKeptActiveSceneFollowsEveryChangeOfTheWindowTree) {
  Start();
  RunLua("ActiveGameScene = 'Hall'");
  TWindow* hall = Find("Hall");
  ASSERT_NE(hall, nullptr);
  EXPECT_EQ(GetActiveScene(), hall);
  TWindow* parent = hall->GetParent();

  hall->SetName("Hall2");
  EXPECT_EQ(GetActiveScene(), nullptr) << "renamed";
  hall->SetName("Hall");
  EXPECT_EQ(GetActiveScene(), hall) << "named again";
  ASSERT_TRUE(parent->RemoveChild(hall));
  EXPECT_EQ(GetActiveScene(), nullptr) << "off the screen";
  parent->AddChild(hall, false);
  EXPECT_EQ(GetActiveScene(), hall) << "back on it";

  // A nearer window of the name wins while it lives.
  auto* nearer = new TWindow;
  nearer->SetName("Hall");
  mGame->AddChild(nearer, false);
  EXPECT_EQ(GetActiveScene(), nearer);
  ASSERT_TRUE(mGame->RemoveChild(nearer));
  delete nearer;
  EXPECT_EQ(GetActiveScene(), hall) << "the destroyed one is not answered";

  RunLua("ActiveGameScene = 'Search'");
  EXPECT_EQ(GetActiveScene(), Find("Search"));
  RunLua("ActiveGameScene = nil");
  EXPECT_EQ(GetActiveScene(), nullptr);
}

TEST_F(GameProgressTest, WithoutAMainSceneTheLookupsAnswerNothing) {
  Start("Elsewhere");
  EXPECT_EQ(GetMainScene(), nullptr);
  EXPECT_EQ(GetMainSceneAniList(mGame), nullptr);
  EXPECT_EQ(LuaText("GetScenesNames()"), "");
}

// A common blob put together section by section, for the damaged ones.
struct TBlob {
  TBuffer bytes;
  TBlob& Int(std::int32_t v) { bytes.AppendInt(v); return *this; }
  TBlob& Byte(std::uint8_t v) { bytes.AppendByte(v); return *this; }
  TBlob& Text(const char* v) { bytes.AppendString(v); return *this; }
};

TEST_F(GameProgressTest, DamagedBlobsFailCleanlyRunNoScriptAndLogOnce) {
  Start();
  RunLua("function Common_Serialize() end function Common_Deserialize() end");
  TBuffer inventoryState;
  SerializeWindowTree(inventoryState, TGameInventory::Get(), false);
  SetCurrentSaveBuffer(nullptr);
  // Sections 1-3, 4 (empty), 5 and 6 with the text, 7 and 8, then the tail.
  const auto make = [&](const char* text, bool mainSection = true, int cut = 0) {
    auto blob = std::make_unique<TBlob>();
    blob->Int(0).Byte(0).Int(0).Int(0).Text(text).Int(0).Int(0);
    if (mainSection) blob->Int(0);
    blob->Text("").Int(0);
    blob->bytes.AppendBytes(inventoryState.GetData(), inventoryState.GetSize());
    blob->Int(0);
    if (cut > 0) {
      auto shorter = std::make_unique<TBlob>();
      shorter->bytes.AppendBytes(blob->bytes.GetData(), blob->bytes.GetSize() - cut);
      return shorter;
    }
    return blob;
  };
  const auto store = [](const TBuffer& bytes) { TSettings::Get()->SetPropertyBlob("savecommon_se", bytes); };

  store(make("gRan=true; ")->bytes);
  EXPECT_TRUE(LuaBool("LoadGameProgress()"));
  EXPECT_TRUE(LuaBool("gRan"));
  EXPECT_EQ(ErrorLines(), 0);

  struct {
    const char* what;
    std::unique_ptr<TBlob> blob;
  } cases[] = {
      {"cut in the click locks", std::make_unique<TBlob>()},
      {"a negative click-lock count", std::make_unique<TBlob>()},
      {"a huge saved-scene count", std::make_unique<TBlob>()},
      {"a scene name longer than the blob", std::make_unique<TBlob>()},
      {"cut before the saved globals", std::make_unique<TBlob>()},
      {"a huge saved-globals count", std::make_unique<TBlob>()},
      {"a saved global of no known type", std::make_unique<TBlob>()},
      {"a call in the variables text", make("os.exit(3)")},
      {"data, then a call", make("gRan=true; os.exit(3)")},
      {"a function in the variables text", make("gRan=function() os.exit(3) end")},
      {"a variables text longer than the blob", std::make_unique<TBlob>()},
      {"a huge scene-common count", std::make_unique<TBlob>()},
      {"a huge action count", std::make_unique<TBlob>()},
      {"no main scene's section", make("", false)},
      {"cut in the inventory", make("", true, 30)},
      {"cut in the tasks", make("", true, 2)},
  };
  cases[0].blob->bytes.AppendBytes("\1\0\0", 3);
  cases[1].blob->Int(-1).Byte(0).Int(0);
  cases[2].blob->Int(0).Byte(0).Int(0x7fffffff);
  cases[3].blob->Int(0).Byte(0).Int(1).Int(1000).Text("ab");
  cases[4].blob->Int(0).Byte(0).Int(0);
  cases[5].blob->Int(0).Byte(0).Int(0).Int(0x7fffffff).Text("x");
  cases[6].blob->Int(0).Byte(0).Int(0).Int(1).Text("gRan").Int(9).Byte(1).Text("").Int(0).Int(0);
  cases[10].blob->Int(0).Byte(0).Int(0).Int(0).Int(0x7ffffff0).Text("gRan=true");
  cases[11].blob->Int(0).Byte(0).Int(0).Int(0).Text("").Int(0x7fffffff).Int(0);
  cases[12].blob->Int(0).Byte(0).Int(0).Int(0).Text("").Int(0).Int(0x7fffffff).Text("x");

  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunLua("gRan = nil");
    mLog.Take();
    store(c.blob->bytes);
    EXPECT_FALSE(LuaBool("LoadGameProgress()"));
    EXPECT_FALSE(LuaBool("gRan"));
    EXPECT_EQ(mGame->GetSaveState(), 0);
    EXPECT_EQ(GetCurrentSaveBuffer(), nullptr);
    EXPECT_EQ(ErrorLines(), 1);
  }
}

// A script that opens the game with no current player: its saves, the
// achievements' included, and its reset write nothing of a player's blobs,
// not even their counts into the install's values, so the next start finds
// no damaged achievements, keeps nothing aside and has no saved game.
TEST_F(GameProgressTest, WithoutAPlayerNothingOfTheSaveIsWrittenAndTheNextStartFindsNoDamage) {
  WriteAsset("achievements.lua", "Achievements = { { id = 'a', maxCount = 3 } }");
  const std::string prefs = UserFolder() + "/prefsdb2.dat";
  std::string file;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    Start();
    RunLua("SetCurrentUser(-1) InitAchievements('achievements.lua')");
    EXPECT_EQ(std::string(TakePlayerNotice().Data()), "");
    EXPECT_FALSE(LuaBool("IsGameProgressSaved(false)"));
    if (start == 0) file = ReadFile(prefs);
    RunLua(kPlay);
    RunLua("ActiveGameScene = 'Hall' ShowWindow('Hall', true) SaveGameProgress() ResetGameProgress() SaveCommon()");
    EXPECT_TRUE(ReadFile(prefs) == file);
    TPrefsDB& db = *TSettings::Get()->GetPrefsDB();
    for (const char* key : {"savecommon_se_data_size", "savedsceneseHall_data_size", "achievements_data_size",
                            "achievements_damaged_data_size"})
      EXPECT_EQ(std::string(db.GetString(-1, key, "none").Data()), "none") << key;
    EXPECT_FALSE(LuaBool("IsGameProgressSaved(false)"));
    StopHost();
    ClearActions();
    TGameTaskManager::Get().ClearTasks();
  }
}

// One save is one commit: the file's previous generation (the ".bak" each
// commit keeps) is the file as it was before the save, not a half-way state
// with some of the save's blobs in it.
TEST_F(GameProgressTest, ASaveIsOneCommit) {
  Start();
  RunLua(kPlay);
  RunLua("ActiveGameScene = 'Hall' ShowWindow('Hall', true) SaveGameProgress()");
  const std::string prefs = UserFolder() + "/prefsdb2.dat";
  for (const char* step : {"gTries = 7 SetItemPos('key', 77, 10) SaveGameProgress()",
                           "gTries = 8 SaveGameProgress()",
                           "ResetGameProgress()", "SaveCommon()"}) {
    SCOPED_TRACE(step);
    const std::string before = ReadFile(prefs);
    RunLua(step);
    EXPECT_TRUE(ReadFile(prefs) != before);
    EXPECT_TRUE(ReadFile(prefs + ".bak") == before);
  }
  // A value the script stores in the save's hooks goes in the same commit.
  RunLua("function Common_PreSerialize() SetPropertyInt('hints', 5) end");
  const std::string before = ReadFile(prefs);
  RunLua("SaveGameProgress()");
  EXPECT_TRUE(ReadFile(prefs + ".bak") == before);
  EXPECT_EQ(ErrorLines(), 0);
}

// A common blob whose count and stored bytes disagree (a file written by a
// save cut between its commits) is damage: the load says so and answers
// false, rather than a fresh start that would save over what is left, and
// the game's saves stop.
TEST_F(GameProgressTest, ABlobWhoseCountAndBytesDisagreeFailsTheLoad) {
  Start();
  RunLua(kPlay);
  RunLua("SaveGameProgress()");
  TPrefsDB& prefs = *TSettings::Get()->GetPrefsDB();
  const int size = prefs.GetInt("savecommon_se_data_size", 0, -2);
  ASSERT_GT(size, 8);
  for (const int count : {size + 37, size - 8}) {
    SCOPED_TRACE(count);
    prefs.SetInt("savecommon_se_data_size", count, -2, true);
    mLog.Take();
    RunLua("gTries = 99");
    EXPECT_FALSE(LuaBool("LoadGameProgress()"));
    EXPECT_EQ(LuaText("gTries"), "99");
    EXPECT_EQ(mGame->GetSaveState(), 0);
    const std::vector<std::string> lines = mLog.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("ERROR: TSettings: blob savecommon_se holds"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("ERROR: [TGame::LoadProgress] the saved progress is damaged (common blob"), std::string::npos)
        << lines[1];
  }
  // The game that met the damage never saves over it.
  RunLua("ShowWindow('Hall', true) ShowWindow('Hall', false) SaveGameProgress()");
  EXPECT_EQ(prefs.GetInt("savecommon_se_data_size", 0, -2), size - 8);
}

// A common blob emptied (or its count lost beside no bytes) while scenes of
// the save are stored is no fresh profile but a damaged save: the menu's
// question and the loader hold it alike. A reset empties the scenes as well,
// and then no saved game is left.
TEST_F(GameProgressTest, AnEmptiedCommonBlobBesideSavedScenesIsADamagedSaveUntilAReset) {
  Start();
  RunLua(kPlay);
  RunLua("ActiveGameScene = 'Hall' ShowWindow('Hall', true) SaveGameProgress()");
  TPrefsDB& prefs = *TSettings::Get()->GetPrefsDB();
  ASSERT_GT(prefs.GetBlob("savedsceneseHall_data", nullptr, 0, -2), 0);
  for (const char* count : {"0", ""}) {
    SCOPED_TRACE(count);
    prefs.SetString(-2, "savecommon_se_data_size", count, false);
    prefs.SetBlob("savecommon_se_data", "", 0, -2, true);
    EXPECT_TRUE(LuaBool("IsGameProgressSaved(false)"));
    mLog.Take();
    EXPECT_FALSE(LuaBool("LoadGameProgress()"));
    const std::vector<std::string> lines = mLog.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("(common blob: it is empty or missing beside saved scenes)"), std::string::npos) << lines[0];
  }
  StopHost();
  Start();
  RunLua("ResetGameProgress()");
  EXPECT_FALSE(LuaBool("IsGameProgressSaved(false)"));
  EXPECT_TRUE(LuaBool("LoadGameProgress()"));
  EXPECT_EQ(TSettings::Get()->GetPrefsDB()->GetBlob("savedsceneseHall_data", nullptr, 0, -2), 0);
}

// A commit that fails (here the lock file cannot be taken, as in a folder
// that cannot be written): the database's log line and the game's, which
// tells the player once, the file keeps the previous whole save, and the
// game goes on with what it has in memory; the next commit that can be made
// writes it.
TEST_F(GameProgressTest, ASaveThatCannotBeWrittenKeepsThePreviousFileAndLogsOneLine) {
  Start();
  RunLua("gTries = 1 ActiveGameScene = 'Hall' ShowWindow('Hall', true) SaveGameProgress()");
  const std::string prefs = UserFolder() + "/prefsdb2.dat";
  const std::string saved = ReadFile(prefs);
  std::filesystem::remove(prefs + ".lock");
  std::filesystem::create_directory(prefs + ".lock");
  mLog.Take();
  RunLua("gTries = 2 SetItemPos('key', 55, 10) SaveGameProgress()");
  EXPECT_EQ(ReadFile(prefs), saved);
  std::vector<std::string> lines = mLog.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Preferences database: the lock file could not be taken"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("ERROR: [TGame] the progress could not be saved; the player is told"), std::string::npos)
      << lines[1];
  // Failing again, the game says nothing more.
  RunLua("SaveGameProgress()");
  lines = mLog.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Preferences database: the lock file could not be taken"), std::string::npos) << lines[0];
  // In memory the save is whole: it loads.
  RunLua("gTries = 0");
  EXPECT_TRUE(LuaBool("LoadGameProgress()"));
  EXPECT_EQ(LuaText("gTries"), "2");

  std::filesystem::remove(prefs + ".lock");
  RunLua("SaveGameProgress()");
  EXPECT_NE(ReadFile(prefs), saved);
  TPrefsDB reread(GetSetting("encryptionkey", ""), GetSetting("installkey", ""));
  EXPECT_EQ(reread.GetInt("savecommon_se_data_size", 0, -2), TSettings::Get()->GetPrefsDB()->GetInt("savecommon_se_data_size", 0, -2));
}

// A save that writes nothing (here after a refused load) commits nothing, so
// the last commit, made for something else, says nothing of the progress:
// neither a failed one nor a successful one brings a word about the save.
TEST_F(GameProgressTest, ASaveThatWritesNothingTakesNoVerdictFromAnotherCommit) {
  Start();
  RunLua(kPlay);
  RunLua("SaveGameProgress()");
  TPrefsDB& prefs = *TSettings::Get()->GetPrefsDB();
  const int size = prefs.GetInt("savecommon_se_data_size", 0, -2);
  const std::string lock = UserFolder() + "/prefsdb2.dat.lock";
  prefs.SetInt("savecommon_se_data_size", size + 37, -2, true);
  EXPECT_FALSE(LuaBool("LoadGameProgress()"));

  // A failed commit of something else, then the save.
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  prefs.SetInt("sfxvolume", 30, -1, true);
  ASSERT_TRUE(prefs.LastCommitFailed());
  mLog.Take();
  RunLua("SaveGameProgress()");
  EXPECT_THAT(mLog.Take(), testing::IsEmpty());
  EXPECT_FALSE(TGame::IsSaveNoticeDue());

  // Saves failing, then a commit of something else that succeeds, then the
  // save that writes nothing: the saves are not said to work again.
  prefs.SetInt("savecommon_se_data_size", size, -2, true);
  EXPECT_TRUE(LuaBool("LoadGameProgress()"));
  mLog.Take();
  RunLua("SaveGameProgress()");
  std::vector<std::string> lines = mLog.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("ERROR: [TGame] the progress could not be saved"), std::string::npos) << lines[1];
  std::filesystem::remove(lock);
  prefs.SetInt("savecommon_se_data_size", size + 37, -2, true);
  ASSERT_FALSE(prefs.LastCommitFailed());
  EXPECT_FALSE(LuaBool("LoadGameProgress()"));
  mLog.Take();
  RunLua("SaveGameProgress()");
  EXPECT_THAT(mLog.Take(), testing::IsEmpty());
}

}  // namespace
