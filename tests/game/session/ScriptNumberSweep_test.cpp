// Every C function the game's script holds (global ones, those of module
// tables such as box2d, and the methods of the physics field's and body's
// objects), called with the numbers scripts can pass that no integer holds or
// that sit just past the 32-bit range (not a number, the infinities, +-1e300,
// 2^31 and -2^31 - 1), in each numeric position in turn and in all of them at
// once, on a small scene of the game's windows, with frames run between the
// functions. The test build stops the process at the first sanitizer report
// (float-cast-overflow and signed overflow included), so getting to the end
// is the check: built without the sanitizers, the sweep proves nothing and
// says so in a skip line.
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
    "  Water { name = 'water', x = 0, y = 0, w = 64, h = 64 },"
    "  PhysicsField { name = 'field', x = 0, y = 0, w = 200, h = 200, world = { bodies = {"
    "    { name = 'ball', type = 2, position = { x = 50, y = 50 }, shapes = { { type = 0, radius = 5 } } } } } }";

// Objects whose methods are swept, with self as the first argument.
const char* const kObjects[] = {"box2d.world.field", "box2d.world.field.bodies.ball"};

// The test build turns the address and undefined-behaviour sanitizers on
// together; the compiler announces the first.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class ScriptNumberSweepTest : public GameHostTest {
 protected:
  // The names the game's script adds to the globals of a bare Lua state
  // with the standard libraries: add(name) runs with the value on top.
  template <typename Add>
  std::vector<std::string> GameGlobals(const Add& add) {
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    std::vector<std::string> names;
    lua_State* state = Lua();
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
      if (lua_type(state, -2) == LUA_TSTRING) {
        const std::string name = lua_tostring(state, -2);
        lua_getglobal(bare, name.c_str());
        if (lua_isnil(bare, -1)) add(name, names);
        lua_pop(bare, 1);
      }
      lua_pop(state, 1);
    }
    lua_close(bare);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The global C functions of the game's script: the game's and the engine's
  // own.
  std::vector<std::string> GameFunctions() {
    return GameGlobals([&](const std::string& name, std::vector<std::string>& names) {
      if (lua_iscfunction(Lua(), -1) && kLeftOut.count(name) == 0) names.push_back(name);
    });
  }

  // The C functions of the game's global tables (the modules), as
  // "table.name".
  std::vector<std::string> ModuleFunctions() {
    return GameGlobals([&](const std::string& name, std::vector<std::string>& names) {
      if (lua_istable(Lua(), -1)) AppendFunctions(Lua(), name + ".", names);
    });
  }

  // The methods of the object the expression answers: its metatable's
  // "__index" table, or the table a C "__index" holds as its first upvalue
  // (read past a hidden metatable).
  std::vector<std::string> Methods(const std::string& object) {
    std::vector<std::string> names;
    lua_State* state = Lua();
    const int top = lua_gettop(state);
    if (luaL_dostring(state, ("return " + object).c_str()) == 0 && lua_getmetatable(state, -1)) {
      lua_pushliteral(state, "__index");
      lua_rawget(state, -2);
      if (lua_iscfunction(state, -1) && lua_getupvalue(state, -1, 1) != nullptr) lua_replace(state, -2);
      if (lua_istable(state, -1)) AppendFunctions(state, "", names);
    }
    lua_settop(state, top);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The C functions of the table on top, after the prefix.
  static void AppendFunctions(lua_State* state, const std::string& prefix, std::vector<std::string>& names) {
    lua_pushnil(state);
    while (lua_next(state, -2) != 0) {
      if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1)) {
        names.push_back(prefix + lua_tostring(state, -2));
      }
      lua_pop(state, 1);
    }
  }

  // One protected call of the function with the arguments (Lua text); an
  // error raised by the function is an answer like any other.
  void Call(const std::string& function, const std::string& arguments) {
    const std::string text = "pcall(" + function + (arguments.empty() ? "" : ", " + arguments) + ")";
    ASSERT_EQ(luaL_dostring(Lua(), text.c_str()), 0) << text << ": " << lua_tostring(Lua(), -1);
  }

  // The sweep of one function: each value in each position alone, the
  // others a name and small numbers, then in every position at once, after
  // the name and without it; frames after each name. Before the arguments
  // comes self, when given.
  void Sweep(const std::string& function, const std::string& self = "") {
    SCOPED_TRACE(function);
    const std::string before = self.empty() ? "" : self + ", ";
    for (const char* name : kNames) {
      for (const char* value : kValues) {
        for (int position = 0; position < kMaxArguments; ++position) {
          std::vector<std::string> arguments{name};
          for (int i = 1; i < kMaxArguments; ++i) arguments.push_back("1");
          arguments[static_cast<std::size_t>(position)] = value;
          Call(function, before + Arguments(arguments));
        }
        std::vector<std::string> arguments(kMaxArguments, value);
        Call(function, before + Arguments(arguments));
        arguments[0] = name;
        Call(function, before + Arguments(arguments));
      }
      Frame();
    }
  }

  static std::string Arguments(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& value : values) text += (text.empty() ? "" : ", ") + value;
    return text;
  }

  void Frame() {
    platform_test::AdvanceFakeClock(20);
    Host().GetMainLoop()->Idle();
  }
};

TEST_F(ScriptNumberSweepTest, EveryGameFunctionTakesNumbersOutOfRangeWithoutUndefinedBehaviour) {
  if (!kSanitized) GTEST_SKIP() << "built without the sanitizers: the sweep would prove nothing";
  StartGame("function OnSetCursor(id) end", kScene);
  const std::vector<std::string> functions = GameFunctions();
  // The enumeration reaches the game controller's and the item functions.
  for (const char* name : {"MoveFlashLightTo", "SetItemColor", "ChangeCursor", "ThrowItemToInventory", "SetItemPos"}) {
    EXPECT_NE(std::find(functions.begin(), functions.end(), name), functions.end()) << name;
  }
  for (const std::string& function : functions) Sweep(function);
}

// The same for the functions of module tables and the methods of the
// physics objects.
TEST_F(ScriptNumberSweepTest, EveryModuleFunctionAndMethodTakesNumbersOutOfRangeWithoutUndefinedBehaviour) {
  if (!kSanitized) GTEST_SKIP() << "built without the sanitizers: the sweep would prove nothing";
  StartGame("function OnSetCursor(id) end", kScene);
  const std::vector<std::string> functions = ModuleFunctions();
  EXPECT_NE(std::find(functions.begin(), functions.end(), "box2d.createDynamicBody"), functions.end());
  for (const std::string& function : functions) Sweep(function);
  for (const char* object : kObjects) {
    const std::vector<std::string> methods = Methods(object);
    EXPECT_FALSE(methods.empty()) << object;
    // Each call finds the object again: a method may have ended it.
    for (const std::string& method : methods) Sweep("(" + std::string(object) + " or {})." + method, object);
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
