// "GenerateScenesTable" in the whole program on a copy of the demo game: the
// table written into the copy reads back through Lua, and its scenes and
// ways are those of the demo's live scene windows.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "EngineFixture.h"
#include "LuaTestHelpers.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowSpider.h"
#include "game/core/TGame.h"
#include "game/core/TImageWindow.h"
#include "platform/win32/headless/test_api.h"

using VK50::TWindow;

namespace {

// The names of the scene windows below a window.
class SceneNames : public VK50::TWindowSpider {
 public:
  bool Visit(TWindow* window) override {
    window->VisitChildren(*this, false);
    if (TImageWindow::Cast(window) != nullptr) names.insert(window->GetName().Data());
    return true;
  }
  std::set<std::string> names;
};

class DemoScenesTableTest : public EngineTest {};

TEST_F(DemoScenesTableTest, TheTableHoldsTheDemosScenes) {
  CopyDemoAssets();
  std::filesystem::create_directories(Path("game/assets/scripts/hud"));
  headless::SetScreen(1024, 768);
  StartHost();
  SceneNames live;
  const bool hasGame = TGame::Get() != nullptr;
  if (hasGame) live.Visit(TGame::Get());
  RunLuaText(VK50::TWindowManager::Get()->GetScript()->GetState(), "GenerateScenesTable()");
  StopHost();

  const std::string text = ReadFile(Path("game/assets/scripts/hud/hint_table_SE.lua"));
  lua_State* state = luaL_newstate();
  ASSERT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1) << "\n" << text;
  lua_getglobal(state, "ScenesHierarchy");
  ASSERT_TRUE(lua_istable(state, -1)) << text;
  std::set<std::string> written;
  lua_pushnil(state);
  while (lua_next(state, -2) != 0) {
    written.insert(lua_tostring(state, -2));
    ASSERT_TRUE(lua_istable(state, -1));
    for (int row = 1; row <= static_cast<int>(lua_objlen(state, -1)); ++row) {
      lua_rawgeti(state, -1, row);
      lua_rawgeti(state, -1, 2);
      const char* target = lua_tostring(state, -1);
      EXPECT_TRUE(target != nullptr && live.names.count(target) == 1) << (target ? target : "<none>");
      lua_pop(state, 2);
    }
    lua_pop(state, 1);
  }
  lua_close(state);
  // Every scene written is a live scene window of the demo. The demo's title
  // screen has no game window yet, so its table is empty.
  for (const std::string& scene : written) EXPECT_EQ(live.names.count(scene), 1u) << scene;
  if (!hasGame) {
    EXPECT_TRUE(written.empty());
  }
}

}  // namespace
