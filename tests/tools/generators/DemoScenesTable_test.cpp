// "GenerateScenesTable" in the whole program on a copy of the demo game with
// its game window open: the room, its shelf's close-up and the writing desk.
// The table written into the copy reads back through Lua, its scenes and
// ways are the live scene windows and trigger items of the demo, it is the
// table the demo ships in "scripts/hud", and every scene keeps its load
// state.
//
// HM_UPDATE_EXPECTED=1 rewrites the shipped table from the run.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "tests/common/EngineFixture.h"
#include "LuaTestHelpers.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowSpider.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/base/TSettings.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"
#include "platform/posix/test_clock.h"
#include "platform/win32/headless/test_api.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

using VK50::TWindow;

namespace {

constexpr const char* kTable = "assets/scripts/hud/hint_table_SE.lua";

// The scene windows below a window, each with whether its children are
// built.
class SceneStates : public VK50::TWindowSpider {
 public:
  bool Visit(TWindow* window) override {
    window->VisitChildren(*this, false);
    if (TImageWindow* scene = TImageWindow::Cast(window)) loaded[scene->GetName().Data()] = scene->AreChildrenLoaded();
    return true;
  }
  std::map<std::string, bool> loaded;
};

TWindow* FindIn(TWindow* parent, const char* name) { return TWindow::FindChild(parent, name, -1); }

class DemoScenesTableTest : public EngineTest {
 protected:
  DemoScenesTableTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }
};

TEST_F(DemoScenesTableTest, TheTableOfTheOpenGameHoldsTheDemosScenesAndWays) {
  CopyDemoAssets();
  // The demo ships the table and its flow reads it; the copy's stands in
  // until the run writes it again.
  const std::string shipped = ReadFile(Path(std::string("game/") + kTable));
  ASSERT_FALSE(shipped.empty()) << "the demo ships no " << kTable;
  std::ofstream(Path(std::string("game/") + kTable), std::ios::binary) << "ScenesHierarchy = {}\n";

  headless::SetScreen(1024, 768);
  StartHost();
  lua_State* gui = VK50::TWindowManager::Get()->GetScript()->GetState();
  // A player, then Play on the main menu, as the player does.
  ASSERT_NE(TSettings::Get(), nullptr);
  TSettings::Get()->CreateNewUser("Ada");
  auto pass = [this] {
    platform_test::AdvanceFakeClock(20);
    headless::Pump();
    Host().GetMainLoop()->Idle();
  };
  for (int i = 0; i < 25; ++i) pass();
  const LPARAM play = MAKELPARAM(512, 515);
  for (const UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    headless::Post(Window(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, play);
    for (int i = 0; i < 5; ++i) pass();
  }
  // Bounded by a real hang only.
  bool inRoom = false;
  for (int i = 0; i < 3000 && !inRoom; ++i) {
    pass();
    inRoom = LuaTextOf(gui, "ActiveGameScene") == "MainGameScene";
  }
  ASSERT_TRUE(inRoom) << "the demo's game window did not open\n" << ReadFile(UserFolder() + "/logfile.txt");
  TGame* game = TGame::Get();
  ASSERT_NE(game, nullptr);
  ASSERT_NE(TISpyWindow::Cast(FindIn(game, "ISpyDesk")), nullptr);
  SceneStates before;
  before.Visit(game);
  // The player stands in the room; the close-up is closed.
  ASSERT_EQ(before.loaded.count("MainGameScene"), 1u);
  ASSERT_EQ(before.loaded.count("CloseUpShelf"), 1u);
  EXPECT_TRUE(before.loaded["MainGameScene"]);
  EXPECT_FALSE(before.loaded["CloseUpShelf"]);

  RunLuaText(gui, "GenerateScenesTable()");

  SceneStates after;
  after.Visit(game);
  EXPECT_EQ(after.loaded, before.loaded);
  // The room the player stands in still has its items.
  EXPECT_NE(TGameItem::Cast(FindIn(game, "shelf_zoom")), nullptr);

  // Every written way is a trigger item of its scene leading to a live
  // scene, locked or not as the item's state says.
  const std::string text = ReadFile(Path(std::string("game/") + kTable));
  lua_State* state = luaL_newstate();
  ASSERT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1) << "\n" << text;
  lua_getglobal(state, "ScenesHierarchy");
  ASSERT_TRUE(lua_istable(state, -1)) << text;
  lua_pushnil(state);
  while (lua_next(state, -2) != 0) {
    const std::string scene = lua_tostring(state, -2);
    EXPECT_EQ(before.loaded.count(scene), 1u) << scene;
    TWindow* sceneWindow = FindIn(game, scene.c_str());
    ASSERT_TRUE(lua_istable(state, -1)) << scene;
    for (int row = 1; row <= static_cast<int>(lua_objlen(state, -1)); ++row) {
      lua_rawgeti(state, -1, row);
      lua_rawgeti(state, -1, 1);
      lua_rawgeti(state, -2, 2);
      lua_rawgeti(state, -3, 4);
      const std::string trigger = lua_isstring(state, -3) ? lua_tostring(state, -3) : "<none>";
      const std::string target = lua_isstring(state, -2) ? lua_tostring(state, -2) : "<none>";
      const int way = static_cast<int>(lua_tointeger(state, -1));
      lua_pop(state, 4);
      EXPECT_EQ(before.loaded.count(target), 1u) << scene << ": " << trigger << " leads to " << target;
      TGameItem* item = sceneWindow != nullptr ? TGameItem::Cast(FindIn(sceneWindow, trigger.c_str())) : nullptr;
      ASSERT_NE(item, nullptr) << scene << ": " << trigger;
      EXPECT_TRUE(item->HasState(itTrigger)) << trigger;
      EXPECT_EQ(way, item->HasState(itAvailable) && !item->HasState(itDisabled) ? 1 : 0) << trigger;
    }
    lua_pop(state, 1);
  }
  lua_close(state);
  StopHost();

  // The shipped table is the one the demo's scenes give.
  const char* update = std::getenv("HM_UPDATE_EXPECTED");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(std::string(HM_DEMO_ASSETS_DIR) + "/scripts/hud/hint_table_SE.lua", std::ios::binary) << text;
  } else {
    EXPECT_EQ(text, shipped) << "the demo's scenes changed their ways: run this test with HM_UPDATE_EXPECTED=1 to "
                                "rewrite assets/scripts/hud/hint_table_SE.lua";
  }
}

}  // namespace
