/*
 * Checks TScript, which owns a Lua state, runs chunks and drives a child coroutine as a task.
 * DoLuaString compiles and runs text. When the chunk returns a function, that function becomes a
 * child coroutine: it runs at once to its first yield and is then resumed once per pass while
 * IsScheduled holds. Compile errors are logged with the source and passed to a global
 * LuaErrorMessage hook, while runtime errors are logged once through _ALERT. Further tests cover
 * the WaitOnce binding that suspends from C, wrappers made while suspended, globals, the package
 * path, the "nojit" setting and the cap on live coroutines.
 */
#include "core/script/TScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/script/LuaCoroutine.h"
#include "tests/common/MetamethodCases.h"

using namespace VK50;

namespace {

using Lines = std::vector<std::string>;

// Counts WaitOnce calls. It is reset in SetUp because it outlives each test.
int sWaits = 0;

// A binding that suspends the coroutine in mid-call and finishes after.
int WaitOnce(lua_State* state) {
  ++sWaits;
  bool suspended = false;
  {
    TString note("after the wait");
    // A negative result means the state could not be suspended. Otherwise the call returns only
    // after the resume, and the note is pushed then.
    suspended = LuaSuspend(state, 0) >= 0;
    lua_pushstring(state, note.Data());
  }
  // In a state that cannot suspend, the call fails with this message, which
  // NoJitMakesPlainCoroutines looks for.
  if (!suspended) return luaL_error(state, "cannot wait here");
  return 1;
}

class ScriptTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    sWaits = 0;
    lua_register(L(), "WaitOnce", WaitOnce);
  }

  // One pass of the task, as a task list makes it.
  void Pass(TScript* script) {
    // Run is reached only on a pass where IsDue(0) is true.
    if (script->IsDue(0)) script->Run();
  }
};

TEST_F(ScriptTest, AlertLogsErrorTexts) {
  // A number is converted to text, while a table logs the prefix with nothing after it.
  Run("_ALERT('plain') _ALERT(12) _ALERT({})");
  EXPECT_EQ(TakeLog(), (Lines{"Lua error: plain", "Lua error: 12", "Lua error: "}));
}

TEST_F(ScriptTest, CompileErrorsAreLoggedWithTheSourceAndReachTheHook) {
  Run("function LuaErrorMessage(text) seen = text end");
  const char* source = "x = = 1";
  EXPECT_NE(DoLuaString(mScript, source), 0);
  // The hook and the log receive the same text: Lua's message with the chunk's text as its name,
  // followed by a newline, a tab and "when parsing".
  const std::string message = "Lua Error: [string \"x = = 1\"]:1: unexpected symbol near '='\n\twhen parsing";
  // The log line adds the "DoLuaString " prefix and puts the source itself after the message.
  EXPECT_EQ(TakeLog(), (Lines{"DoLuaString " + message + " x = = 1"}));
  EXPECT_EQ(mScript->GetGlobalString("seen"), TString(message.c_str()));
  // Nothing is left on the stack after the failure.
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptTest, ATextWithALengthIsReadNoFurtherInItsErrorMessages) {
  // No terminator after the counted bytes: the sanitizer catches a read past.
  const std::string text = "x = = 1";
  // The vector holds exactly the bytes, with no terminating zero after them.
  std::vector<char> bytes(text.begin(), text.end());
  EXPECT_NE(DoLuaString(mScript, bytes.data(), static_cast<int>(bytes.size())), 0);
  const std::string message = "Lua Error: [string \"x = = 1\"]:1: unexpected symbol near '='\n\twhen parsing";
  EXPECT_EQ(TakeLog(), (Lines{"DoLuaString " + message + " x = = 1"}));
}

TEST_F(ScriptTest, RuntimeErrorsAreLoggedOnceByAlertAndSkipTheHook) {
  Run("function LuaErrorMessage(text) seen = text end");
  EXPECT_NE(DoLuaString(mScript, "error('late')"), 0);
  // Logged once, through the alert path, with the chunk's text in the message.
  EXPECT_EQ(TakeLog(), (Lines{"Lua error: [string \"error('late')\"]:1: late"}));
  // The hook is not called for runtime errors, so seen stays nil.
  EXPECT_EQ(mScript->GetGlobalString("seen"), TString());
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptTest, ResumingAScriptWithNothingToRunIsQuiet) {
  TakeLog();
  // Animate with no child to resume must neither log nor leave values on the stack.
  mScript->Animate();
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptTest, AnErrorInsideTheHookIsLoggedNotFatal) {
  Run("function LuaErrorMessage(text) error('hook failed', 0) end");
  EXPECT_NE(DoLuaString(mScript, "("), 0);
  const Lines log = TakeLog();
  // The compile error is logged first, then the hook's own failure as an alert, and the call still
  // returns normally.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "Lua error: hook failed");
}

// A metatable on the globals (strict globals, or one whose "__index" yields
// or recurses) takes no part in the engine's lookups of its own names: a
// chunk's errors are reported without "LuaErrorMessage", a run's through
// "_ALERT", and a global read by name that is not there is nil, all without
// a panic and without a line of the metamethod's failure.
TEST_F(ScriptTest, AMetatableOnTheGlobalsTakesNoPartInTheEnginesLookups) {
  // Each case sets a different __index on _G, and the loop removes it at the end so the next case
  // starts clean.
  for (const metamethod_cases::TCase& c : metamethod_cases::kCases) {
    SCOPED_TRACE(c.name);
    Run((std::string("setmetatable(_G, { __index = ") + c.index + " })").c_str());
    EXPECT_NE(DoLuaString(mScript, "x = = 1"), 0);
    EXPECT_NE(DoLuaString(mScript, "error('late', 0)"), 0);
    EXPECT_EQ(mScript->GetGlobalString("notThere"), TString());
    EXPECT_EQ(mScript->GetGlobalNumber("notThere"), 0);
    const Lines log = TakeLog();
    // Exactly two lines per case: one compile error and one runtime error, with none coming from
    // the metamethod.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("DoLuaString Lua Error:", 0), 0u) << log[0];
    EXPECT_EQ(log[1], "Lua error: late");
    Run("setmetatable(_G, nil)");
    EXPECT_EQ(lua_gettop(L()), 0);
  }
}

TEST_F(ScriptTest, ResultsStayWhenAskedFor) {
  // The third argument is the text length (with -1 the whole text is compiled), and the fourth is
  // the result count. Asking for 2 leaves both results for the pops, which take the last one
  // first.
  EXPECT_EQ(DoLuaString(mScript, "return 1, 'two'", -1, 2), 0);
  EXPECT_EQ(mScript->PopString(), TString("two"));
  EXPECT_EQ(mScript->PopNumber(), 1);
  // A length of 8 covers exactly "return 5", so the garbage after it is never compiled, and asking
  // for 0 results leaves nothing on the stack.
  EXPECT_EQ(DoLuaString(mScript, "return 5; garbage", 8, 0), 0) << "only the given length is compiled";
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptTest, TooManyResultsIsLoggedForFailedCallsOnly) {
  Run("function fails() error('x', 0) end");
  lua_getglobal(L(), "fails");
  // Asks for 3 results from a function that raises; RunFunction returns Lua's status, LUA_ERRRUN
  // for a runtime error.
  const int status = mScript->RunFunction(0, 3);
  EXPECT_EQ(status, LUA_ERRRUN);
  lua_pop(L(), 1);
  // The second line appears only because the call failed, and it reports the result count and the
  // status.
  EXPECT_EQ(TakeLog(), (Lines{"Lua error: x", "TScript::RunFunction failure. Too many return results? (3, FAILURE CODE 2)"}));
}

TEST_F(ScriptTest, ToParamsGetClosureAndDumpTable) {
  // toparams unpacks a table while keeping the nil hole, giving 3 values. GetClosure binds its
  // extra arguments ahead of the call.
  Run("assert(select('#', toparams({1, nil, 3})) == 3)"
      "local a, b, c = toparams({1, nil, 3}) assert(a == 1 and b == nil and c == 3)"
      "local function echo(...) return table.concat({...}, ',') end "
      "local first = GetClosure(echo, 1, 2) local second = GetClosure(echo, 'x')"
      "assert(first() == '1,2') assert(second() == 'x')");
  // DebugOut is replaced to capture the dump. DumpTable and Dumptable are the same function, and
  // the accumulated text is empty again after the dump.
  Run("DebugOut = function(text) dumped = text end "
      "Dumptable({ a = { b = { c = { d = { e = { f = { g = 1 } } } } } } })"
      "assert(_accumulated_table_data == '') assert(DumpTable == Dumptable)");
  // After e, the next level is printed as "...", so f and g never appear.
  EXPECT_EQ(mScript->GetGlobalString("dumped"),
            TString("Dump Table: \n  a -> {\n    b -> {\n      c -> {\n        d -> {\n          e -> {\n"
                    "            ...\n          }\n        }\n      }\n    }\n  }\n"));
}

TEST_F(ScriptTest, ATaskResumesItsCoroutineEveryPassUntilItEnds) {
  EXPECT_FALSE(mScript->IsScheduled());
  // The returned function becomes the child and runs to its first yield, so count is already 1.
  EXPECT_EQ(DoLuaString(mScript, "return function() for i = 1, 3 do count = i coroutine.yield() end done = true end"), 0);
  ASSERT_NE(mScript->GetChild(), nullptr);
  EXPECT_TRUE(mScript->IsSuspended());
  EXPECT_TRUE(mScript->IsScheduled());
  EXPECT_EQ(mScript->GetGlobalNumber("count"), 1);
  // Each pass resumes the child once, so passes two and three set count to 2 and 3.
  for (int pass = 2; pass <= 3; ++pass) {
    Pass(mScript);
    EXPECT_EQ(mScript->GetGlobalNumber("count"), pass);
    EXPECT_TRUE(mScript->IsScheduled());
  }
  // The fourth resume finishes the loop, after which the child is dropped and the task is no
  // longer scheduled or due.
  Pass(mScript);
  EXPECT_EQ(mScript->GetChild(), nullptr);
  EXPECT_FALSE(mScript->IsScheduled());
  EXPECT_FALSE(mScript->IsDue(0));
  Run("assert(done)");
  // No fiber stays alive once the child ends.
  EXPECT_EQ(LuaLiveFiberCount(), 0);
}

TEST_F(ScriptTest, ABindingInADofiledChunkYieldsAndResumes) {
  // dofile skips a first line that begins with "#", so the chunk just assigns the result of
  // WaitOnce.
  const std::string chunk = WriteFile("chunk.lua", "#!first line skipped\nresult = WaitOnce()\n");
  lua_pushstring(L(), chunk.c_str());
  lua_setglobal(L(), "chunkName");
  // The child calls dofile, so WaitOnce suspends from inside a C call nested in a loaded chunk.
  EXPECT_EQ(DoLuaString(mScript, "return function() dofile(chunkName) end"), 0);
  EXPECT_EQ(sWaits, 1);
  EXPECT_TRUE(mScript->IsSuspended());
  // The child is suspended inside WaitOnce, so the assignment to result has not happened yet.
  EXPECT_EQ(mScript->GetGlobalString("result"), TString());
  Pass(mScript);
  // The pass resumes inside WaitOnce, which returns its note; the chunk then ends and the child
  // goes.
  EXPECT_EQ(mScript->GetGlobalString("result"), TString("after the wait"));
  EXPECT_EQ(mScript->GetChild(), nullptr);
}

TEST_F(ScriptTest, AFailingCoroutineIsLoggedOnceAndUnscheduled) {
  EXPECT_EQ(DoLuaString(mScript, "return function() coroutine.yield() error('boom', 0) end"), 0);
  TakeLog();
  Pass(mScript);
  // The error raised after the yield is logged once and the child is removed.
  EXPECT_EQ(TakeLog(), (Lines{"Lua error: boom"}));
  EXPECT_EQ(mScript->GetChild(), nullptr);
  EXPECT_FALSE(mScript->IsScheduled());
}

// Queues what it is offered, as the window system's script does.
class TQueueingScript : public TScript {
 public:
  // Keeps a wrapper of the function that the current state offers and returns true, after which
  // Call does not run it.
  bool InjectFunction() override {
    mQueued.emplace_back(new TLuaFunction(GetState()));
    return true;
  }
  std::vector<std::unique_ptr<TLuaFunction>> mQueued;
};

TEST_F(ScriptTest, FunctionsCalledWhileSuspendedAreWrappedAndOffered) {
  // Runs once with the plain script, which calls at once, and once with the queueing one.
  for (bool queueing : {false, true}) {
    std::unique_ptr<TScript> script(queueing ? new TQueueingScript : new TScript);
    ASSERT_EQ(DoLuaString(script.get(), "function record(a, b) got = (got or '') .. a .. b end "
                                         "return function() coroutine.yield() end"), 0);
    ASSERT_TRUE(script->IsSuspended());
    // Made on the current state, the suspended coroutine's; arguments go there.
    std::unique_ptr<TLuaFunction> record(script->GetGlobalFunction("record"));
    // The wrapper's state is the suspended coroutine's, so arguments must be pushed there and not
    // on L().
    lua_State* state = record->GetLuaState();
    lua_pushstring(state, "a");
    lua_pushstring(state, "b");
    // Call takes the result count first and then the argument count.
    record->Call(0, 2);
    lua_pushstring(state, "c");
    lua_pushstring(state, "d");
    record->Call(0, 2);
    if (!queueing) {
      EXPECT_EQ(script->GetGlobalString("got"), TString("abcd")) << "run at once";
      continue;
    }
    EXPECT_EQ(script->GetGlobalString("got"), TString());
    // Nothing has run yet, because both calls were queued together with their arguments.
    auto& queued = static_cast<TQueueingScript*>(script.get())->mQueued;
    ASSERT_EQ(queued.size(), 2u);
    // Each queued closure keeps its own arguments.
    for (auto& function : queued) {
      // Each queued function runs with no arguments pushed, since it has kept "a" and "b" or "c"
      // and "d" itself.
      function->Push();
      ASSERT_EQ(lua_pcall(function->GetLuaState(), 0, 0, 0), 0);
    }
    queued.clear();
    EXPECT_EQ(script->GetGlobalString("got"), TString("abcd"));
  }
}

TEST_F(ScriptTest, FunctionCallsGoThroughTheScriptAndBringResultsBack) {
  Run("function add(a, b) return a + b end");
  std::unique_ptr<TLuaFunction> add(mScript->GetGlobalFunction("add"));
  lua_pushnumber(L(), 2);
  lua_pushnumber(L(), 3);
  // One result and two arguments; the sum stays on the stack for PopNumber.
  add->Call(1, 2);
  EXPECT_EQ(mScript->PopNumber(), 5);
  // A missing global gives null.
  EXPECT_EQ(mScript->GetGlobalFunction("nothing"), nullptr);
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptTest, AnOverwrittenScriptGlobalIsNotTakenForAScript) {
  // Overwrites _SCRIPT with a userdata. A call through a wrapper must still work and must not take
  // that value for the script.
  Run("function add(a, b) return a + b end _SCRIPT = newproxy(true)");
  std::unique_ptr<TLuaFunction> add(mScript->GetGlobalFunction("add"));
  lua_pushnumber(L(), 2);
  lua_pushnumber(L(), 3);
  add->Call(1, 2);
  EXPECT_EQ(mScript->PopNumber(), 5);
  mScript->ReleaseWrappers();
  // _SCRIPT is set back to a light userdata holding mScript before the fixture ends.
  lua_pushlightuserdata(L(), mScript);
  lua_setglobal(L(), "_SCRIPT");
}

TEST_F(ScriptTest, GlobalsAndPops) {
  mScript->SetGlobalNumber("n", 2.5);
  mScript->SetGlobalString("s", "text");
  EXPECT_EQ(mScript->GetGlobalNumber("n"), 2.5);
  // A non-numeric string reads as 0 as a number, while a number reads back as its text.
  EXPECT_EQ(mScript->GetGlobalNumber("s"), 0);
  EXPECT_EQ(mScript->GetGlobalString("n"), TString("2.5"));
  EXPECT_EQ(mScript->GetGlobalString("missing"), TString());
  // A string is not a table, so the result is null.
  EXPECT_EQ(mScript->GetGlobalTable("s"), nullptr);
  Run("t = { 1, '2', 'x' }");
  std::unique_ptr<TLuaTable> t(mScript->GetGlobalTable("t"));
  ASSERT_NE(t, nullptr);
  // GetFloat4Args reads the table on top and pops it: '2' converts to 2, while 'x' and the missing
  // fourth entry read as 0.
  lua_getglobal(L(), "t");
  float a, b, c, d;
  mScript->GetFloat4Args(a, b, c, d);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(lua_gettop(L()), 0);
  // Any other value reads as four zeros instead of being indexed raw.
  lua_pushnumber(L(), 5);
  mScript->GetFloat4Args(a, b, c, d);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptTest, ThreadsReRegisterTheBaseFunctionsInTheSharedGlobals) {
  Run("_ALERT = nil toparams = nil GetClosure = nil DumpTable = nil DebugOut = nil package.path = 'x'");
  // Making a thread puts the base functions back and resets package.path to its default in the
  // globals the thread shares with the state.
  std::unique_ptr<TLuaThread> thread(mScript->NewThread(kScriptCoroutineStack));
  EXPECT_TRUE(thread->IsThread());
  lua_pop(L(), 0);
  Run("assert(_ALERT and toparams and GetClosure and DumpTable and DebugOut)"
      "assert(package.path == '?.lua;scripts/?.lua;../?.lua;../../?.lua')");
}

TEST_F(ScriptTest, PackagePathIsSetVerbatimThroughTheApi) {
  EXPECT_EQ(mScript->GetPackagePath(), GetDefaultPackagePath());
  Run("package.path = 'changed by the script'");
  // SetPackagePath with the value GetPackagePath already reports leaves package.path as the script
  // changed it.
  mScript->SetPackagePath(GetDefaultPackagePath());
  Run("assert(package.path == 'changed by the script')");
  // Quotes and Lua syntax in the path are stored as text and never run as code.
  const char* quoted = "it's/?.lua;x' .. os.exit() .. '";
  mScript->SetPackagePath(quoted);
  EXPECT_EQ(mScript->GetPackagePath(), TString(quoted));
  lua_getglobal(L(), "package");
  lua_getfield(L(), -1, "path");
  EXPECT_STREQ(lua_tostring(L(), -1), quoted);
  lua_pop(L(), 2);
}

TEST_F(ScriptTest, RequireReadsModulesAlongThePackagePath) {
  WriteFile("mod.lua", "return { answer = 42 }");
  WriteFile("broken.lua", "return {");
  // The "::" prefix is kept in the path, as the error message below shows.
  mScript->SetPackagePath(TString(("::" + TempDir() + "/?.lua").c_str()));
  Run("assert(require('mod').answer == 42)");
  Run("local ok, message = pcall(require, 'missing')"
      "assert(not ok and message:find(\"no file '::/tmp/script_test_\", 1, true))");
  Run("local ok, message = pcall(require, 'broken')"
      "assert(not ok and message:find(\"error loading module 'broken'\", 1, true))");
}

// A setting reader that reports only the "nojit" key as set.
bool NoJitOn(const TString& key) {
  return key == TString("nojit");
}

TEST_F(ScriptTest, NoJitMakesPlainCoroutines) {
  // Installed before the script below is made, so that script sees "nojit" set.
  SetScriptSettingReader(NoJitOn);
  {
    TScript script;
    lua_register(script.GetState(), "WaitOnce", WaitOnce);
    ASSERT_EQ(DoLuaString(&script, "co = coroutine.create(function() coroutine.yield(1) end) coroutine.resume(co)"
                                   "return function() coroutine.yield() finished = true end"), 0);
    // With "nojit" set, neither the script's own coroutine nor the child uses a fiber.
    EXPECT_EQ(LuaLiveFiberCount(), 0);
    EXPECT_TRUE(script.IsSuspended());
    Pass(&script);
    EXPECT_EQ(script.GetChild(), nullptr);
    ASSERT_EQ(DoLuaString(&script, "assert(finished)"), 0);
    // A plain coroutine cannot yield from inside a binding that goes on.
    EXPECT_EQ(DoLuaString(&script, "co = coroutine.create(function() return pcall(WaitOnce) end) "
                                   "local _, ok, message = coroutine.resume(co)"
                                   "assert(not ok and message:find('cannot wait here'))"), 0);
  }
  // Removing the reader turns the setting off for later tests.
  SetScriptSettingReader(nullptr);
  EXPECT_FALSE(IsNoJitSet());
}

TEST_F(ScriptTest, AtTheCapOfLiveCoroutinesAChildRunsAsAPlainCoroutine) {
  // Sets the cap to 1 for this test and back to 0 when the test ends, even after a failed
  // assertion.
  struct SmallCap {
    SmallCap() { LuaSetLiveCoroutineCap(1); }
    ~SmallCap() { LuaSetLiveCoroutineCap(0); }
  } cap;
  // The kept coroutine fills the cap, so the child below is refused a fiber.
  Run("keep = coroutine.create(function() end)");
  EXPECT_EQ(DoLuaString(mScript, "return function() coroutine.yield() finished = true end"), 0);
  EXPECT_EQ(LuaLiveFiberCount(), 0);
  EXPECT_TRUE(mScript->IsSuspended());
  Pass(mScript);
  Run("assert(finished)");
  // Still at the cap: the next child runs the same way, and the log is not
  // told again.
  EXPECT_EQ(DoLuaString(mScript, "return function() coroutine.yield() again = true end"), 0);
  Pass(mScript);
  Run("assert(again)");
  // Both refusals together produce a single log line.
  EXPECT_EQ(TakeLog(), (Lines{"ERROR: too many live Lua coroutines (1): a new one is refused"}));
}

TEST_F(ScriptTest, DestroyingAScriptWithASuspendedChildReleasesEverything) {
  // The flag outlives the script and reports whether the script has been destroyed.
  std::shared_ptr<bool> alive = mScript->GetAliveFlag();
  // The child suspends in WaitOnce and holds one fiber.
  ASSERT_EQ(DoLuaString(mScript, "return function() WaitOnce() end"), 0);
  EXPECT_EQ(LuaLiveFiberCount(), 1);
  // Deleting the script while its child is suspended must release that fiber.
  delete mScript;
  mScript = nullptr;
  EXPECT_FALSE(*alive);
  EXPECT_EQ(LuaLiveFiberCount(), 0);
  // Replaced so that mScript is valid again for the rest of the fixture.
  mScript = new TScript();
}

}  // namespace
