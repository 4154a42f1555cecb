/*
 * Tests the Lua bindings that TWindowManager::RegisterBindings installs on a TWindowScript.
 * GuiScriptTest builds a 1024x768 screen, a task list and a fake platform with fixed answers, then
 * checks which globals and constants exist. It also runs a table of chunks through Eval, each with
 * an expected tostring result and an optional check on the window tree, focus, sounds or modal
 * stack. The cases share one script and one window tree and run in order, so windows made by
 * earlier chunks are found, hidden, focused or destroyed by later ones. GuiScriptDrawTest runs
 * FillRect against a renderer and checks the back buffer pixel by pixel.
 */
#include "core/gui/TWindowScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/common/LogCapture.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/SoundFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TGameState.h"
#include "core/foundation/TTaskList.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"
#include "core/render/TRenderer.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScriptPlatform.h"
#include "core/sound/TSoundManager.h"

using namespace VK50;

namespace {

// Fixed answers make the bindings' results predictable: time 1234, RandRange always returns its
// low bound, RandFloat 0.25, locale "de". Clipboard text is kept in mClipboard.
class TFakeScriptPlatform : public TScriptPlatform {
 public:
  std::uint32_t GetTime() override { return 1234; }
  int RandRange(int low, int /*high*/) override { return low; }
  float RandFloat() override { return 0.25f; }
  TString GetLocale() override { return "de"; }
  bool SetClipboardText(TString text) override {
    mClipboard = text.Data();
    return true;
  }
  void OpenURL(TString /*url*/) override {}
  bool SetScreenSaver(TString /*path*/) override { return false; }
  TString ResolvePath(TString /*name*/) override { return TString(); }

  std::string mClipboard;
};

// The GUI script of a window manager whose screen covers the device.
class GuiScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = new TWindowManager;
    mScreen = new TScreen;
    mScreen->SetSize(1024, 768);
    mManager->SetScreen(mScreen);
    mManager->SetPlatformTaskList(&mTasks);
    // Set before the script is built. TearDown undoes it with Destroy and then false.
    TGameState::SetPlatformExists(true);
    TWindowScriptServices services;
    services.platform = &mPlatform;
    // Surfaces in Lua as kDeviceType, checked as 0 below.
    services.deviceType = 0;
    mScript = new TWindowScript(services);
    mManager->RegisterBindings(mScript);
  }
  void TearDown() override {
    delete mManager;
    // Playing a sound through the asset manager makes the renderer on the
    // way; it must not outlive the test, whose view it was made without.
    TRenderer::DestroyInstance();
    TGameState::Destroy();
    TGameState::SetPlatformExists(false);
  }

  // The first result of the chunk, as Lua's tostring gives it.
  std::string Eval(const std::string& chunk) {
    lua_State* state = mScript->GetState();
    // The stack top is restored after the chunk, so repeated Evals leave nothing behind on the
    // state.
    const int top = lua_gettop(state);
    // Wrapping the chunk in a function lets it either return a value or not. A chunk with no
    // return gives nil, which tostring turns into the "nil" several cases expect.
    const std::string text = "local result = (function() " + chunk + " end)() return tostring(result)";
    std::string result;
    if (luaL_dostring(state, text.c_str()) != 0) {
      // On a Lua error the failure is reported with the message and Eval returns an empty string.
      ADD_FAILURE() << chunk << ": " << lua_tostring(state, -1);
    } else {
      result = lua_tostring(state, -1);
    }
    lua_settop(state, top);
    return result;
  }

  LogCapture mLog;
  TFakeScriptPlatform mPlatform;
  TTaskList mTasks;
  TWindowManager* mManager = nullptr;
  TScreen* mScreen = nullptr;
  TWindowScript* mScript = nullptr;
};

TEST_F(GuiScriptTest, SetUpRegistersFunctionsTypesMetatableAndDeviceConstants) {
  for (const char* name :
       {"RandRange", "RandFloat", "GetLocale", "GetState", "_SetState", "QueryMuteGame", "LoaderReset", "_Load", "_Unload", "PostCreate", "GetLabel",
        "_RegisterHotkey", "SetLabel", "TagHotKey", "_SetBitmap", "SetPosition", "PlaySound", "SetCommand",
        "StripKeyFromLabel", "SetWindowName", "FillRect", "GetTimer", "GetConfig", "IsEnabled", "DoSelectLayer",
        "SetWindowVisible", "GetButtonToggleState", "SetButtonToggleState", "PopWindow", "RealSetFocus",
        "StringToClipboard", "UpdateWindow", "PushModal", "ClearModalChildren", "GetWindowDepth", "DoPopModal",
        "GenericCreate", "CreateNamedMessage", "CreateCloseMessage", "PostMessage", "PostMessageToParent",
        "_GetString", "_StartMovie", "_IsMoviePlaying", "IsMovieReady", "StopMovie", "_GetMovieVariable",
        "_SetMovieVariable", "ImageLoaded", "DestroyWindow", "DoFitToChildren", "SetTopModalOnly",
        // The window types' constructors, the manager's "XSellWindow" last.
        "Slider", "Bitmap", "Button", "Text", "TextEdit", "Window", "ZoomControllerWindow", "TextScroller",
        "Scroller", "XSellWindow"}) {
    EXPECT_EQ(Eval(std::string("return type(") + name + ")"), "function") << name;
  }
  // The device size comes from the screen's 1024x768.
  EXPECT_EQ(Eval("return kDeviceWidth .. 'x' .. kDeviceHeight .. ' ' .. kDeviceType"), "1024x768 0");
  EXPECT_EQ(Eval("return kDeviceTypeWindows .. kDeviceTypeMac .. kDeviceTypeiPad .. kDeviceTypeiPhone .. "
                 "kDeviceTypeAndroid"),
            "01234");
  lua_State* state = mScript->GetState();
  // The metatable, __gc and __index are pushed in that order, so -1 is __index and -2 is __gc, and
  // three values are popped.
  luaL_getmetatable(state, TLuaMessage::kMetatableName);
  lua_getfield(state, -1, "__gc");
  lua_getfield(state, -2, "__index");
  EXPECT_TRUE(lua_isfunction(state, -1) && lua_isfunction(state, -2));
  lua_pop(state, 3);
  // The manager runs the script with the platform's tasks and puts the
  // screen on its window stack; the script is the source of Lua keyframes.
  EXPECT_EQ(mScript->GetWindowStack(), std::vector<TWindow*>{mScreen});
  EXPECT_EQ(TWindowScript::GetCurrent(), mScript);
  // RemoveTask succeeding shows the manager added the script to mTasks. It is added back
  // afterwards, leaving the list as it was.
  EXPECT_TRUE(mTasks.RemoveTask(mScript));
  mTasks.AddTask(mScript);
}

TEST_F(GuiScriptTest, Bindings) {
  TempGameFolder game;
  game.Write("assets/audio/tone.ogg", MakeOggTone(1, 22050, 22050));
  SoundAssets assets;
  TSoundManager sounds;

  // Records the window made without a name, so a later case can show that DestroyWindow() with no
  // name left it alone.
  TWindow* unnamed = nullptr;
  // Each chunk goes through Eval and must give expected; check then inspects C++ state. Along the
  // way: '&Save' strips to "Save" with key "@S". TagHotKey underlines the first letter of the
  // label matching the key's last character. An empty hotkey name registers nothing, and a missing
  // sound file adds no playing sound.
  const struct {
    const char* chunk;
    const char* expected;
    std::function<void()> check;
  } cases[] = {
      {"return GetLabel('score')", "score_is_not_found", nullptr},
      {"GenericCreate({typename = 'Bitmap', name = 'bg'}); PopWindow(); return GetLabel('bg')",
       "bg_is_not_a_TText_window_or_TButton", nullptr},
      {"local l, k = StripKeyFromLabel('&Save'); return l .. '|' .. k", "Save|@S", nullptr},
      {"local l, k = StripKeyFromLabel('Save'); return l .. '|' .. k", "Save|", nullptr},
      {"local l, k = StripKeyFromLabel('Save&'); return l .. '|' .. k", "Save|@", nullptr},
      {"return TagHotKey('ctrl-s', 'Save')", "<u>S</u>ave", nullptr},
      {"return TagHotKey('ctrl-v', 'Save')", "Sa<u>v</u>e", nullptr},
      {"return TagHotKey('x', 'Save')", "Save", nullptr},
      {"return _GetString('#Hello')", "Hello", nullptr},
      {"return GetWindowDepth()", "1", nullptr},
      {"PopWindow(); PopWindow(); return GetWindowDepth()", "1",
       [&] { EXPECT_EQ(mScript->GetWindowStack(), std::vector<TWindow*>{mScreen}); }},
      {"return tostring(_StartMovie('intro', false, true)) .. tostring(IsMovieReady()) .. "
       "tostring(_IsMoviePlaying()) .. tostring(_StartMovie('', false, true))",
       "truetruefalsefalse", nullptr},
      {"StopMovie(); return IsMovieReady()", "false", nullptr},
      {"return _GetMovieVariable('v', 'dflt') .. tostring(_SetMovieVariable('v', 'x'))", "dfltfalse", nullptr},
      {"return GetConfig('no-such-key', 'fallback') .. tostring(IsEnabled('no-such-key'))", "fallbackfalse",
       nullptr},
      {"local m = CreateNamedMessage(1000, 'hello'); return m.type .. ' ' .. m.name .. ' ' .. tostring(m.other)",
       "1000 hello nil", nullptr},
      {"return CreateCloseMessage().type", "1", [&] {
         // The close message's name is the ID of the screen, the current window at that point.
         EXPECT_EQ(Eval("return CreateCloseMessage().name"), mScreen->GetID().Data());
       }},
      {"return RandRange(3, 9) .. ' ' .. GetTimer() .. ' ' .. GetLocale()", "3 1234 de", nullptr},
      {"return tostring(SetWindowVisible('nothing', true)) .. tostring(GetButtonToggleState('nothing'))",
       "falsefalse", nullptr},
      {"GenericCreate({typename = 'Window', name = 'panel', w = 10, h = 10}); PopWindow(); "
       "return tostring(SetWindowVisible('panel', false))",
       "true", [&] {
         TWindow* panel = TWindow::FindChild(mScreen, "panel", -1);
         ASSERT_NE(panel, nullptr);
         // The true returned by SetWindowVisible means kWindowVisible was cleared on the found
         // window.
         EXPECT_EQ(panel->GetFlags() & kWindowVisible, 0u);
       }},
      {"GenericCreate({typename = 'Window', name = 'centred', w = 100, h = 50}); PopWindow(); "
       "SetPosition('centred', 80000, 10); return GetWindowDepth()",
       "1", [&] {
         TWindow* centred = TWindow::FindChild(mScreen, "centred", -1);
         ASSERT_NE(centred, nullptr);
         // The out-of-range x 80000 puts the 100-wide window at (1024 - 100) / 2 = 462, while y
         // stays 10.
         EXPECT_EQ(centred->GetRect(), TRect(462, 10, 562, 60));
       }},
      {"DestroyWindow('centred')", "nil", [&] {
         // DestroyWindow only schedules the destruction; the window goes away when pending windows
         // are destroyed.
         mManager->DestroyPendingWindows();
         EXPECT_EQ(TWindow::FindChild(mScreen, "centred", -1), nullptr);
       }},
      // A missing name names no window, not an unnamed one.
      {"GenericCreate({typename = 'Window', name = 'field'}); PopWindow(); "
       "GenericCreate({typename = 'Window'}); PopWindow(); RealSetFocus('field')",
       "nil", [&] {
         EXPECT_EQ(mManager->GetFocus(), TWindow::FindChild(mScreen, "field", -1));
         // Front is the unnamed window, the one created last.
         unnamed = mScreen->GetChildren().Front();
         EXPECT_EQ(unnamed->GetName(), TString());
       }},
      {"RealSetFocus()", "nil", [&] { EXPECT_EQ(mManager->GetFocus(), nullptr); }},
      {"DestroyWindow()", "nil", [&] {
         mManager->DestroyPendingWindows();
         // Calling DestroyWindow with no name destroyed nothing, so the unnamed window is still in
         // front.
         EXPECT_EQ(mScreen->GetChildren().Front(), unnamed);
       }},
      {"GenericCreate({typename = 'Button', name = 'ok'}); PopWindow(); "
       "SetCommand('ok', function() pressed = 'yes' end)",
       "nil", [&] {
         TButton* ok = CastToButton(TWindow::FindChild(mScreen, "ok", -1));
         ASSERT_NE(ok, nullptr);
         // The script is not waiting: the command waits in its queue.
         ok->DoAction();
         // The script is not waiting, so DoAction and dispatch leave pressed unset until the test
         // takes the command from gCommandQueue and calls it.
         mManager->DispatchMessages();
         EXPECT_EQ(Eval("return pressed"), "nil");
         EXPECT_EQ(Eval("local command = table.remove(gCommandQueue); command(); return pressed"), "yes");
       }},
      {"_RegisterHotkey('ctrl-s', 'ok'); _RegisterHotkey('', 'ok')", "nil",
       [&] { EXPECT_EQ(mScreen->GetHotKeys().size(), 1u); }},
      {"PlaySound('audio/tone.ogg')", "nil", [&] { EXPECT_EQ(sounds.GetPlayingCount(), 1); }},
      {"PlaySound('audio/missing.ogg')", "nil", [&] { EXPECT_EQ(sounds.GetPlayingCount(), 1); }},
      {"return string.len(PushModal('dialog')) .. ' ' .. GetWindowDepth()", "8 2", [&] {
         TModalWindow* dialog = mManager->GetTopModal();
         ASSERT_NE(dialog, mScreen);
         EXPECT_EQ(dialog->GetName(), TString("dialog"));
         // PushModal returns this ID. "%8x" pads to eight characters, giving the "8" in the
         // expected result, and the dialog alone becomes the window stack.
         EXPECT_EQ(dialog->GetID(), TString::Printf("%8x", dialog->GetSerialId()));
         EXPECT_EQ(mScript->GetWindowStack(), std::vector<TWindow*>{dialog});
       }},
      // A modal window is popped, never destroyed under the modal stack.
      {"DestroyWindow('dialog'); return GetWindowDepth()", "2", [&] {
         mManager->DestroyPendingWindows();
         // Even after pending windows are destroyed, the modal is still on top.
         EXPECT_EQ(mManager->GetTopModal()->GetName(), TString("dialog"));
       }},
      {"GenericCreate({typename = 'Window', w = 10, h = 10}); PopWindow(); ClearModalChildren()", "nil", [&] {
         TModalWindow* dialog = mManager->GetTopModal();
         EXPECT_TRUE(dialog->GetChildren().IsEmpty());
         // ClearModalChildren empties the modal and also resets its rectangle to an empty TRect.
         EXPECT_EQ(dialog->GetRect(), TRect());
       }},
      {"DoPopModal('dialog'); return GetWindowDepth()", "1",
       [&] { EXPECT_EQ(mScript->GetWindowStack(), std::vector<TWindow*>{mScreen}); }},
  };
  // The cases run in table order because each depends on the windows left by the ones before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk);
    EXPECT_EQ(Eval(c.chunk), c.expected);
    if (c.check) c.check();
  }
}

class GuiScriptDrawTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mManager = new TWindowManager;
    mScreen = new TScreen;
    mManager->SetScreen(mScreen);
    mScript = new TWindowScript;
    mManager->RegisterBindings(mScript);
  }
  void TearDown() override {
    delete mManager;
    RenderTest::TearDown();
  }

  TWindowManager* mManager = nullptr;
  TScreen* mScreen = nullptr;
  TWindowScript* mScript = nullptr;
};

TEST_F(GuiScriptDrawTest, FillRectFillsTheScreenWindowsRectangleAtMost) {
  // A screen window smaller than the back buffer shows the clamping.
  mScreen->SetPosition(100, 50);
  // The screen window covers x 100..699 and y 50..449, inside a 1024x768 viewport and clip rect.
  mScreen->SetSize(600, 400);
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  // Numbers beyond the integer range are clamped like any other.
  for (const char* chunk :
       {"FillRect({-50, -50, 5000, 5000}, {1, 0, 0, 1})", "FillRect({-1e12, -1e12, 1e12, 1e12}, {1, 0, 0, 1})"}) {
    SCOPED_TRACE(chunk);
    ASSERT_TRUE(mRenderer->BeginDraw());
    // Paints everything black first, so any pixel FillRect reaches shows as red.
    mRenderer->FillRect(TRect(0, 0, 1024, 768), TColor(0, 0, 0, 1), nullptr);
    mScript->RunString(chunk);
    // FillRect must give back the clip rect it found.
    EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 1024, 768));
    mRenderer->Flush();
    // The pixels are read after Flush and before EndDraw.
    const d3d9test::Pixels pixels = BackBuffer();
    mRenderer->EndDraw();
    const std::uint32_t red = 0xffff0000u, black = 0xff000000u;
    // Every seventh pixel in each direction is sampled across the whole buffer.
    for (int y = 0; y < pixels.height; y += 7) {
      for (int x = 0; x < pixels.width; x += 7) {
        const bool inside = x >= 100 && x < 700 && y >= 50 && y < 450;
        ASSERT_EQ(pixels.At(x, y), inside ? red : black) << x << "," << y;
      }
    }
    // The four inside corner points, plus the first pixel beyond each edge, pin the fill to
    // exactly the screen window.
    for (const auto& [x, y] : {std::pair{100, 50}, {699, 449}, {99, 50}, {100, 49}, {700, 449}, {699, 450}}) {
      const bool inside = x >= 100 && x < 700 && y >= 50 && y < 450;
      EXPECT_EQ(pixels.At(x, y), inside ? red : black) << x << "," << y;
    }
  }
}

}  // namespace
