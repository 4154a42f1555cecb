// Every C function the game's script holds, called with the numbers scripts
// can pass that no integer holds or that sit just past the 32-bit range (not
// a number, the infinities, +-1e300, 2^31 and -2^31 - 1), in each numeric
// position in turn and in all of them at once, on a small scene of the game's
// windows, with frames run between the functions. The test build stops the
// process at the first sanitizer report (float-cast-overflow and signed
// overflow included), so getting to the end is the check.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "GameHostFixture.h"
#include "core/app/TMainLoop.h"

namespace {

constexpr int kMaxArguments = 6;

const char* const kValues[] = {"0/0", "1/0", "-1/0", "1e300", "-1e300", "2^31", "-2^31 - 1"};

// The first argument of most game functions names a window: an item, the
// field holding it, a window that is no item.
const char* const kNames[] = {"'cup'", "'GameField'", "'sky'"};

// Functions that end the session, the process or the scene under test, or
// wait for the player, are left out: they would stop the sweep itself.
const std::set<std::string> kLeftOut = {
    "DoModal", "Quit", "QuitGame", "ExitGame", "RunDebugSwitch", "SkipGame", "MessageBox", "Sleep",
};

// The scene: two items in the field, the inventory, the flashlight's spot,
// the sky and the water.
const char* const kScene =
    ", ImageWindow { name = 'GameField', x = 0, y = 0, w = 1024, h = 600,"
    "    GameItem { name = 'cup', state = 1, x = 10, y = 10, w = 20, h = 20 },"
    "    GameItem { name = 'key', state = 1, x = 40, y = 10, w = 20, h = 20 } },"
    "  GameInventory { name = 'GameInventory', x = 100, y = 600, w = 520, h = 100 },"
    "  FlashLight { name = 'it_flashlight_spot', x = 0, y = 0, w = 64, h = 48 },"
    "  Sky { name = 'sky', x = 0, y = 0, w = 64, h = 64 },"
    "  Water { name = 'water', x = 0, y = 0, w = 64, h = 64 }";

class ScriptNumberSweepTest : public GameHostTest {
 protected:
  // The global C functions of the game's script that a bare Lua state with
  // the standard libraries does not have: the game's and the engine's own.
  std::vector<std::string> GameFunctions() {
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    std::vector<std::string> names;
    lua_State* state = Lua();
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
      if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1)) {
        const std::string name = lua_tostring(state, -2);
        lua_getglobal(bare, name.c_str());
        if (lua_isnil(bare, -1) && kLeftOut.count(name) == 0) names.push_back(name);
        lua_pop(bare, 1);
      }
      lua_pop(state, 1);
    }
    lua_close(bare);
    std::sort(names.begin(), names.end());
    return names;
  }

  // One protected call of the function with the arguments (Lua text); an
  // error raised by the function is an answer like any other.
  void Call(const std::string& function, const std::string& arguments) {
    const std::string text = "pcall(" + function + (arguments.empty() ? "" : ", " + arguments) + ")";
    ASSERT_EQ(luaL_dostring(Lua(), text.c_str()), 0) << text << ": " << lua_tostring(Lua(), -1);
  }

  void Frame() {
    platform_test::AdvanceFakeClock(20);
    Host().GetMainLoop()->Idle();
  }
};

std::string Arguments(const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : ", ") + value;
  return text;
}

TEST_F(ScriptNumberSweepTest, EveryGameFunctionTakesNumbersOutOfRangeWithoutUndefinedBehaviour) {
  StartGame("function OnSetCursor(id) end", kScene);
  const std::vector<std::string> functions = GameFunctions();
  // The enumeration reaches the game controller's and the item functions.
  for (const char* name : {"MoveFlashLightTo", "SetItemColor", "ChangeCursor", "ThrowItemToInventory", "SetItemPos"}) {
    EXPECT_NE(std::find(functions.begin(), functions.end(), name), functions.end()) << name;
  }
  for (const std::string& function : functions) {
    SCOPED_TRACE(function);
    for (const char* name : kNames) {
      for (const char* value : kValues) {
        // Each position alone, the others a name and small numbers.
        for (int position = 0; position < kMaxArguments; ++position) {
          std::vector<std::string> arguments{name};
          for (int i = 1; i < kMaxArguments; ++i) arguments.push_back("1");
          arguments[static_cast<std::size_t>(position)] = value;
          Call(function, Arguments(arguments));
        }
        // Every number at once, after the name and without it.
        std::vector<std::string> arguments(kMaxArguments, value);
        Call(function, Arguments(arguments));
        arguments[0] = name;
        Call(function, Arguments(arguments));
      }
      Frame();
    }
  }
}

// Calls whose numbers reach later steps (drawing, flights, the tip's place),
// each on a fresh scene and followed by frames that run those steps.
TEST_F(ScriptNumberSweepTest, NumbersOutOfRangeKeptByTheGameAreSafeInTheFramesAfter) {
  const char* const sequences[] = {
      "SetItemColor('cup', 1e300, -1/0, 2^31) SetItemAlpha('cup', -1e300) SetItemAlpha('sky', 1e300)",
      "SetItemColor('cup', 0/0, 0/0, 0/0) SetItemAlpha('cup', 0/0) SetItemAlpha('sky', 0/0)",
      "function Glow() SetThisItemAlpha(1e300) SetThisItemAlpha(0/0) end StartAniFunction('cup', 'Glow')",
      "MoveFlashLightTo(1/0, 1/0, true)",
      "MoveFlashLightTo(-1/0, 1/0, true)",
      "ChangeCursor('cursor/cursor', 2^31, -2^31 - 1)",
      "SetItemPos('GameField', 2^31, 2^31) ThrowItemToInventory('key')",
      "SetItemPos('GameField', -2^31 - 1, -2^31 - 1) ThrowItemToInventory('cup') ThrowItemToInventory('key')",
  };
  for (const char* sequence : sequences) {
    SCOPED_TRACE(sequence);
    StartGame("function OnSetCursor(id) end", kScene);
    RunLua(sequence);
    for (int i = 0; i < 250; ++i) Frame();
    StopHost();
  }
}

}  // namespace
