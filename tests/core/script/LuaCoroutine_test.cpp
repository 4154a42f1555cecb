/*
 * Exercises coroutines as scripts see them through the coroutine library. It covers values passed
 * through yield and resume; yields across pcall, metamethods and C++ bindings; errors; nesting;
 * deep stacks; and how fibers and the live coroutine cap are counted. The binding Wait suspends
 * with C++ objects on its frame. Its TUnwindProbe adds to sUnwound each time that frame is left,
 * which shows whether suspended bindings are unwound when their coroutines are collected or the
 * script is deleted. The fixture resets the counter and registers Wait, and teardown sets the cap
 * back to 0.
 */
#include "core/script/LuaCoroutine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/script/LuaBinding.h"

using namespace VK50;

namespace {

// Counts TUnwindProbe destructions, one for each Wait frame that was left, by returning or by
// being unwound.
int sUnwound = 0;

struct TUnwindProbe {
  ~TUnwindProbe() { ++sUnwound; }
};

// Suspends in the middle of a binding with C++ objects alive, then answers
// how many values the resume handed over and the text it held.
int WaitInBinding(lua_State* state) {
  int count = 0;
  {
    TUnwindProbe probe;
    TString held("held across the yield");
    // LuaSuspend answers how many values the resume passed in. The results are pushed while held
    // is still alive, and a negative count is turned into a Lua error below.
    count = LuaSuspend(state, 0);
    lua_pushinteger(state, count);
    lua_pushstring(state, held.Data());
  }
  // The error is raised outside the block, so probe and held are destroyed before luaL_error
  // leaves the function.
  if (count < 0) return luaL_error(state, "cannot wait here");
  return 2;
}

class CoroutineTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    sUnwound = 0;
    lua_register(L(), "Wait", WaitInBinding);
  }
  void TearDown() override {
    // Puts the cap back to 0 after tests that lowered it.
    LuaSetLiveCoroutineCap(0);
    ScriptFixture::TearDown();
  }
};

TEST_F(CoroutineTest, ValuesTravelBothWaysAndStatusFollowsTheLife) {
  Run("co = coroutine.create(function(a, b)"
      "  assert(coroutine.status(co) == 'running')"
      "  local c = coroutine.yield(a + b, 'first')"
      "  local d, e = coroutine.yield(c * 2)"
      "  return d .. e end)"
      "assert(coroutine.status(co) == 'suspended')"
      "local ok, sum, word = coroutine.resume(co, 1, 2)"
      "assert(ok and sum == 3 and word == 'first')"
      "assert(coroutine.status(co) == 'suspended')"
      "local ok2, twice = coroutine.resume(co, 5) assert(ok2 and twice == 10)"
      "local ok3, text = coroutine.resume(co, 'x', 'y') assert(ok3 and text == 'xy')"
      "assert(coroutine.status(co) == 'dead')"
      "local ok4, message = coroutine.resume(co) assert(not ok4 and message == 'cannot resume dead coroutine')");
  EXPECT_EQ(LuaLiveFiberCount(), 0) << "a finished coroutine gives its fiber back at once";
}

TEST_F(CoroutineTest, YieldsCrossPcallMetamethodsAndBindings) {
  // The third resume answers the __index yield with 'from index'. The coroutine then stops inside
  // Wait, which suspended with no values, so co returns nil. The fourth resume hands Wait two
  // values.
  Run("co = coroutine.wrap(function()"
      "  local ok, v = pcall(function() return coroutine.yield('in pcall') end)"
      "  assert(ok and v == 'back')"
      "  local t = setmetatable({}, { __index = function(t, k) return coroutine.yield('in index') end })"
      "  local got = t.anything"
      "  local count, held = Wait()"
      "  return got, count, held end)"
      "assert(co() == 'in pcall') assert(co('back') == 'in index')"
      "assert(co('from index') == nil)"
      "local got, count, held = co('one', 'two')"
      "assert(got == 'from index' and count == 2 and held == 'held across the yield')");
  // Wait's probe was destroyed once, when the last resume let the binding return.
  EXPECT_EQ(sUnwound, 1);
}

TEST_F(CoroutineTest, ErrorsStayInsideTheCoroutine) {
  Run("co = coroutine.create(function() coroutine.yield() error('boom', 0) end)"
      "assert(coroutine.resume(co))"
      "local ok, message = coroutine.resume(co) assert(not ok and message == 'boom')"
      "assert(coroutine.status(co) == 'dead')"
      "local w = coroutine.wrap(function() error('wrapped') end)"
      "local ok2, message2 = pcall(w) assert(not ok2 and message2:find('wrapped'))");
  // Yielding outside any coroutine is an error, not a switch.
  ASSERT_NE(luaL_dostring(L(), "coroutine.yield(1)"), 0);
  // The failed luaL_dostring left its error message on the stack.
  lua_pop(L(), 1);
}

TEST_F(CoroutineTest, NestedCoroutinesSwitchBackToTheirResumer) {
  Run("inner = coroutine.create(function() coroutine.yield('inner 1') return 'inner done' end)"
      "outer = coroutine.create(function()"
      "  local _, a = coroutine.resume(inner)"
      "  assert(coroutine.status(outer) == 'running')"
      "  coroutine.yield(a)"
      "  local _, b = coroutine.resume(inner)"
      "  return b end)"
      "local _, a = coroutine.resume(outer) assert(a == 'inner 1')"
      "local _, b = coroutine.resume(outer) assert(b == 'inner done')");
}

TEST_F(CoroutineTest, AbandonedSuspendedCoroutinesAreCollectedAndUnwound) {
  // Each coroutine stays suspended inside Wait and holds a fiber while it does.
  Run("for i = 1, 3 do local co = coroutine.create(function() Wait() end) coroutine.resume(co) end");
  EXPECT_EQ(LuaLiveFiberCount(), 3);
  EXPECT_EQ(sUnwound, 0);
  Run("collectgarbage() collectgarbage()");
  // Collecting the unreferenced coroutines gives back all three fibers.
  EXPECT_EQ(LuaLiveFiberCount(), 0);
  EXPECT_EQ(sUnwound, 3) << "destructors of the suspended bindings ran";
}

TEST_F(CoroutineTest, ClosingTheStateUnwindsSuspendedCoroutines) {
  Run("keep = coroutine.create(function() Wait() end) coroutine.resume(keep)");
  EXPECT_EQ(LuaLiveFiberCount(), 1);
  // Deleting the script ends the coroutine that the global keep still references: its fiber is
  // released and Wait's probe is destroyed. A new TScript is made so TearDown has one.
  delete mScript;
  mScript = new TScript();
  EXPECT_EQ(LuaLiveFiberCount(), 0);
  EXPECT_EQ(sUnwound, 1);
}

TEST_F(CoroutineTest, DeepCallChainsFitTheCoroutineStack) {
  // The coroutine yields from under 150 nested pcall levels, and the resume value 'up' travels
  // back out through all of them.
  Run("local function nest(n) if n == 0 then return coroutine.yield('deep') end"
      "  local ok, v = pcall(nest, n - 1) return v end "
      "co = coroutine.create(function() return nest(150) end)"
      "local _, v = coroutine.resume(co) assert(v == 'deep')"
      "local _, w = coroutine.resume(co, 'up') assert(w == 'up')");
}

TEST_F(CoroutineTest, RecursionThroughCFunctionsEndsWithLuasOwnError) {
  // Every level is a C call (gsub calling back into Lua); the coroutine's
  // stack holds Lua's limit, so Lua's own error ends it, not the stack.
  Run("local function f(s) return (string.gsub('x', 'x', f)) end "
      "co = coroutine.create(function() local ok, e = pcall(f, 'x') coroutine.yield(e) return 'after' end)"
      "local ok, e = coroutine.resume(co) assert(ok, e) assert(string.find(e, 'C stack overflow'), e)"
      "local ok2, v = coroutine.resume(co) assert(ok2 and v == 'after')"
      "co2 = coroutine.create(function() f('x') end)"
      "local ok3, e3 = coroutine.resume(co2) assert(not ok3 and string.find(e3, 'C stack overflow'), e3)");
}

TEST_F(CoroutineTest, ResumesNestedBeyondLuasLimitFailAtOnce) {
  // Each level wraps and resumes a new coroutine from inside the previous one. The nesting grows
  // until Lua's C stack limit refuses it, and after collection no coroutine of that chain keeps a
  // fiber.
  Run("local function a(self) coroutine.wrap(self)(self) end "
      "local ok, e = pcall(a, a) assert(not ok) assert(string.find(e, 'C stack overflow'), e)"
      "collectgarbage() collectgarbage()");
  EXPECT_EQ(LuaLiveFiberCount(), 0);
  // The limit counts the nesting, not the coroutines made: a chain of
  // resumes that each return is never refused.
  Run("for i = 1, 500 do coroutine.wrap(function() end)() end");
}

TEST_F(CoroutineTest, CoroutinesBeyondTheCapFailWithALuaErrorUntilPlacesAreGivenBack) {
  // Four coroutines suspended in Wait fill a cap of 4. Both create and wrap then raise 'too many',
  // caught here by pcall.
  LuaSetLiveCoroutineCap(4);
  Run("held = {}"
      "for i = 1, 4 do held[i] = coroutine.create(function() Wait() end) assert(coroutine.resume(held[i])) end "
      "local ok, e = pcall(coroutine.create, function() end) assert(not ok and e:find('too many'), e)"
      "local ok2, e2 = pcall(coroutine.wrap, function() end) assert(not ok2 and e2:find('too many'), e2)");
  EXPECT_EQ(LuaLiveFiberCount(), 4);
  const std::vector<std::string> log = TakeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "ERROR: too many live Lua coroutines (4): a new one is refused");
  EXPECT_EQ(log.size(), 1u) << "one line for the refusals of one stretch at the cap";
  // One that ends gives its place back at once, though still referenced; one
  // made and never resumed holds a place as well.
  Run("assert(coroutine.resume(held[1])) assert(coroutine.status(held[1]) == 'dead')"
      "idle = coroutine.create(function() end)"
      "assert(not pcall(coroutine.create, function() end))"
      "assert(not pcall(coroutine.wrap, function() end))");
  // Finishing held[1] freed one place and idle took it, so the cap was reached again and a second
  // stretch began.
  EXPECT_EQ(TakeLog().size(), 1u) << "a new stretch at the cap logs again";
  // Collected, the others give theirs back too (their bindings unwound).
  Run("held = nil idle = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(LuaLiveFiberCount(), 0);
  EXPECT_EQ(sUnwound, 4);
  // With every place given back, four new coroutines fit again, each yielding once and then
  // returning.
  Run("again = {}"
      "for i = 1, 4 do again[i] = coroutine.wrap(function() coroutine.yield(i) return -i end) assert(again[i]() == i) end "
      "for i = 1, 4 do assert(again[i]() == -i) end");
}

TEST_F(CoroutineTest, AtTheCapDroppedCoroutinesAreCollectedBeforeARefusal) {
  // With a cap of 16, making 500 dropped coroutines works only if reaching the cap collects the
  // unreferenced ones first. No refusal is logged.
  LuaSetLiveCoroutineCap(16);
  // Enough live data that the collector's next cycle lies far beyond what
  // the coroutines below allocate: only the cap can make it run.
  Run("live = {} for i = 1, 100000 do live[i] = { i } end collectgarbage()"
      "for i = 1, 500 do"
      "  local co = coroutine.create(function() Wait() end) assert(coroutine.resume(co))"
      "end");
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_LE(LuaLiveFiberCount(), 16);
  // At most 16 can remain, so at least 500 - 16 = 484 Wait frames were unwound.
  EXPECT_GE(sUnwound, 500 - 16) << "the dropped coroutines' bindings unwound";
}

TEST_F(CoroutineTest, PlainCoroutinesStillWorkThroughTheLibrary) {
  // A thread made with lua_newthread instead of coroutine.create still resumes and yields through
  // the library.
  lua_State* plain = lua_newthread(L());
  lua_setglobal(L(), "plain");
  luaL_loadstring(plain, "local a = coroutine.yield(1) return a + 1");
  Run("local ok, v = coroutine.resume(plain) assert(ok and v == 1)"
      "assert(coroutine.status(plain) == 'suspended')"
      "local ok2, w = coroutine.resume(plain, 41) assert(ok2 and w == 42)"
      "assert(coroutine.status(plain) == 'dead')");
}

}  // namespace
