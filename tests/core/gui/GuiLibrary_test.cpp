/*
 * Tests the GUI script library through a script fixture: colour and constant helpers, the default
 * style stack, modal dialogs and their close handshake, main windows, pauses, splashes, delayed
 * unloads, timeline commands and closures. InstallDialogBindings replaces the window bindings with
 * Lua stubs that record what is pushed, posted and popped. With those stubs, a test starts a flow
 * with Start, then drives it with Click, Send or Advance and reads globals back with Eval. A flow
 * that waits on a message keeps its globals unchanged until the matching Send arrives, so the
 * checks read each global only after the step that should change it.
 */
#include "core/gui/GuiLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowScriptTestSupport.h"
#include "core/gui/TMessage.h"

using namespace VK50;

namespace {

using Lines = std::vector<std::string>;

// Fixture whose Lua stubs let each test watch the modal calls without real windows.
class GuiLibraryTest : public gui_test::WindowScriptFixture {
 protected:
  // Least stand-ins for the modal bindings: a dialog is pushed under a
  // fixed id, and closing it posts its close message into "posted".
  void InstallDialogBindings() {
    // PushModal answers a fixed id per dialog file, or the fallback id for any other name, and
    // keeps it in current. CreateCloseMessage names that id, so posted shows which dialog was
    // asked to close.
    Run("dialogIds = { ['one.lua'] = '      2a', ['two.lua'] = '      2b' }\n"
        "pushed = {} posted = {} popped = {}\n"
        "function PushModal(name)\n"
        "  table.insert(pushed, name) current = dialogIds[name] or '      99' return current\n"
        "end\n"
        "function ReadFile(name) end\n"
        "function DoFitToChildren() end\n"
        "function CreateCloseMessage() return { type = kCloseWindow, name = current } end\n"
        "function PostMessage(message) table.insert(posted, message.name) end\n"
        "function DoPopModal(name) table.insert(popped, name) end");
  }
};

TEST_F(GuiLibraryTest, ValuesAndHelpers) {
  // The default style has a parent, so GetTag looks in the given table first, then the default
  // style, then its parent: 'colour' comes from the parent. The _GetString stub joins its
  // arguments with '|', so "id|5||||" shows GetString passes its two arguments and then four empty
  // strings.
  Run("gCurrentDefaultStyle = { font = 'base', parent = { colour = 'grey' } }\n"
      "function _GetString(...) return table.concat({...}, '|') end");
  const struct {
    const char* expression;
    const char* expected;
  } kCases[] = {
      {"table.concat(Color(255, 0, 0), ',')", "1,0,0,1"},
      {"Color(0, 0, 0, 51)[4]", "0.2"},
      {"table.concat(FColor(0.5, 0.25, 0, false), ',')", "0.5,0.25,0,1"},
      {"kPushButtonAlignment .. kRadioButtonAlignment .. kToggleButtonAlignment", "545"},
      {"kCommandOnly .. ' ' .. kUserMessageBase .. ' ' .. kCenter .. ' ' .. kTimeDefault", "8 1000 80000 -2"},
      {"kGameVersion .. ' ' .. kHiscoreAnonymous", "version hiscoreanon"},
      {"GetTag({ font = 'own' }, 'font')", "own"},
      {"GetTag({}, 'font') .. ' ' .. GetTag({}, 'colour')", "base grey"},
      {"GetTag({}, 'missing')", "nil"},
      {"GetString('id', 5)", "id|5||||"},
      {"tostring(IsModalWindowOpen()) .. FB_GetTopModalWindow() .. GetGlobalIntPreference()", "false0"},
  };
  // Each failure names its expression. Color divides each component by 255 and gives alpha 1 by
  // default: 51 / 255 = 0.2.
  for (const auto& test : kCases) EXPECT_EQ(Eval(test.expression), test.expected) << test.expression;
}

TEST_F(GuiLibraryTest, StylesNestAndAreRestoredAfterADescription) {
  // Note records font/size at each point of the description. AppendStyle adds size 12 over base,
  // and ModifyStyle changes the font in that same entry, because the one PopStyle takes away both
  // and leaves base/nil. After MakeDialog the default style is base again.
  Run("base = { font = 'base' }\n"
      "SetDefaultStyle(base)\n"
      "seen = {}\n"
      "function Note() table.insert(seen, GetTag({}, 'font') .. '/' .. tostring(GetTag({}, 'size'))) end\n"
      "MakeDialog { AppendStyle { size = 12 }, Note, ModifyStyle { font = 'bold' }, Note, PopStyle(), Note }\n"
      "after = GetTag({}, 'font')");
  EXPECT_EQ(Eval("table.concat(seen, ' ')"), "base/12 bold/12 base/nil");
  EXPECT_EQ(Eval("after"), "base");
}

TEST_F(GuiLibraryTest, DoModalAnswersTheValueGivenToCloseWindow) {
  InstallDialogBindings();
  const struct {
    const char* command;
    const char* expected;
  } kCases[] = {
      {"function closeCommand() CloseWindow(42) end", "42"},
      {"function closeCommand() CloseWindow() end", "nil"},
  };
  for (const auto& test : kCases) {
    Run(test.command);
    // 'waiting' proves DoModal has not returned yet. Each case starts a fresh flow.
    Start("result = 'waiting' result = tostring(DoModal('one.lua'))");
    Click("closeCommand", "close");
    // The close message carries the id that PushModal gave one.lua.
    EXPECT_EQ(Eval("posted[#posted]"), "      2a");
    // Asking to close is not enough: DoModal returns only on kModalClosed for its own id.
    EXPECT_EQ(Eval("result"), "waiting");
    Send(kModalClosed, "      2a");
    EXPECT_EQ(Eval("result"), test.expected) << test.command;
    // DoModal clears gReturnValue after taking it, so a later dialog does not inherit the answer.
    EXPECT_EQ(Eval("gReturnValue"), "nil");
  }
}

// The whole road with the window system's own bindings: the dialog's modal
// window closes on the close message and its deletion posts kModalClosed.
TEST_F(GuiLibraryTest, DoModalClosesThroughTheWindowSystem) {
  // Only ReadFile is stubbed, to record the file DoModal reads. Pushing and closing go through the
  // real window manager.
  Run("function ReadFile(name) dialogFile = name end\n"
      "function closeCommand() CloseWindow('saved') end");
  Start("result = DoModal('save.lua')");
  // A modal window was pushed above the screen.
  ASSERT_NE(mManager->GetTopModal(), mManager->GetScreen());
  EXPECT_EQ(Eval("dialogFile"), "save.lua");
  Click("closeCommand", "close");
  // Several passes let the close message, the window's deletion and the kModalClosed that follows
  // each be handled.
  for (int i = 0; i < 3; ++i) {
    mManager->DispatchMessages();
    mManager->DestroyPendingWindows();
  }
  EXPECT_EQ(Eval("result"), "saved");
  EXPECT_EQ(mManager->GetTopWindow(), mManager->GetScreen());
}

TEST_F(GuiLibraryTest, AnotherDialogClosingIsRemembered) {
  InstallDialogBindings();
  Start(
      "DoModal('one.lua') firstDone = true\n"
      "WaitForCloseMessage('      2b') secondDone = true\n"
      "WaitForMessage()");
  // A close for 2b that arrives while DoModal waits for 2a is stored in gClosedWindows, not
  // dropped.
  Send(kModalClosed, "      2b");
  EXPECT_EQ(Eval("gClosedWindows['      2b']"), "true");
  EXPECT_EQ(Eval("firstDone"), "nil");
  Send(kModalClosed, "      2a");
  EXPECT_EQ(Eval("firstDone"), "true");
  EXPECT_EQ(Eval("secondDone"), "true");
  EXPECT_EQ(Eval("gClosedWindows['      2b']"), "nil");
}

TEST_F(GuiLibraryTest, DisplayDialogAndTheMainWindowWaitForTheirEnd) {
  InstallDialogBindings();
  // PushModal here raises a depth counter that GetWindowDepth reports, and no stub lowers it.
  Run("depth = 1\n"
      "function PushModal(name) table.insert(pushed, name) depth = depth + 1 return dialogIds[name] end\n"
      "function GetWindowDepth() return depth end");
  Start(
      "nothing = select('#', DisplayDialog({}))\n"
      "answer = DisplayDialog({ 'two.lua', level = 3 })\n"
      "DoMainWindow('one.lua') mainDone = true");
  // A table with no file name makes DisplayDialog push nothing and return no values. The table's
  // first entry names the file to push.
  EXPECT_EQ(Eval("nothing .. ' ' .. table.concat(pushed, ' ')"), "0 two.lua");
  // The whole table is kept as gDialogTable, extra fields included.
  EXPECT_EQ(Eval("gDialogTable.level"), "3");
  // ModalReturn gives the answer before the close arrives, and DisplayDialog returns it once 2b is
  // closed.
  Run("ModalReturn('yes')");
  Send(kModalClosed, "      2b");
  EXPECT_EQ(Eval("answer"), "yes");

  // DoMainWindow pushed and raised depth from 2 to 3. It keeps waiting while depth stays at 3 and
  // ends on the first message after depth falls to 2.
  Send(kGeneric, "still open");
  EXPECT_EQ(Eval("mainDone"), "nil");
  Run("depth = depth - 1");
  Send(kGeneric, "after the pop");
  EXPECT_EQ(Eval("mainDone"), "true");
  // The message that ended the wait is kept in gLastMessage.
  EXPECT_EQ(Eval("gLastMessage.name"), "after the pop");
}

TEST_F(GuiLibraryTest, PauseEndsOnAKeyOnlyWhenAskedAndRequeuesTheRest) {
  const struct {
    const char* call;
    int endsAt;
    const char* requeued;
  } kCases[] = {
      {"Pause(100, true)", 30, "other"},
      {"Pause(100)", 100, "key other"},
  };
  for (const auto& test : kCases) {
    // The clock is reset so each case's times count from 0.
    mClock->SetTime(0);
    // The queue is emptied first, so the loop afterwards reads only messages kept by this Pause.
    Start((std::string("gMessageQueue = {} ") + test.call +
           " endedAt = GetTimer() names = {}\n"
           "while #gMessageQueue > 0 do table.insert(names, WaitForMessage().name) end")
              .c_str());
    // A message arrives at 10 ms and a key at 30 ms, and time runs on to 100 ms. With the key
    // allowed, Pause ends at 30 and consumes the key. Otherwise it runs its full 100 ms and keeps
    // both messages.
    Advance(10);
    Send(kGeneric, "other");
    Advance(20);
    Send(kPressAnyKey, "key");
    Advance(70);
    EXPECT_EQ(Eval("endedAt"), std::to_string(test.endsAt)) << test.call;
    // The next waits answer the kept messages, newest first, without waiting.
    EXPECT_EQ(Eval("table.concat(names, ' ')"), test.requeued) << test.call;
  }
}

TEST_F(GuiLibraryTest, DelayedUnloadsRunInOrderOnFlush) {
  Run("unloaded = {}\n"
      "function _Unload(spec, t) table.insert(unloaded, spec .. ':' .. t) end\n"
      "DelayedUnload('level1', 'art') DelayedUnload('level2', 'sound')");
  // DelayedUnload only queues its arguments and unloads nothing yet.
  EXPECT_EQ(Eval("#unloaded"), "0");
  Run("Flush()");
  EXPECT_EQ(Eval("table.concat(unloaded, ' ')"), "level1:art level2:sound");
  // The first Flush empties the queue, so a second Flush unloads nothing more.
  Run("Flush()");
  EXPECT_EQ(Eval("#unloaded"), "2");
}

TEST_F(GuiLibraryTest, TimelineCommandsSteerThisAnim) {
  // Gosub pushes the current position and sets the timeline and frame to jump to. Returnsub pops
  // it and resumes one frame after the stored one: idle at 3 + 1 = 4. GotoFrame sets only jumpto,
  // and GotoTimeline sets only switchtotimeline.
  Run("thisAnim = { stack = {}, current = { a = 'idle', kf = 3 } }\n"
      "Gosub('blink', 2)\n"
      "afterGosub = thisAnim.switchtotimeline .. ' ' .. thisAnim.jumpto .. ' ' .. #thisAnim.stack\n"
      "thisAnim.switchtotimeline = nil thisAnim.jumpto = nil\n"
      "thisAnim.current = { a = 'blink', kf = 5 }\n"
      "Returnsub()\n"
      "afterReturn = thisAnim.switchtotimeline .. ' ' .. thisAnim.jumpto .. ' ' .. #thisAnim.stack\n"
      "GotoFrame(7) afterGoto = thisAnim.jumpto\n"
      "thisAnim.jumpto = nil GotoTimeline('walk')\n"
      "afterTimeline = thisAnim.switchtotimeline .. tostring(thisAnim.jumpto)");
  EXPECT_EQ(Eval("afterGosub"), "blink 2 1");
  EXPECT_EQ(Eval("afterReturn"), "idle 4 0");
  EXPECT_EQ(Eval("afterGoto"), "7");
  EXPECT_EQ(Eval("afterTimeline"), "walknil");
  // Clears earlier log lines, so the next check sees only the empty-stack error.
  TakeLog();

  // Returnsub on an empty stack logs the error and leaves both jump fields unset.
  Run("thisAnim = { stack = {}, current = { a = 'idle', kf = 0 } } Returnsub()");
  EXPECT_EQ(TakeLog(), (Lines{"Lua error: Error! Animation stack empty, but Returnsub() was called!"}));
  EXPECT_EQ(Eval("tostring(thisAnim.switchtotimeline) .. tostring(thisAnim.jumpto)"), "nilnil");
}

TEST_F(GuiLibraryTest, ASplashWithAMovieNamePushesAndPopsAtOnce) {
  InstallDialogBindings();
  // The movie starts for any non-empty name and reports at once that it is not playing, so the
  // splash ends on the next pass.
  Run("function _StartMovie(movie) return movie ~= '' end\n"
      "function _IsMoviePlaying() return false end\n"
      "function StopMovie() stopped = true end");
  Start("DisplaySplash('intro.ogv', 'splash.png', 3000) splashDone = GetTimer()");
  // The splash pushes a modal under the name DisplaySplash, and PushModal's stub answers the
  // fallback id for it.
  EXPECT_EQ(Eval("table.concat(pushed, ' ')"), "DisplaySplash");
  EXPECT_EQ(Eval("splashDone"), "nil");
  // One millisecond later, the next pass finds the movie stopped, and DisplaySplash returns at
  // time 1.
  Advance(1);
  EXPECT_EQ(Eval("splashDone"), "1");
  EXPECT_EQ(Eval("stopped"), "true");
  // The window popped is the one pushed, under the stub's fallback id.
  EXPECT_EQ(Eval("table.concat(popped, ' ')"), "      99");
}

TEST_F(GuiLibraryTest, EachClosureKeepsItsOwnArguments) {
  Run("function Add(a, b) return a + b end\n"
      "first = GetClosure(Add, 1, 2) second = GetClosure(Add, 10, 20)");
  // Each closure keeps its own arguments: 1 + 2 and 10 + 20.
  EXPECT_EQ(Eval("first() .. ' ' .. second()"), "3 30");
}

}  // namespace
