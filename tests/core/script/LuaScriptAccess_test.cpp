#include "core/script/LuaScriptAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "tests/common/MetamethodCases.h"
#include "core/foundation/Log.h"
#include "core/script/LuaBinding.h"

using namespace VK50;

namespace {

int sFinished = 0;

// A typed binding reading a description: it always finishes its work.
double ReadWidth(TLuaTable* description) {
  const double width = description->GetNumber("w", -1);
  ++sFinished;
  return width;
}

// A typed binding whose target raises on the calling state (the one its
// argument, any table, lives on): the error jumps over its scope.
void Raise(TLuaTable* any) {
  lua_State* state = any->GetLuaState();
  lua_pushliteral(state, "raised");
  lua_error(state);
}

// A typed binding that calls its argument 1 protected, then reads argument
// 2's "w": a failure of the read belongs to this binding.
void CallThenRead(TLuaTable* function, TLuaTable*) {
  lua_State* state = function->GetLuaState();
  lua_pushvalue(state, 1);
  if (lua_pcall(state, 0, 0, 0) != 0) lua_pop(state, 1);
  LuaProtectedGetField(state, 2, "w");
  lua_pop(state, 1);
}

// A raw binding with no scope: its failed read is logged.
int RawRead(lua_State* state) {
  LuaProtectedGetField(state, 1, "w");
  return 1;
}

class ScriptAccessTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    sFinished = 0;
    TLuaBinder bind(L());
    bind("ReadWidth", &ReadWidth);
    bind("Raise", &Raise);
    bind("CallThenRead", &CallThenRead);
    lua_pushcfunction(L(), &RawRead);
    lua_setglobal(L(), "RawRead");
  }
};

// A metamethod that raises, yields or recurses while engine code reads the
// script's table comes back to the script as a Lua error of the binding,
// from the main state and from inside a coroutine (whose yield would
// otherwise suspend the binding in mid-read).
TEST_F(ScriptAccessTest, AFailingMetamethodBecomesTheBindingsLuaError) {
  for (const metamethod_cases::TCase& c : metamethod_cases::kCases) {
    const std::string call = "check(pcall(ReadWidth, " + metamethod_cases::BadTable(c) + "))";
    for (const std::string& context : {call, metamethod_cases::InCoroutine(call)}) {
      SCOPED_TRACE(std::string(c.name) + " / " + context);
      sFinished = 0;
      Run(("function check(ok, e) assert(not ok) message = tostring(e) end " + context).c_str());
      lua_getglobal(L(), "message");
      const std::string message = lua_tostring(L(), -1) != nullptr ? lua_tostring(L(), -1) : "";
      lua_pop(L(), 1);
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_EQ(sFinished, 1) << "the binding finished its work";
      EXPECT_TRUE(TakeLog().empty());
    }
  }
  // The binding works as before for tables it can read.
  Run("assert(ReadWidth({ w = 5 }) == 5)"
      "assert(ReadWidth(setmetatable({}, { __index = function() return 7 end })) == 7)");
}

// A binding left by a Lua error leaves its scope's entry behind: a later
// failure must still reach the binding it happens under (raised to the
// script), or the log when it happens under none, at the same call depth or
// inside an outer binding, on the main state and in a coroutine.
// Scopes nested past the entries a fiber keeps: the innermost has no entry,
// yet a failure inside it still shows, so its binding never goes on with a
// value that was not read.
TEST_F(ScriptAccessTest, AScopeBeyondTheCapacityStillSeesItsFailure) {
  Run("bad = setmetatable({}, { __index = function() error('no read') end })");
  std::vector<std::unique_ptr<TLuaScriptErrorScope>> scopes;
  for (int i = 0; i <= LuaScriptScopes::kCapacity; ++i) scopes.push_back(std::make_unique<TLuaScriptErrorScope>(L()));
  EXPECT_FALSE(scopes.back()->Failed());
  lua_getglobal(L(), "bad");
  LuaProtectedGetField(L(), -1, "w");
  lua_pop(L(), 2);
  EXPECT_TRUE(scopes.back()->Failed());
  EXPECT_GT(scopes.back()->Message().ByteLength(), 0);
  while (!scopes.empty()) scopes.pop_back();
  TakeLog();
}

TEST_F(ScriptAccessTest, AScopeLeftByAnErrorTakesNoLaterFailure) {
  Run("bad = setmetatable({}, { __index = function() error('no read') end })");
  const struct {
    const char* script;
    bool logged;  // else raised to the script as `message`
  } cases[] = {
      // A raw binding at the depth the raising one had.
      {"pcall(Raise, {}) pcall(RawRead, bad)", true},
      // An outer binding whose own call raised inside it.
      {"local ok, e = pcall(CallThenRead, function() Raise({}) end, bad) assert(not ok) message = e", false},
      // Twice, so the second runs over the first one's leftovers.
      {"for i = 1, 2 do local ok, e = pcall(CallThenRead, function() pcall(Raise, {}) Raise({}) end, bad) "
       "assert(not ok) message = e end",
       false},
      // More leftovers than a fiber keeps entries for.
      {"for i = 1, 300 do pcall(Raise, {}) end "
       "local ok, e = pcall(CallThenRead, function() end, bad) assert(not ok) message = e",
       false},
  };
  for (const auto& c : cases) {
    for (const bool inCoroutine : {false, true}) {
      SCOPED_TRACE(std::string(c.script) + (inCoroutine ? " (coroutine)" : ""));
      Run("message = nil");
      Run(inCoroutine ? (std::string("coroutine.wrap(function() ") + c.script + " end)()").c_str() : c.script);
      lua_getglobal(L(), "message");
      const std::string message = lua_tostring(L(), -1) != nullptr ? lua_tostring(L(), -1) : "";
      lua_pop(L(), 1);
      const auto log = TakeLog();
      if (c.logged) {
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("no read"), std::string::npos) << log[0];
      } else {
        EXPECT_NE(message.find("no read"), std::string::npos) << message;
        EXPECT_TRUE(log.empty());
      }
    }
  }
  // And a read under no binding afterwards is logged.
  lua_getglobal(L(), "bad");
  LuaProtectedGetField(L(), -1, "w");
  lua_pop(L(), 2);
  EXPECT_EQ(TakeLog().size(), 1u);
}

TEST_F(ScriptAccessTest, AReadUnderNoBindingLogsTheFailure) {
  Run("bad = setmetatable({}, { __index = function() error('no read') end })");
  lua_getglobal(L(), "bad");
  LuaProtectedGetField(L(), -1, "w");
  EXPECT_TRUE(lua_isnil(L(), -1));
  lua_pop(L(), 2);
  const auto log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("no read"), std::string::npos) << log[0];
}

// A walk goes on from each key it was given; a key the table does not hold
// (removed, and the table rebuilt since) ends the walk with the failure
// logged, where lua_next would raise through the engine's loop.
TEST_F(ScriptAccessTest, AProtectedWalkEndsAtAKeyItCannotGoOnFrom) {
  Run("walked = { a = 1 }");
  lua_getglobal(L(), "walked");
  const int table = lua_gettop(L());
  lua_pushnil(L());
  ASSERT_TRUE(LuaProtectedNext(L(), table));
  EXPECT_STREQ(lua_tostring(L(), -2), "a");
  lua_pop(L(), 1);
  EXPECT_FALSE(LuaProtectedNext(L(), table));
  EXPECT_EQ(lua_gettop(L()), table);
  lua_pushstring(L(), "never there");
  EXPECT_FALSE(LuaProtectedNext(L(), table));
  EXPECT_EQ(lua_gettop(L()), table);
  lua_pop(L(), 1);
  const auto log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("invalid key to 'next'"), std::string::npos) << log[0];
}

// An error nothing catches ends the process through Lua's panic: the log
// gets the message, and lines held so far are not lost.
TEST(ScriptPanic, LogsTheMessageAndFlushesTheLogBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TScript script;
        Log("a line held before");
        lua_State* state = script.GetState();
        lua_pushstring(state, "boom");
        lua_error(state);
      },
      ::testing::ExitedWithCode(1), "a line held before.*PANIC: unprotected error in call to Lua API \\(boom\\)");
}

}  // namespace
