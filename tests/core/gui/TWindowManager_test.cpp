/*
 * Exercises the window manager through the shared GUI fixtures, which provide the manager, its
 * screen, a journal of window events and the captured log. Update runs the task lists and deletes
 * windows queued by SafeDestroyWindow, and Render or DrawModalStack then draws what remains.
 * PushModal and DoPopModal keep a stack of dialogs, each nested in the one below. PostMessage
 * queues messages that DispatchMessages or Update deliver to targets, handlers, the focus window
 * or the script. The last group runs flow scripts through the window script fixture, with windows
 * and even the screen deleted under the script.
 */
#include "core/gui/TWindowManager.h"

#include <cstdio>

#include "GuiTestSupport.h"
#include "WindowScriptTestSupport.h"
#include "core/render/TRenderer.h"

namespace {

using namespace VK50;

// Counts its runs through the pointer it was given and returns true from each Run.
class TCountTask : public TTask {
 public:
  explicit TCountTask(int* runs) : mRuns(runs) {}
  bool Run() override {
    ++*mRuns;
    return true;
  }
  int* mRuns;
};

class WindowManagerTest : public gui_test::GuiFixture {
 protected:
  void TearDown() override {
    // The renderer singleton is destroyed after the fixture's own tear-down, so no instance
    // carries into the next test.
    GuiFixture::TearDown();
    TRenderer::DestroyInstance();
  }
};

TEST_F(WindowManagerTest, UpdateRunsThePlatformAndTopModalTasksThenDeletesTheQueue) {
  TTaskList platformTasks;
  int platformRuns = 0, modalRuns = 0;
  platformTasks.AddTask(new TCountTask(&platformRuns));
  // With nothing pushed, the screen is the top modal, so its task is the top modal's task.
  mScreen->AddTask(new TCountTask(&modalRuns));
  mManager->SetPlatformTaskList(&platformTasks);
  auto* doomed = new gui_test::TRecordingWindow("doomed", &mJournal);
  // The window has no parent, and the journal shows it is deleted during the following Update.
  mManager->SafeDestroyWindow(doomed);
  EXPECT_TRUE(mManager->Update());
  EXPECT_EQ(platformRuns, 1);
  EXPECT_EQ(modalRuns, 1);
  EXPECT_EQ(mJournal, std::vector<std::string>{"doomed:deleted"});
  EXPECT_EQ(TWindowManager::Get(), mManager);
  EXPECT_EQ(mManager->GetTopModal(), mScreen);
  EXPECT_EQ(mManager->GetFocus(), mScreen);
  mManager->Render();
  // platformTasks lives on this stack frame, so the manager's pointer to it is cleared before the
  // test returns.
  mManager->SetPlatformTaskList(nullptr);
}

TEST(WindowManagerEmptyTest, RenderWithoutAScreenDrawsNothingAndTheManagerOwnsItsScript) {
  auto* manager = new TWindowManager;
  auto* script = new TWindowScript;
  // After RegisterBindings, GetScript returns this script and Lua code run in it can call manager
  // functions such as SetTopModalOnly.
  manager->RegisterBindings(script);
  EXPECT_EQ(manager->GetScript(), script);
  script->RunString("shared = 5");
  EXPECT_EQ(script->GetGlobalNumber("shared"), 5);
  script->RunString("SetTopModalOnly(true)");
  EXPECT_TRUE(manager->GetTopModalOnly());
  // Without a screen, Render draws nothing and creates no renderer.
  manager->Render();
  EXPECT_FALSE(TRenderer::HasInstance());
  // The test never deletes the script, and deleting the manager also clears what Get returns.
  delete manager;
  EXPECT_EQ(TWindowManager::Get(), nullptr);
}

}  // namespace

namespace {

using namespace VK50;

// A modal window that notes covering and answers messages of one type.
class TNoteModal : public TModalWindow {
 public:
  TNoteModal(const char* name, std::vector<std::string>* journal) : mJournal(journal) { SetName(name); }
  void SetCovered(bool covered) override { mJournal->push_back(GetName().Data() + std::string(covered ? ":covered" : ":uncovered")); }
  std::vector<std::string>* mJournal;
};

// A window that takes messages of one type and notes each one it sees.
class TTakerWindow : public TWindow {
 public:
  TTakerWindow(const char* name, int takes, std::vector<std::string>* journal) : mTakes(takes), mJournal(journal) {
    SetName(name);
  }
  // Every message is journaled before the answer, so the journal shows a message's climb even
  // through windows that refuse it; only the type given at construction is taken.
  bool OnMessage(TMessage* message) override {
    mJournal->push_back(GetName().Data() + std::string(":") + message->GetName().Data());
    return message->GetType() == mTakes;
  }
  int mTakes;
  std::vector<std::string>* mJournal;
};

class ModalStackTest : public gui_test::GuiFixture {
 protected:
  // The default size is 100 by 50, and a width of 0 makes the dialog take the size of the one
  // below it.
  TNoteModal* Push(const char* name, int width = 100, int height = 50) {
    auto* dialog = new TNoteModal(name, &mJournal);
    dialog->SetSize(width, height);
    mManager->PushModal(dialog);
    return dialog;
  }
  std::vector<std::string> TakeJournal() {
    std::vector<std::string> out;
    out.swap(mJournal);
    return out;
  }
};

TEST_F(ModalStackTest, PushCoversPausesAndNestsTheWindowBelow) {
  TNoteModal* a = Push("a");
  EXPECT_EQ(mManager->GetTopModal(), a);
  EXPECT_EQ(a->GetParent(), mScreen);
  EXPECT_EQ(mManager->GetFocus(), a);
  // Pushing pauses the clock of the window below, while the new top's clock keeps running.
  EXPECT_TRUE(mScreen->GetClock()->IsPaused());
  EXPECT_FALSE(a->GetClock()->IsPaused());
  TNoteModal* b = Push("b", 0, 0);  // width 0: the size of the window below
  EXPECT_EQ(b->GetWidth(), 100);
  EXPECT_EQ(b->GetHeight(), 50);
  // Only a is journaled: the screen, covered by a, is not a TNoteModal and leaves no entry.
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"a:covered"});
}

TEST_F(ModalStackTest, DoPopModalPopsUpToTheNamedWindowAndResumesTheNewTop) {
  TNoteModal* a = Push("a");
  Push("b");
  Push("c");
  Push("d");
  TakeJournal();
  mManager->DoPopModal("b");  // two levels below the top: pops d, c, b
  // Popping to b removes d, c and b, and a is journaled as uncovered while the popped dialogs get
  // no entry.
  EXPECT_EQ(mManager->GetTopModal(), a);
  EXPECT_EQ(mManager->GetFocus(), a);
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"a:uncovered"});
  EXPECT_FALSE(a->GetClock()->IsPaused());
  EXPECT_TRUE(mManager->IsDrawInterrupted());
  mManager->Update();
  // Update deletes the popped dialogs, and since b was nested in a, a ends with no children.
  EXPECT_TRUE(a->GetChildren().IsEmpty());
  // Each deleted dialog announced its closing.
  int closed = 0;
  // All three kModalClosed messages are still queued after this Update.
  for (const auto& message : mManager->GetMessageQueue()) closed += message->GetType() == kModalClosed;
  EXPECT_EQ(closed, 3);
}

TEST_F(ModalStackTest, AnUnknownNamePopsNothingButResumes) {
  TNoteModal* a = Push("a");
  Push("b");
  TakeJournal();
  // With no window of that name, the stack is unchanged, but the top, b, is still resumed and so
  // uncovered.
  mManager->DoPopModal("nobody");
  EXPECT_EQ(mManager->GetTopModal()->GetName(), TString("b"));
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"b:uncovered"});
  (void)a;
}

TEST_F(ModalStackTest, ADialogClosesByItsIdPrintedWithEightColumns) {
  TNoteModal* a = Push("a");
  TNoteModal* b = Push("b");
  std::vector<std::string> closed;
  mManager->AddMessageHandler([&closed](TMessage* message) {
    if (message->GetType() == kModalClosed) closed.push_back(message->GetName().Data());
    return true;
  });
  // The ID is the serial id in hexadecimal, right-aligned in eight columns with spaces, and
  // DoPopModal accepts it in place of a name.
  const std::string id = b->GetID().Data();
  char expected[16];
  std::snprintf(expected, sizeof expected, "%8x", static_cast<unsigned>(b->GetSerialId()));
  ASSERT_EQ(id, expected);
  mManager->DoPopModal(id.c_str());
  EXPECT_EQ(mManager->GetTopModal(), a);
  mManager->Update();  // deletes b, which posts its kModalClosed
  // The second Update delivers the kModalClosed posted while b was deleted, whose message name is
  // b's ID.
  mManager->Update();
  EXPECT_EQ(closed, std::vector<std::string>{id});
}

TEST_F(ModalStackTest, QueuingTwiceWarnsOnceAndDeletesOnceAndQueuedMessagesLoseTheirTarget) {
  auto* parent = new gui_test::TRecordingWindow("doomed", &mJournal);
  mScreen->AddChild(parent, false);
  TWindow* child = AddWindow(parent, 0, 0, 5, 5, "child");
  auto* message = new TMessage(kGeneric, "for-child", child);
  mManager->PostMessage(message);
  mScreen->RemoveChild(parent);
  TakeLog();
  mManager->SafeDestroyWindow(parent);
  mManager->SafeDestroyWindow(parent);
  // Queuing the parent already clears the target of the message posted for its child, before any
  // Update runs.
  EXPECT_EQ(message->GetTarget(), nullptr);
  int warnings = 0;
  for (const std::string& line : TakeLog())
    warnings += line.find("Warning:: Calling SafeDestroyWindow twice on the same window[") == 0;
  EXPECT_EQ(warnings, 1);
  mManager->AddMessageHandler([](TMessage*) { return true; });
  mManager->Update();
  // The window was queued twice but is deleted once.
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"doomed:deleted"});
}

class MessageTest : public ModalStackTest {};

TEST_F(MessageTest, TargetedMessagesClimbToTheModalBoundaryThenGoToTheScript) {
  TNoteModal* dialog = Push("dialog");
  auto* below = new TTakerWindow("below", kButtonPress, &mJournal);
  mScreen->AddChild(below, false);
  auto* panel = new TTakerWindow("panel", kSliderValChanged, &mJournal);
  dialog->AddChild(panel, false);
  auto* button = new TTakerWindow("button", kTextEditChanged, &mJournal);
  panel->AddChild(button, false);
  TakeJournal();
  TakeLog();
  // Neither button nor panel takes kButtonPress, and the dialog journals nothing. The message
  // stops at the dialog without reaching below, then goes to the script, which is missing here, so
  // one dump line is logged.
  mManager->PostMessage(new TMessage(kButtonPress, "ok", button));
  mManager->DispatchMessages();
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"button:ok", "panel:ok"}));
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("TWindowManager::OnScriptMessage dumps message["), std::string::npos);
  EXPECT_NE(log[0].find("without processing [no script]"), std::string::npos);

  // The dialog's focus child sees what the dialog does not take.
  dialog->SetFocusChild(below);
  // panel refuses it, the dialog passes it to its focus child below, and below takes kButtonPress,
  // so nothing reaches the script.
  mManager->PostMessage(new TMessage(kButtonPress, "focus", panel));
  mManager->DispatchMessages();
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"panel:focus", "below:focus"}));
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(MessageTest, UntargetedMessagesGoToHandlersThenTheFocusWindowThenTheTopModal) {
  auto* focus = new TTakerWindow("focus", kGeneric, &mJournal);
  mScreen->AddChild(focus, false);
  std::vector<std::string> handled;
  mManager->AddMessageHandler([&handled](TMessage* message) {
    handled.push_back(message->GetName().Data());
    return message->GetType() == kUserMessageBase;
  });
  mManager->PostMessage(new TMessage(kUserMessageBase, "handler", nullptr));
  // The focus is set after the first post, and since delivery happens at DispatchMessages, both
  // messages see it.
  mManager->SetFocus(focus);
  mManager->PostMessage(new TMessage(kGeneric, "first", nullptr));
  mManager->DispatchMessages();
  EXPECT_EQ(handled, (std::vector<std::string>{"handler", "first"}));
  // handler was taken by the handler and never reached a window, while first was refused there and
  // then taken by the focus window.
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{"focus:first"});
}

TEST_F(MessageTest, MessagesPostedDuringDeliveryComeInTheSameCallAfterTheQueued) {
  std::vector<std::string> order;
  mManager->AddMessageHandler([this, &order](TMessage* message) {
    order.push_back(message->GetName().Data());
    if (message->GetName() == TString("a")) mManager->PostMessage(new TMessage(kGeneric, "c", nullptr));
    return true;
  });
  mManager->PostMessage(new TMessage(kGeneric, "a", nullptr));
  mManager->PostMessage(new TMessage(kGeneric, "b", nullptr));
  mManager->DispatchMessages();
  // c arrives after b within the same DispatchMessages, and the queue is empty when it returns.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(mManager->GetQueuedMessageCount(), 0u);
}

TEST_F(MessageTest, QuitNowEndsTheProgramEvenWithATarget) {
  int quits = 0;
  TWindowHost host;
  host.quit = [&quits] { ++quits; };
  mManager->SetHost(host);
  auto* taker = new TTakerWindow("taker", kQuitNow, &mJournal);
  mScreen->AddChild(taker, false);
  mManager->PostMessage(new TMessage(kQuitNow, "", taker));
  mManager->DispatchMessages();
  EXPECT_EQ(quits, 1);
  // The host's quit runs once, and the target, which would take kQuitNow, never sees the message.
  EXPECT_TRUE(mJournal.empty());
}

TEST_F(MessageTest, ALuaMessageWrapperShowsHandlersTheMessageInsideTheLuaObject) {
  lua_State* state = mScript->GetState();
  TLuaMessage::RegisterMetatable(state);
  // The userdata owns the message from now on.
  auto* innerMessage = new TMessage(kButtonPress, "lua", mScreen);
  TMessage& inner = *innerMessage;
  TLuaMessage::Push(state, innerMessage);
  EXPECT_EQ(TLuaMessage::Get(state, -1), &inner);
  const int top = lua_gettop(state);
  auto* wrapper = new TLuaMessageWrapper(state);
  // Building the wrapper leaves the Lua stack as high as it was.
  EXPECT_EQ(lua_gettop(state), top);
  // The userdata is popped before the getters run, and they still report the inner message.
  lua_pop(state, 1);
  EXPECT_EQ(wrapper->GetType(), kButtonPress);
  EXPECT_EQ(wrapper->GetName(), TString("lua"));
  EXPECT_EQ(wrapper->GetTarget(), mScreen);
  EXPECT_EQ(wrapper->HandlerView(), &inner);
  EXPECT_EQ(wrapper->GetClassName(), TString("TLuaMessageWrapper"));
  delete wrapper;
  lua_pushnil(state);
  EXPECT_EQ(TLuaMessage::Get(state, -1), nullptr);
  lua_pushlightuserdata(state, &inner);
  // Get returns null for nil and for a light userdata, even one pointing at the same message.
  EXPECT_EQ(TLuaMessage::Get(state, -1), nullptr);
  lua_pop(state, 2);
}

}  // namespace

namespace {

using namespace VK50;

// The flow script against the manager, as the game runs it.
class KeptWindowTest : public gui_test::WindowScriptFixture {
 protected:
  void TearDown() override {
    WindowScriptFixture::TearDown();
    TRenderer::DestroyInstance();
  }
  // The frame after the script's pass: queued deletions, then drawing (the
  // modal stack drawn directly as well: without a device the renderer's
  // frame does not begin).
  void Frame() {
    Pass();
    mManager->Update();
    mManager->Render();
    mManager->DrawModalStack();
  }
};

TEST_F(KeptWindowTest, PoppingTheScreenIsRefusedAndTheNextFramesDrawIt) {
  TScreen* screen = mManager->GetScreen();
  TakeLog();
  // The script tries to pop the screen, waits until the clock has moved 10 on, then pushes a
  // dialog named again and waits with no limit.
  Start("DoPopModal('_screen_') WaitForMessage(10) PushModal('again') WaitForMessage()");
  Frame();
  EXPECT_EQ(mManager->GetScreen(), screen);
  EXPECT_EQ(mManager->GetTopWindow(), screen);
  int refusals = 0;
  // The refusal is logged exactly once, and the screen stays in place.
  for (const std::string& line : TakeLog()) refusals += line == "DoPopModal: _screen_ is the screen; nothing popped";
  EXPECT_EQ(refusals, 1);
  // Moving the clock on by 10 ends the first wait, so the next frame runs PushModal.
  mClock->SetTime(mClock->GetTime() + 10);
  Frame();
  ASSERT_NE(mManager->GetTopWindow(), nullptr);
  EXPECT_EQ(mManager->GetTopWindow()->GetName(), TString("again"));
  EXPECT_EQ(mManager->GetTopWindow()->GetParent(), screen);
  // Popping a dialog by name still works, down to the screen.
  Run("DoPopModal('again')");
  mManager->Update();
  EXPECT_EQ(mManager->GetTopWindow(), screen);
}

TEST_F(KeptWindowTest, AWindowDeletedUnderTheScriptLeavesNoCurrentWindowBehind) {
  // The created window stays the current window (no PopWindow) while the
  // dialog's children are cleared; the script goes on after that frame.
  Start(
      "GenericCreate { typename = 'Window', name = 'kept' }\n"
      "ClearModalChildren()\n"
      "WaitForMessage(10)\n"
      "SetWindowName('renamed') DoFitToChildren() DoSelectLayer(1)\n"
      "WaitForMessage()");
  Frame();
  EXPECT_TRUE(mManager->GetScreen()->GetChildren().IsEmpty());
  // Clearing the screen's children deletes the kept window, and the script's current window is
  // cleared with it.
  EXPECT_EQ(mScript->GetCurrentWindow(), nullptr);
  mClock->SetTime(mClock->GetTime() + 10);
  // The second frame runs the calls that use the current window with none set, and the script
  // still reaches its last wait.
  Frame();
  EXPECT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
}

TEST_F(KeptWindowTest, AScreenDeletedOutsideAPopLeavesTheManagerNothingToDraw) {
  TScreen* screen = mManager->GetScreen();
  auto* message = new TMessage(kGeneric, "for-screen", screen);
  mManager->PostMessage(message);
  delete screen;
  // Deleting the screen directly clears the manager's screen and top window, the queued message's
  // target and the script's current window.
  EXPECT_EQ(mManager->GetScreen(), nullptr);
  EXPECT_EQ(mManager->GetTopWindow(), nullptr);
  EXPECT_EQ(message->GetTarget(), nullptr);
  EXPECT_EQ(mScript->GetCurrentWindow(), nullptr);
  // A catch-all handler takes the targetless message, and Update and Render then run with no
  // screen.
  mManager->AddMessageHandler([](TMessage*) { return true; });
  mManager->Update();
  mManager->Render();
}

}  // namespace
