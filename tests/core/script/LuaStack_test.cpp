/*
 * Tests the Lua stack helpers in LuaUtils: ToString converting a value in its own slot, the
 * pushers and LuaPushVec2, and CheckObjectArg. SetUp registers two C functions, check and
 * checkThing, that push whatever address CheckObjectArg returns as light userdata. It also sets
 * three globals that all stand for sThing: thing and other are engine userdata that differ only in
 * type identity, and light is a bare light userdata. Check calls a checker under pcall, so every
 * refusal comes back as error text instead of failing the chunk.
 */
#include "core/script/LuaStack.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "core/script/LuaUtils.h"

using namespace VK50;

namespace {

struct TBoxedThing {
  VK50_TYPE_IDENTITY(TBoxedThing)
  int value = 7;
};
// Gives other a second identity, so that checkThing must refuse a box of the same address.
struct TOtherThing {
  VK50_TYPE_IDENTITY(TOtherThing)
};

// Every global points here, so a passing check can be compared against &sThing.
TBoxedThing sThing;

// check(x) -> the address it stands for, as a light userdata
int CheckAny(lua_State* state) {
  lua_pushlightuserdata(state, LuaUtils::CheckObjectArg(state));
  return 1;
}

// Same as CheckAny, but CheckObjectArg must also match TBoxedThing's identity; the cases below
// show a light userdata under __object failing this.
int CheckThing(lua_State* state) {
  lua_pushlightuserdata(state, LuaUtils::CheckObjectArg(state, TBoxedThing::TypeIdentity()));
  return 1;
}

class StackTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    LuaUtils::RegisterWeakValuesMeta(L());
    lua_register(L(), "check", CheckAny);
    lua_register(L(), "checkThing", CheckThing);
    // thing and other box the same pointer, so only the identity check can tell them apart.
    LuaUtils::NewUserData(L(), &sThing, "", TBoxedThing::TypeIdentity());
    lua_setglobal(L(), "thing");
    LuaUtils::NewUserData(L(), &sThing, "", TOtherThing::TypeIdentity());
    lua_setglobal(L(), "other");
    // A plain light userdata carries no metatable; check accepts it only as the __object member of
    // a table.
    lua_pushlightuserdata(L(), &sThing);
    lua_setglobal(L(), "light");
  }

  // pcall(checker, expression): the error text, or "" with the pointer.
  std::string Check(const char* checker, const char* expression, void** pointer = nullptr) {
    // The chunk returns pcall's two results: the status at -2, and at -1 either the error text or
    // the pushed pointer.
    const std::string text = std::string("return pcall(") + checker + ", " + expression + ")";
    EXPECT_EQ(luaL_dostring(L(), text.c_str()), 0);
    std::string result;
    if (lua_toboolean(L(), -2)) {
      if (pointer != nullptr) *pointer = lua_touserdata(L(), -1);
    } else {
      result = lua_tostring(L(), -1);
    }
    // Pops both results, so each Check leaves the stack as it found it.
    lua_pop(L(), 2);
    return result;
  }
};

TEST_F(StackTest, ToStringConvertsNumbersInTheirSlot) {
  lua_pushnumber(L(), 2.5);
  // ToString replaces the number in its own slot with a string, which is what the type check on
  // the next line confirms.
  EXPECT_STREQ(LuaUtils::ToString(L(), -1).Data(), "2.5");
  EXPECT_EQ(lua_type(L(), -1), LUA_TSTRING);
  lua_pushboolean(L(), 1);
  // A boolean gives empty text, and so does index 10, which is past the top.
  EXPECT_STREQ(LuaUtils::ToString(L(), -1).Data(), "");
  EXPECT_STREQ(LuaUtils::ToString(L(), 10).Data(), "") << "a missing argument";
  lua_pop(L(), 2);
}

TEST_F(StackTest, PushersAndVec2) {
  LuaUtils::PushString(L(), TString());
  // Pushed as unsigned, 0xFFFFFFFF reads back in Lua as 4294967295 rather than -1.
  LuaUtils::PushUnsigned(L(), 0xFFFFFFFFu);
  LuaUtils::PushFloat(L(), 0.25f);
  LuaPushVec2(L(), 5, -6);
  // Each lua_setglobal pops the top value, so the globals are assigned in the reverse of the push
  // order.
  lua_setglobal(L(), "v");
  lua_setglobal(L(), "f");
  lua_setglobal(L(), "u");
  lua_setglobal(L(), "s");
  Run("assert(s == '' and u == 4294967295 and f == 0.25 and v.x == 5 and v.y == -6)");
}

TEST_F(StackTest, CheckObjectArgAcceptsOnlyObjectsTheEngineMade) {
  void* pointer = nullptr;
  EXPECT_EQ(Check("check", "thing", &pointer), "");
  EXPECT_EQ(pointer, &sThing);
  EXPECT_EQ(Check("check", "{ __object = light }", &pointer), "");
  EXPECT_EQ(pointer, &sThing);
  // A full userdata under __object gives the address of the userdata's own block, not the pointer
  // boxed inside it.
  EXPECT_EQ(Check("check", "{ __object = thing }", &pointer), "");
  EXPECT_NE(pointer, nullptr) << "the block of the userdata itself";
  EXPECT_NE(pointer, &sThing);

  struct Case { const char* checker; const char* argument; const char* error; };
  const Case refused[] = {
      {"check", "{}", "The table does not have a userdata member called __object."},
      {"check", "{ __object = 5 }", "The table does not have a userdata member called __object."},
      {"check", "5", "bad argument #1 to '?' (must be userdata or a table with a userdata member called __object)"},
      {"check", "nil", "bad argument #1 to '?' (must be userdata or a table with a userdata member called __object)"},
      // Userdata a script made: no engine metatable, so no pointer is read.
      {"check", "newproxy(true)", "bad argument #1 to '?' (is not an object of the engine)"},
      {"check", "{ __object = newproxy(false) }", "bad argument #1 to '?' (is not an object of the engine)"},
      {"checkThing", "other", "bad argument #1 to '?' (is an engine object of another kind)"},
      {"checkThing", "{ __object = other }", "bad argument #1 to '?' (is an engine object of another kind)"},
      {"checkThing", "{ __object = light }", "bad argument #1 to '?' (is an engine object of another kind)"},
  };
  for (const Case& c : refused) {
    // The streamed message calls Check again, so a failure shows the text that was actually
    // returned.
    EXPECT_NE(Check(c.checker, c.argument).find(c.error), std::string::npos)
        << c.argument << ": " << Check(c.checker, c.argument);
  }
  EXPECT_EQ(Check("checkThing", "thing", &pointer), "");
  EXPECT_EQ(pointer, &sThing);
  EXPECT_EQ(Check("checkThing", "{ __object = thing }", &pointer), "");
  EXPECT_EQ(pointer, &sThing);
}

}  // namespace
