#include "core/gui/TWindowScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/LogCapture.h"
#include "WindowScriptTestSupport.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/TScript.h"
#include "tests/common/MetamethodCases.h"

using namespace VK50;

namespace {

std::vector<std::string>* sJournal = nullptr;

// Notes its initialisations with the number of children it has then.
class TNoteWindow : public TWindow {
 public:
  void Init(TWindowStyle& style) override {
    TWindow::Init(style);
    Note("init");
  }
  void PostChildrenInit(TWindowStyle& style) override {
    TWindow::PostChildrenInit(style);
    Note("post");
  }

 private:
  void Note(const char* what) {
    sJournal->push_back(GetName().Data() + std::string(":") + what + ":" + std::to_string(GetChildren().GetCount()));
  }
};

TWindow* NoteWindow() { return new TNoteWindow; }

class TRefusingWindow : public TWindow {
 public:
  bool Activate() override { return false; }
};

TWindow* RefusingWindow() { return new TRefusingWindow; }

class WindowCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sJournal = &mJournal;
    mManager = new TWindowManager;
    mScreen = new TScreen;
    mScreen->SetSize(1024, 768);
    mManager->SetScreen(mScreen);
    mScript = new TWindowScript;
    mManager->RegisterBindings(mScript);
  }
  void TearDown() override {
    delete mManager;
    sJournal = nullptr;
  }

  void Run(const char* text) {
    lua_State* state = mScript->GetState();
    const int top = lua_gettop(state);
    ASSERT_EQ(luaL_dostring(state, text), 0) << lua_tostring(state, -1);
    lua_settop(state, top);
  }

  LogCapture mLog;
  std::vector<std::string> mJournal;
  TWindowManager* mManager = nullptr;
  TScreen* mScreen = nullptr;
  TWindowScript* mScript = nullptr;
};

TEST_F(WindowCreationTest, ADialogsSizeIsLeftInTheGlobals) {
  Run("MakeDialog { Window { w = 300, h = 200 } }");
  EXPECT_EQ(mScript->GetGlobalNumber("gDialogWidth"), 300);
  EXPECT_EQ(mScript->GetGlobalNumber("gDialogHeight"), 200);
  EXPECT_EQ(mScreen->GetChildren().GetCount(), 1u);
  EXPECT_EQ(mScript->GetWindowStack(), std::vector<TWindow*>{mScreen});
}

TEST_F(WindowCreationTest, RegisteringATypeAgainReplacesItsConstructorAndCreator) {
  Run("MakeDialog { Button { name = 'first' } }");
  EXPECT_NE(CastToButton(TWindow::FindChild(mScreen, "first", -1)), nullptr);
  mManager->RegisterWindowType("Button", &NoteWindow);
  Run("MakeDialog { Button { name = 'second' } }");
  TWindow* second = TWindow::FindChild(mScreen, "second", -1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CastToButton(second), nullptr);
  EXPECT_NE(dynamic_cast<TNoteWindow*>(second), nullptr);
  EXPECT_EQ(mJournal, (std::vector<std::string>{"second:init:0", "second:post:0"}));
}

TEST_F(WindowCreationTest, NestedLevelsRestoreTheStackAndFinishEachWindowAfterItsChildren) {
  mScript->RegisterWindowType("Note", &NoteWindow);
  Run("MakeDialog { Note { name = 'outer', Note { name = 'middle', Note { name = 'inner' }, "
      "Note { name = 'inner2' } } } }");
  EXPECT_EQ(mJournal, (std::vector<std::string>{"outer:init:0", "middle:init:0", "inner:init:0", "inner:post:0",
                                                "inner2:init:0", "inner2:post:0", "middle:post:2",
                                                "outer:post:1"}));
  EXPECT_EQ(mScript->GetWindowStack(), std::vector<TWindow*>{mScreen});
  TWindow* middle = TWindow::FindChild(mScreen, "middle", -1);
  ASSERT_NE(middle, nullptr);
  // The last one created is the topmost.
  EXPECT_EQ(middle->GetChildren().Front()->GetName(), TString("inner2"));
  EXPECT_EQ(middle->GetParent()->GetName(), TString("outer"));
}

TEST_F(WindowCreationTest, UnknownAndRefusedTypes) {
  // An unknown type creates nothing: its children go under the enclosing
  // window and the stack keeps its depth.
  Run("MakeDialog { Window { name = 'host', function() DoWindow { typename = 'Nothing', "
      "Window { name = 'orphan' } } end } }");
  TWindow* host = TWindow::FindChild(mScreen, "host", -1);
  ASSERT_NE(host, nullptr);
  TWindow* orphan = TWindow::FindChild(mScreen, "orphan", -1);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->GetParent(), host);
  EXPECT_EQ(mScript->GetWindowStack(), std::vector<TWindow*>{mScreen});
  // A refused window is replaced by a plain one that takes its children.
  mScript->RegisterWindowType("Refusing", &RefusingWindow);
  Run("MakeDialog { Refusing { name = 'stand-in', Window { name = 'child' } } }");
  TWindow* child = TWindow::FindChild(mScreen, "child", -1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetParent()->GetClassName(), TString("TWindow"));
  EXPECT_EQ(child->GetParent()->GetName(), TString("stand-in"));
  EXPECT_EQ(mScript->GetWindowStack(), std::vector<TWindow*>{mScreen});
  mManager->DestroyPendingWindows();
}

TEST_F(WindowCreationTest, OnlyMessageUserdataIsPosted) {
  for (const char* value : {"nil", "{}", "_SCRIPT", "newproxy(true)", "'text'"}) {
    SCOPED_TRACE(value);
    Run((std::string("PostMessage(") + value + ")").c_str());
    Run((std::string("PostMessageToParent(") + value + ")").c_str());
    EXPECT_EQ(mManager->GetQueuedMessageCount(), 0u);
    EXPECT_EQ(mLog.Take().size(), 2u);
  }
  Run("PostMessage(CreateNamedMessage(1000, 'posted'))");
  ASSERT_EQ(mManager->GetQueuedMessageCount(), 1u);
  const TMessage* queued = mManager->GetMessageQueue().front().get();
  EXPECT_EQ(queued->GetType(), 1000);
  EXPECT_EQ(queued->GetName(), TString("posted"));
  mManager->Shutdown();
}

TEST_F(WindowCreationTest, AKeptMessageLosesTheTargetDestroyedSinceAsQueuedOnesDo) {
  Run("MakeDialog { Window { name = 'target', Window { name = 'inside' } } }");
  TWindow* target = TWindow::FindChild(mScreen, "target", -1);
  TWindow* inside = TWindow::FindChild(mScreen, "inside", -1);
  lua_State* state = mScript->GetState();
  TLuaMessage::Push(state, new TMessage(kButtonPress, "kept", inside));
  lua_setglobal(state, "kept");
  mScreen->RemoveChild(target);
  mManager->SafeDestroyWindow(target);
  mManager->DestroyPendingWindows();
  Run("PostMessage(kept)");
  ASSERT_EQ(mManager->GetQueuedMessageCount(), 1u);
  TMessage* queued = mManager->GetMessageQueue().front().get();
  EXPECT_EQ(queued->GetTarget(), nullptr);
  EXPECT_EQ(queued->HandlerView()->GetTarget(), nullptr);
  mManager->DispatchMessages();
  EXPECT_EQ(mManager->GetQueuedMessageCount(), 0u);
}

// A flow the engine starts runs on a coroutine, collected once it has ended
// (using a Lua object on a freed coroutine goes unseen in the uninstrumented
// Lua library, so where the kept objects live is checked as well): the
// commands and the message it leaves behind live on the script's own state.
TEST_F(WindowCreationTest, WhatAnEndedCoroutineLeftBehindStaysUsable) {
  lua_State* main = mScript->GetState();
  ASSERT_EQ(DoLuaString(mScript,
                        "return function()\n"
                        "  MakeDialog { Button { name = 'described', command = function() clicked = 'described' end },\n"
                        "               Button { name = 'set' } }\n"
                        "  SetCommand('set', function() clicked = 'set' end)\n"
                        "  PostMessage(CreateNamedMessage(1000, 'posted'))\n"
                        "end"),
            0);
  ASSERT_FALSE(mScript->IsSuspended());
  lua_gc(main, LUA_GCCOLLECT, 0);
  ASSERT_EQ(mManager->GetQueuedMessageCount(), 1u);
  auto* posted = dynamic_cast<TLuaMessageWrapper*>(mManager->GetMessageQueue().front().get());
  ASSERT_NE(posted, nullptr);
  EXPECT_EQ(posted->GetLuaState(), main);
  // Nothing waits in the script: the message and each click's command are
  // queued there.
  mManager->DispatchMessages();
  Run("received = gMessageQueue[1] and gMessageQueue[1].name");
  EXPECT_EQ(mScript->GetGlobalString("received"), TString("posted"));
  for (const char* name : {"described", "set"}) {
    SCOPED_TRACE(name);
    TButton* button = CastToButton(TWindow::FindChild(mScreen, name, -1));
    ASSERT_NE(button, nullptr);
    auto* action = dynamic_cast<TButton::LuaAction*>(button->GetAction());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetFunction()->GetLuaState(), main);
    button->DoAction();
    Run("table.remove(gCommandQueue)()");
    EXPECT_EQ(mScript->GetGlobalString("clicked"), TString(name));
  }
}

class DescriptionReadTest : public gui_test::WindowScriptFixture {};

// A description whose metamethod raises, yields or recurses while the engine
// reads it makes no window, and MakeDialog ends with that Lua error: from the
// main state, from the game's flow and from a coroutine inside it. The
// current window is the screen again afterwards.
TEST_F(DescriptionReadTest, AFailingMetamethodEndsMakeDialogWithALuaError) {
  TScreen* screen = mManager->GetScreen();
  for (const metamethod_cases::TCase& c : metamethod_cases::kCases) {
    for (const char* context : {"main", "flow", "coroutine"}) {
      SCOPED_TRACE(std::string(c.name) + " / " + context);
      const std::string text =
          "local bad = " + metamethod_cases::BadTable(c, "name = 'bad'") + "\n" +
          "local ok, e = pcall(MakeDialog, { Window(bad) })\n"
          "made = tostring(ok) .. ' ' .. tostring(e)\n"
          "MakeDialog { Window { name = 'after' } }\n";
      if (std::string(context) == "main") {
        Run(text.c_str());
      } else if (std::string(context) == "flow") {
        Start(text.c_str());
      } else {
        Start(metamethod_cases::InCoroutine(text).c_str());
      }
      const std::string made = Eval("made");
      EXPECT_EQ(made.rfind("false ", 0), 0u) << made;
      EXPECT_NE(made.find(c.message), std::string::npos) << made;
      EXPECT_EQ(TWindow::FindChild(screen, "bad", -1), nullptr);
      TWindow* after = TWindow::FindChild(screen, "after", -1);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->GetParent(), screen);
      screen->RemoveChild(after);
      mManager->SafeDestroyWindow(after);
    }
  }
}

// A window keeps Lua values the engine fetched while the game's flow ran
// (a hidden-object scene its "ISpyItemFound", through the script's global
// lookup), on the flow's coroutine. The flow may end (by an error, say) and
// its coroutine be dropped while the window stands: the values keep the
// coroutine for as long as they live, so releasing them later (as the
// window manager's shutdown does) uses nothing freed.
TScript* sFlowScript = nullptr;
TLuaFunction* sKept = nullptr;

TEST_F(DescriptionReadTest, AValueFetchedWhileAFlowRanOutlivesTheFlow) {
  sFlowScript = mScript;
  lua_register(mMain, "KeepFound", [](lua_State*) {
    sKept = sFlowScript->GetGlobalFunction("Found");
    return 0;
  });
  Start("gFlow = setmetatable({ coroutine.running() }, { __mode = 'v' }) "
        "function Found() return 5 end KeepFound() error('the flow ends')");
  ASSERT_NE(sKept, nullptr);
  ASSERT_NE(sKept->GetLuaState(), mMain) << "fetched on the flow's coroutine";
  EXPECT_EQ(mScript->GetChild(), nullptr) << "the flow's coroutine was let go";
  // Lua's own library is not instrumented: a use after free inside it goes
  // unseen by the sanitizer, so the coroutine's life is checked instead.
  lua_gc(mMain, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Eval("type(gFlow[1])"), "thread");
  delete sKept;
  sKept = nullptr;
  lua_gc(mMain, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Eval("type(gFlow[1])"), "nil");
  TakeLog();
}

}  // namespace

namespace {

// A description that fails, however deep and wherever it fails, leaves the
// window stack and the window tree as it found them (the windows it made,
// its earlier siblings too, are destroyed), puts the default style back,
// and logs a huge string of the wrong type only as its start: from the main
// state and from a coroutine of the game's flow.
TEST_F(DescriptionReadTest, AFailedDescriptionLeavesNothingBehind) {
  Run("boom = { __index = function() error('boom') end }\n"
      "bad = setmetatable({ name = 'bad' }, boom)\n"
      "huge = string.rep('x', 2^24)");
  const struct {
    const char* name;
    const char* description;
    const char* message;
  } cases[] = {
      {"inner window", "{ Window { name = 'outer', Window { name = 'mid', Window(bad) } } }", "boom"},
      {"plain error", "{ Window { name = 'outer', Window { name = 'mid' }, function() error('plain') end } }",
       "plain"},
      {"earlier sibling", "{ Window { name = 'first' }, Window { name = 'outer', Window(bad) } }", "boom"},
      {"button", "{ Window { name = 'outer', Button(setmetatable({ name = 'b' }, boom)) } }", "boom"},
      {"field", "{ Window { name = 'outer', Window { name = 'mid', visible = huge, clipping = huge }, Window(bad) } }",
       "boom"},
      {"style",
       "{ Window { name = 'outer', function() gCurrentDefaultStyle = setmetatable({}, boom) end,"
       " Window { name = 'mid' } } }",
       "boom"},
  };
  TScreen* screen = mManager->GetScreen();
  for (const auto& c : cases) {
    for (const bool inFlow : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inFlow ? " (flow)" : " (main)"));
      const std::size_t stackSize = mScript->GetWindowStack().size();
      const int children = screen->GetChildren().GetCount();
      Run("style = gCurrentDefaultStyle");
      const std::string text = std::string("local ok, e = pcall(MakeDialog, ") + c.description +
                               ")\n"
                               "made = tostring(ok) .. ' ' .. tostring(e)\n"
                               "styleKept = gCurrentDefaultStyle == style\n";
      if (inFlow) {
        Start(("coroutine.wrap(function()\n" + text + "end)()").c_str());
      } else {
        Run(text.c_str());
      }
      const std::string made = Eval("made");
      EXPECT_EQ(made.rfind("false ", 0), 0u) << made;
      EXPECT_NE(made.find(c.message), std::string::npos) << made;
      EXPECT_EQ(Eval("styleKept"), "true");
      EXPECT_EQ(mScript->GetWindowStack().size(), stackSize);
      EXPECT_EQ(screen->GetChildren().GetCount(), children);
      for (const char* name : {"first", "outer", "mid", "b", "bad"}) {
        EXPECT_EQ(TWindow::FindChild(screen, name, -1), nullptr) << name;
      }
      std::size_t logged = 0;
      for (const std::string& line : TakeLog()) logged += line.size();
      EXPECT_LT(logged, 4096u);
      // The next description is made where the failed one was.
      Run("MakeDialog { Window { name = 'after' } }");
      TWindow* after = TWindow::FindChild(screen, "after", -1);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->GetParent(), screen);
      screen->RemoveChild(after);
      mManager->SafeDestroyWindow(after);
    }
  }
}

}  // namespace
