// Screens and dialogs as the game writes them, run through the real GUI
// script, its library and the window system: dialog files read by DoModal,
// clicks delivered as input, image windows found by name, and a splash
// screen timed by the script's clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WidgetScriptTestSupport.h"
#include "core/foundation/TClock.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TMessage.h"

namespace {

using namespace VK50;
using sprite_test::kGreen;
using sprite_test::kRed;

int ScriptTime(lua_State* state) {
  lua_getglobal(state, "_SCRIPT");
  TScript* script = TScript::FromTop(state);
  lua_pushnumber(state, script != nullptr ? script->GetCurrentTime() : 0);
  return 1;
}

class GuiScriptEndToEndTest : public gui_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    mClock = TClock::Create();
    mScript->SetClock(mClock);
    lua_register(mScript->GetState(), "GetTimer", &ScriptTime);
    AddImage("picture.png", Solid(40, 30, kRed));
    AddImage("wide.png", Solid(64, 16, kGreen));
  }
  void TearDown() override {
    WidgetTest::TearDown();
    mClock.reset();
  }

  // Starts the script's coroutine on the Lua body (the game's flow).
  void Start(const std::string& body) {
    const std::string text = "return function() " + body + "\nend";
    ASSERT_EQ(DoLuaString(mScript, text.c_str()), 0);
  }
  // Moves the clock on and makes one pass of the script's task.
  void Advance(int ms) {
    mClock->SetTime(mClock->GetTime() + ms);
    if (mScript->IsDue(0)) mScript->Run();
  }
  // What the frames between two inputs do with queued messages and closed
  // windows, until both are done.
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      mManager->DispatchMessages();
      mManager->DestroyPendingWindows();
    }
  }
  std::string Eval(const std::string& expression) {
    Run("evalResult = tostring(" + expression + ")");
    lua_getglobal(mScript->GetState(), "evalResult");
    std::string text = lua_tostring(mScript->GetState(), -1);
    lua_pop(mScript->GetState(), 1);
    return text;
  }
  TWindow* Named(const char* name) const { return TWindow::FindChild(mManager->GetTopModal(), name, -1); }
  // A left click at the window's centre, as the host delivers it.
  void ClickOn(TWindow* window) {
    const TRect r = window->GetScreenRect();
    TInputEvent event;
    event.x = (r.left + r.right) / 2;
    event.y = (r.top + r.bottom) / 2;
    for (int type : {1, 3}) {
      event.type = type;
      mManager->HandleInput(event);
    }
  }

  std::shared_ptr<TClock> mClock;
};

// A close button's click, or Escape for the cancel button (the host gives
// the character as its code only), closes the dialog with the button's name.
TEST_F(GuiScriptEndToEndTest, DoModalAnswersTheNameOfTheCloseButtonPressed) {
  AddFile("dialogs/confirm.lua",
          "MakeDialog {\n"
          "  Button { name = 'ok', close = true, x = 10, y = 10, graphics = { 'picture.png' } },\n"
          "  Button { name = 'cancel', close = true, cancel = true, x = 100, y = 10, graphics = { 'picture.png' } },\n"
          "  Button { name = 'help', x = 200, y = 10, graphics = { 'picture.png' } },\n"
          "}");
  const struct {
    const char* click;
    const char* answer;
  } kCases[] = {{"ok", "ok"}, {"cancel", "cancel"}, {nullptr, "cancel"}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.click != nullptr ? test.click : "Escape");
    Start("result = 'waiting' result = tostring(DoModal('dialogs/confirm.lua'))");
    ASSERT_NE(mManager->GetTopModal(), mManager->GetScreen());
    ASSERT_NE(Named("help"), nullptr);
    // A button without the close role leaves the dialog open.
    ClickOn(Named("help"));
    Settle();
    EXPECT_EQ(Eval("result"), "waiting");
    if (test.click != nullptr) {
      ASSERT_NE(Named(test.click), nullptr);
      ClickOn(Named(test.click));
    } else {
      TInputEvent escape;
      escape.type = 9;
      escape.code = 27;
      mManager->HandleInput(escape);
    }
    Settle();
    EXPECT_EQ(Eval("result"), test.answer);
    EXPECT_EQ(Eval("gReturnValue"), "nil");
    EXPECT_EQ(mManager->GetTopWindow(), mManager->GetScreen());
  }
}

TEST_F(GuiScriptEndToEndTest, BitmapFunctionsReachImageWindowsOnly) {
  Run("MakeDialog {\n"
      "  Bitmap { name = 'picture', image = 'picture.png', x = 5, y = 5 },\n"
      "  Bitmap { name = 'missing', image = 'nowhere.png', x = 5, y = 50, w = 20, h = 20 },\n"
      "  Window { name = 'plain', x = 100, y = 5, w = 10, h = 10 },\n"
      "}");
  TWindow* picture = Named("picture");
  TWindow* plain = Named("plain");
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(picture->GetRect(), TRect(5, 5, 45, 35));

  const struct {
    const char* name;
    const char* loaded;
  } kLoaded[] = {{"picture", "true"}, {"missing", "false"}, {"plain", "false"}, {"nobody", "false"}};
  for (const auto& test : kLoaded) EXPECT_EQ(Eval(std::string("ImageLoaded('") + test.name + "')"), test.loaded) << test.name;

  Run("SetBitmap('picture', 'wide.png') SetBitmap('plain', 'wide.png') SetBitmap('nobody', 'wide.png')");
  EXPECT_EQ(picture->GetRect(), TRect(5, 5, 69, 21));
  EXPECT_EQ(plain->GetRect(), TRect(100, 5, 110, 15));
  EXPECT_EQ(Frame().At(60, 10), kGreen);
  Run("SetBitmap('picture', 'picture.png', 0.5)");
  EXPECT_EQ(picture->GetRect(), TRect(5, 5, 25, 20));
}

// The splash waits two 50 ms pauses, then ends on the first pass after its
// time, on a key, or, after a stall of more than 500 ms, its time later.
TEST_F(GuiScriptEndToEndTest, ASplashShowsItsBitmapForItsTimeUnlessAKeyEndsIt) {
  const struct {
    int keyAt;
    int stallAt;
    int endsAt;
  } kCases[] = {{-1, -1, 310}, {150, -1, 150}, {-1, 150, 1060}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.endsAt);
    mClock->SetTime(0);
    Start("splashDone = nil DisplaySplash('', 'picture.png', 300) splashDone = GetTimer()");
    ASSERT_NE(Named("splashimage"), nullptr);
    EXPECT_EQ(Eval("ImageLoaded('splashimage')"), "true");
    int now = 0;
    while (Eval("splashDone") == "nil" && now < 2000) {
      if (now == test.endsAt - 10) {
        EXPECT_NE(Named("splashimage"), nullptr);
      }
      const int step = now == test.stallAt ? 600 : 10;
      now += step;
      Advance(step);
      if (now == test.keyAt) mManager->OnScriptMessage(nullptr, new TMessage(kPressAnyKey, "key:Escape", nullptr));
    }
    EXPECT_EQ(Eval("splashDone"), std::to_string(test.endsAt));
    Settle();
    EXPECT_EQ(mManager->GetTopWindow(), mManager->GetScreen());
  }
}

}  // namespace
