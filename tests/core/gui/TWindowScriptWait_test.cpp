/*
 * Tests the coroutine waits of the window script. A flow given to the fixture's Start runs as a
 * coroutine that stops in WaitForMessage, Yield, FlushMessages or HandleGetMessage, and the
 * fixture's Send, Click, Advance and Pass then feed it messages, button commands, timer time and
 * idle passes. Each test reads the outcome from Lua globals through Eval, from the script's wait
 * state and from the lengths of gMessageQueue and gCommandQueue. One case runs twice, once with
 * the "nojit" setting and once without.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowScriptTestSupport.h"
#include "core/gui/GuiLibrary.h"
#include "core/gui/TMessage.h"
#include "core/script/TLuaObjectWrapper.h"

using namespace VK50;

namespace {

using Lines = std::vector<std::string>;

class WindowScriptWaitTest : public gui_test::WindowScriptFixture {};

TEST_F(WindowScriptWaitTest, ATimedWaitEndsWithNilAfterItsDelayAndAnUntimedOneNever) {
  Start(
      "result = 'waiting'\n"
      "result = tostring(WaitForMessage(50)); doneAt = GetTimer()\n"
      "WaitForMessage(); result = 'woken'");
  EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
  // One step short of the 50 of the timed wait, so the first assignment to result has not happened
  // yet.
  Advance(49);
  EXPECT_EQ(Eval("result"), "waiting");
  // The fiftieth unit ends the wait. WaitForMessage returns nil, tostring turns it into the string
  // "nil", and GetTimer reads the 49 + 1 advanced.
  Advance(1);
  EXPECT_EQ(Eval("result"), "nil");
  EXPECT_EQ(Eval("doneAt"), "50");

  // The untimed wait leaves nothing scheduled, so even 100000 more units leave result at "nil".
  EXPECT_FALSE(mScript->IsScheduled());
  Advance(100000);
  EXPECT_EQ(Eval("result"), "nil");

  // A message ends the last wait and with it the coroutine; later messages
  // are queued, not lost.
  Send(kGeneric, "last");
  EXPECT_EQ(Eval("result"), "woken");
  // The flow ran off its end after the untimed wait, so a later Send has no wait to resume and
  // only appends to gMessageQueue.
  EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitEnded);
  Send(kGeneric, "late");
  EXPECT_EQ(Eval("gMessageQueue[1].name"), "late");
}

TEST_F(WindowScriptWaitTest, AMessageOrCommandWhileWaitingIsHandledAtOnce) {
  Run("order = {} function clickCommand() table.insert(order, 'command') return 'done' end");
  Start(
      "while true do\n"
      "  local message = WaitForMessage()\n"
      "  table.insert(order, message.name .. '/' .. message.type .. '/' .. tostring(gYieldResult))\n"
      "end");
  // An empty message name here leaves only the command, which runs at once during the wait and
  // does not end it: order gets "command" and nothing else.
  Click("clickCommand", "");
  EXPECT_EQ(Eval("table.concat(order, ' ')"), "command");
  // The message then ends the wait, and gYieldResult still holds the command's return value
  // "done". The 3 is kButtonPress's type as the flow sees it.
  Send(kButtonPress, "ok");
  EXPECT_EQ(Eval("table.concat(order, ' ')"), "command ok/3/done");
  EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
}

TEST_F(WindowScriptWaitTest, AClickWhileBusyRunsItsCommandBeforeItsMessage) {
  Run("order = {} function clickCommand() table.insert(order, 'command') end");
  Start(
      "Yield()\n"
      "local message = WaitForMessage()\n"
      "table.insert(order, message.name)");
  // The flow is in Yield, not waiting, so the click can only be queued: one entry in gCommandQueue
  // and one in gMessageQueue.
  EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitRunning);
  Click("clickCommand", "ok");
  EXPECT_EQ(Eval("#order"), "0");
  EXPECT_EQ(Eval("#gCommandQueue .. ',' .. #gMessageQueue"), "1,1");
  Pass();
  // After Pass the queued command runs before WaitForMessage returns the click's message, named
  // "LuaAction:" plus the click's name.
  EXPECT_EQ(Eval("table.concat(order, ' ')"), "command LuaAction:ok");
}

TEST_F(WindowScriptWaitTest, MessagesQueuedWhileBusyComeNewestFirst) {
  Start(
      "Yield()\n"
      "first = WaitForMessage().name\n"
      "second = WaitForMessage().name");
  // Both arrive while the flow is in Yield; the later one is handed out first.
  Send(kGeneric, "older");
  Send(kGeneric, "newer");
  Pass();
  EXPECT_EQ(Eval("first .. ' ' .. second"), "newer older");
}

TEST_F(WindowScriptWaitTest, AnEngineCallRunsAtOnceWhileWaitingAndIsQueuedWhileInYield) {
  Run("calls = 0");
  Start(
      "WaitForMessage()\n"
      "Yield()\n"
      "WaitForMessage(10)");
  // While the flow waits for a message, an engine call into the script runs at once.
  ASSERT_EQ(DoLuaString(mScript, "calls = calls + 1"), 0);
  EXPECT_EQ(Eval("calls"), "1");

  Send(kGeneric, "go on");  // the script moves on into Yield
  EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitRunning);
  // The same call made while the flow is in Yield goes to gCommandQueue instead, so calls stays 1.
  ASSERT_EQ(DoLuaString(mScript, "calls = calls + 1"), 0);
  EXPECT_EQ(Eval("calls"), "1");
  EXPECT_EQ(Eval("#gCommandQueue"), "1");

  Pass();  // out of Yield into the timed wait; the queue is read after it
  EXPECT_EQ(Eval("calls"), "1");
  // The queued call runs only when the 10-unit timed wait ends, which also empties the queue.
  Advance(10);
  EXPECT_EQ(Eval("calls"), "2");
  EXPECT_EQ(Eval("#gCommandQueue"), "0");
}

TEST_F(WindowScriptWaitTest, AFunctionHandedToTheWaitRunsOnceEvenWhenTheCoroutineEnds) {
  Run("calls = 0");
  // The engine call is handed to the waiting HandleGetMessage as its second result. The flow calls
  // it and ends, and the count shows it ran exactly once.
  Start("local message, command = HandleGetMessage() command()");
  ASSERT_EQ(DoLuaString(mScript, "calls = calls + 1"), 0);
  EXPECT_EQ(Eval("calls"), "1");
  EXPECT_FALSE(mScript->IsSuspended());
}

TEST_F(WindowScriptWaitTest, ALuaMessageObjectReachesTheScriptAsItself) {
  Start("received = WaitForMessage()");
  lua_State* state = mScript->GetState();
  // The userdata is also kept as the global "posted", so the test can check that the script
  // receives this very object and not a copy.
  TLuaMessage::Push(state, new TMessage(kUserMessageBase, "mine", nullptr));
  lua_pushvalue(state, -1);
  lua_setglobal(state, "posted");
  auto* wrapper = new TLuaMessageWrapper(state);
  lua_pop(state, 1);
  mManager->OnScriptMessage(nullptr, wrapper);
  EXPECT_EQ(Eval("received == posted and received.name"), "mine");
}

TEST_F(WindowScriptWaitTest, DeferredCommandsRunOutsideTheCoroutine) {
  // The underscored hooks are replaced: the getter records whether it runs in a coroutine, and the
  // setter always raises.
  Run("function _GetMovieVariable(name, default) insideCoroutine = coroutine.running() ~= nil return default end\n"
      "function _SetMovieVariable() error('no movie', 0) end");
  Start("got = GetMovieVariable('x', 'fallback') set = tostring(SetMovieVariable('x', 1)) WaitForMessage()");
  EXPECT_EQ(Eval("got"), "fallback");
  // The getter was called with no coroutine running, so the deferred command ran outside the flow.
  // The setter's error is logged, SetMovieVariable yields nil, and the flow still reaches its
  // wait.
  EXPECT_EQ(Eval("insideCoroutine"), "false");
  EXPECT_EQ(Eval("set"), "nil");
  EXPECT_EQ(TakeLog(), (Lines{"Lua error: no movie"}));
  EXPECT_EQ(Eval("gDeferredCommand"), "nil");
  EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
}

TEST_F(WindowScriptWaitTest, FlushMessagesDropsWhatIsQueued) {
  Start(
      "Yield()\n"
      "FlushMessages()\n"
      "flushed = true");
  Send(kGeneric, "stale");
  Run("function clickCommand() ran = true end");
  Click("clickCommand", "stale");
  // After Pass, FlushMessages empties both queues and then waits 1 unit. A message arriving in
  // that unit is dropped as well, and the clicked command never runs.
  Pass();
  EXPECT_EQ(Eval("flushed"), "nil");  // waits 1 ms for more
  Send(kGeneric, "also stale");
  EXPECT_EQ(Eval("flushed"), "nil");
  Advance(1);
  EXPECT_EQ(Eval("flushed"), "true");
  EXPECT_EQ(Eval("#gMessageQueue .. ',' .. #gCommandQueue .. ',' .. tostring(ran)"), "0,0,nil");
}

TEST_F(WindowScriptWaitTest, AFailingCommandIsReportedAndTheWaitGoesOn) {
  Run("function badCommand() error('broken button', 0) end");
  Start("while true do last = WaitForMessage().name end");
  // The command's error is logged with the "Lua error: " prefix, and the flow's loop keeps waiting
  // for the next message.
  Click("badCommand", "bad");
  EXPECT_EQ(TakeLog(), (Lines{"Lua error: broken button"}));
  Send(kGeneric, "after");
  EXPECT_EQ(Eval("last"), "after");
}

// The setting reader answers true for the key "nojit" only.
bool NoJitOn(const TString& key) { return key == TString("nojit"); }

// Run with and without "nojit": a command that waits (opens a dialog) works
// both when commands run protected (coroutines with C stacks of their own)
// and when they are called plainly (plain coroutines).
class WindowScriptWaitModeTest : public gui_test::WindowScriptFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Installed before the base SetUp runs and removed only after its TearDown, so the setting
    // covers the whole life of the fixture.
    if (GetParam()) SetScriptSettingReader(&NoJitOn);
    WindowScriptFixture::SetUp();
  }
  void TearDown() override {
    WindowScriptFixture::TearDown();
    SetScriptSettingReader(nullptr);
  }
};

TEST_P(WindowScriptWaitModeTest, ACommandCanWaitItself) {
  ASSERT_EQ(IsNoJitSet(), GetParam());
  Run("function dialogCommand() answer = WaitForMessage().name end");
  Start("while true do last = WaitForMessage().name end");
  // The command's own WaitForMessage takes the next message, here "dialog closed". Only after the
  // command finishes does the flow's loop receive "next".
  Click("dialogCommand", "");
  EXPECT_EQ(Eval("answer"), "nil");
  Send(kGeneric, "dialog closed");
  EXPECT_EQ(Eval("answer"), "dialog closed");
  Send(kGeneric, "next");
  EXPECT_EQ(Eval("last"), "next");
  EXPECT_TRUE(TakeLog().empty());
}

INSTANTIATE_TEST_SUITE_P(CoroutineKinds, WindowScriptWaitModeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Gives the two instances readable names instead of the parameter's
                           // index.
                           return info.param ? "NoJit" : "FiberStacks";
                         });

TEST_F(WindowScriptWaitTest, RecursionThroughCFunctionsInTheFlowIsALoggedErrorAndTheGameGoesOn) {
  TakeLog();
  // f recurses through string.gsub, a C function, so the depth runs out on the C stack. The pcall
  // catches that, the flow opens a modal and waits, and after the message the unprotected f('x')
  // ends the flow.
  Start(
      "local function f(s) return (string.gsub('x', 'x', f)) end\n"
      "local ok, e = pcall(f, 'x') caught = e\n"
      "PushModal('again') WaitForMessage()\n"
      "f('x')");
  EXPECT_NE(Eval("caught").find("C stack overflow"), std::string::npos) << Eval("caught");
  ASSERT_NE(mManager->GetTopWindow(), nullptr);
  EXPECT_EQ(mManager->GetTopWindow()->GetName(), TString("again"));
  Send(kGeneric, "go on");
  int errors = 0;
  // Counts only lines that carry the "Lua error: " prefix and mention a stack overflow; exactly
  // one is expected, from the unprotected call.
  for (const std::string& line : TakeLog())
    errors += line.find("Lua error: ") == 0 && line.find("stack overflow") != std::string::npos;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitEnded);
}

}  // namespace
