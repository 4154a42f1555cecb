/*
 * Tests the Lua console. With the cheatmode setting, Open builds a hidden 768 x 576 overlay with
 * an edit field, and F4 toggles it, moving the focus to the field and back. Typed lines run in the
 * GUI script, with results and errors appended to the log, and print and p write to the log and
 * dump tables. The console copes with the deletion of its window, its field or the previously
 * focused window, and Destroy gives the script its own print back. Send mirrors the game's chain:
 * the console sees each event first, and the window manager gets only what the console does not
 * take.
 */
#include "core/gui/TLuaConsole.h"

#include <gtest/gtest.h>

#include <string>

#include "TextEditTestSupport.h"
#include "core/foundation/Settings.h"
#include "core/gui/TTextEdit.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"

namespace {

using namespace VK50;
using gui_test::TextEditTest;

TInputEvent Event(int type, int code, int modifiers = 0) {
  TInputEvent event;
  event.type = type;
  event.code = code;
  event.modifiers = modifiers;
  return event;
}

// The event types and key code these tests feed the console; kAlt is the modifier bit that keeps
// F4 from toggling.
constexpr int kKeyDown = 7, kChar = 9, kF4 = -97, kAlt = 4;

class LuaConsoleTest : public TextEditTest {
 protected:
  void SetUp() override {
    TextEditTest::SetUp();
    // Must come before Open, because Open reads the setting; LuaConsoleOffTest shows no console
    // without it.
    SetSetting("cheatmode", "1");
    TLuaConsoleWindow::Open();
  }
  void TearDown() override {
    TextEditTest::TearDown();
    // Destroy runs after the text-edit teardown, and settings are cleared so that the next test
    // reads cheatmode afresh.
    TLuaConsole::Destroy();
    ClearSettings();
  }
  static TLuaConsole& Console() { return TLuaConsole::Get(); }
  static std::string Log() {
    const TLuaConsoleWindow* window = Console().GetRecord().window;
    // Empty once the window is gone, for example after the manager's Shutdown, so Log can always
    // be called.
    return window != nullptr ? window->GetTextGraphic()->GetText().Data() : "";
  }
  // What the game's event hook does: the console first, then the windows.
  void Send(const TInputEvent& event) {
    if (!Console().HandleEvent(event)) mManager->HandleInput(event);
  }
  void TypeLine(const std::string& line) {
    // Each byte becomes one character event whose text is that single byte; the line ends with
    // code 13 and "\r", which the edit field handles as Enter.
    for (unsigned char c : line) {
      TInputEvent event = Event(kChar, c);
      event.text = TString(reinterpret_cast<const char*>(&c), 1);
      Send(event);
    }
    TInputEvent enter = Event(kChar, 13);
    enter.text = "\r";
    Send(enter);
  }
};

TEST_F(LuaConsoleTest, OpenMakesAHiddenOverlayWithItsEditField) {
  const TLuaConsole::TRecord& record = Console().GetRecord();
  ASSERT_NE(record.window, nullptr);
  EXPECT_EQ(record.window->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(record.window->GetWidth(), 768);
  EXPECT_EQ(record.window->GetHeight(), 576);
  ASSERT_NE(record.editField, nullptr);
  EXPECT_EQ(record.editField->GetName(), TString("editfield"));
  EXPECT_EQ(record.editField->GetRect(), TRect(0, 556, 768, 576)) << "20 high along the bottom";
  EXPECT_EQ(record.editField->GetMaxLength(), 128);
  EXPECT_EQ(record.window->GetFocusChild(), record.editField);
  EXPECT_EQ(record.script, mScript);
  EXPECT_EQ(record.scriptName, TString("GUI Thread"));
  EXPECT_EQ(Log(), "test");
}

TEST_F(LuaConsoleTest, F4TogglesTheConsoleAndAltF4DoesNot) {
  const TLuaConsole::TRecord& record = Console().GetRecord();
  TTextEdit* gameEdit = static_cast<TTextEdit*>(TTextEdit::Create());
  mScreen->AddChild(gameEdit, true);
  mManager->SetFocus(gameEdit);

  // Alt+F4 is not taken, so it would reach the game, and the console stays hidden.
  EXPECT_FALSE(Console().HandleEvent(Event(kKeyDown, kF4, kAlt)));
  EXPECT_FALSE(record.visible);
  EXPECT_FALSE(Console().HandleEvent(Event(1, 0))) << "a hidden console takes no press";

  EXPECT_TRUE(Console().HandleEvent(Event(kKeyDown, kF4)));
  EXPECT_TRUE(record.visible);
  EXPECT_NE(record.window->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(mManager->GetFocus(), record.editField);
  EXPECT_EQ(record.previousFocus, gameEdit);
  // While shown, the console takes events of types 1, 3 and 4 itself. Key and character events
  // return false, so that Send passes them on to the focused edit field.
  for (int type : {1, 3, 4}) EXPECT_TRUE(Console().HandleEvent(Event(type, 0))) << type;
  EXPECT_FALSE(Console().HandleEvent(Event(kKeyDown, 'A'))) << "keys go on to the edit field";
  EXPECT_FALSE(Console().HandleEvent(Event(kChar, 'a')));
  // Alt+F4 is ignored even while the console is shown.
  EXPECT_FALSE(Console().HandleEvent(Event(kKeyDown, kF4, kAlt)));
  EXPECT_TRUE(record.visible);

  EXPECT_TRUE(Console().HandleEvent(Event(kKeyDown, kF4)));
  EXPECT_FALSE(record.visible);
  EXPECT_EQ(record.window->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(mManager->GetFocus(), gameEdit);
  // The saved focus is cleared once it has been restored.
  EXPECT_EQ(record.previousFocus, nullptr);
}

TEST_F(LuaConsoleTest, HidingAfterTheOldFocusWasDeletedLeavesNoFocus) {
  TWindow* gameEdit = TTextEdit::Create();
  gameEdit->SetName("gameedit");
  mScreen->AddChild(gameEdit, true);
  mManager->SetFocus(gameEdit);
  Send(Event(kKeyDown, kF4));
  // The old focus is destroyed while the console is up. DestroyPendingWindows makes the deletion
  // happen now, so hiding must not restore a pointer to a deleted window.
  mScreen->RemoveChild(gameEdit);
  mManager->SafeDestroyWindow(gameEdit);
  mManager->DestroyPendingWindows();
  Send(Event(kKeyDown, kF4));
  EXPECT_FALSE(Console().GetRecord().visible);
  EXPECT_EQ(mManager->GetFocus(), nullptr);
}

TEST_F(LuaConsoleTest, AfterItsEditFieldWasDeletedTheConsoleRunsNoLine) {
  Send(Event(kKeyDown, kF4));
  TWindow* field = Console().GetRecord().editField;
  ASSERT_NE(field, nullptr);
  // With the field gone, Enter is still taken by the console, but no line is read or run and the
  // log stays as it was.
  field->GetParent()->RemoveChild(field);
  mManager->SafeDestroyWindow(field);
  mManager->DestroyPendingWindows();
  const std::string before = Log();
  EXPECT_TRUE(Console().HandleEvent(Event(kChar, 13)));
  EXPECT_EQ(Log(), before);
  EXPECT_EQ(Console().GetRecord().editField, nullptr);
  // Hidden and shown again, the console gives the focus to no field.
  Send(Event(kKeyDown, kF4));
  Send(Event(kKeyDown, kF4));
  EXPECT_EQ(mManager->GetFocus(), nullptr);
}

TEST_F(LuaConsoleTest, PrintWritesStringsAndNumbersAndDumpsTables) {
  const struct {
    const char* lua;
    const char* appended;
  } cases[] = {
      {"print('a', true)", "\na "},
      {"p(1, 'x', nil)", "\n1 x "},
      {"print()", "\n"},
      {"print(2.5)", "\n2.5"},
  };
  for (const auto& c : cases) {
    const std::string before = Log();
    Run(c.lua);
    EXPECT_EQ(Log(), before + c.appended) << c.lua;
  }
  // A table argument is dumped rather than skipped; the dump is headed "Dump Table: " and shows
  // the key.
  Run("print({ answer = 42 })");
  EXPECT_NE(Log().find("Dump Table: "), std::string::npos) << Log();
  EXPECT_NE(Log().find("answer"), std::string::npos) << Log();
}

TEST_F(LuaConsoleTest, ATypedLineRunsInTheGuiScript) {
  Send(Event(kKeyDown, kF4));
  TypeLine("=1+1");
  // The log began as "test". The typed line is echoed, and "=1+1" prints its value 2 on the next
  // line. The field is emptied after running.
  EXPECT_EQ(Log(), "test\n=1+1\n2");
  EXPECT_STREQ(Console().GetRecord().editField->GetText().Data(), "");

  TypeLine("gTyped = 'yes'");
  EXPECT_EQ(mScript->GetGlobalString("gTyped"), TString("yes"));
}

TEST_F(LuaConsoleTest, ErrorsOfATypedLineShowInTheConsole) {
  Send(Event(kKeyDown, kF4));
  TypeLine("error('boom')");
  EXPECT_NE(Log().find("Lua error: "), std::string::npos) << Log();
  EXPECT_NE(Log().find("boom"), std::string::npos) << Log();

  TypeLine("x = = 1");
  // A syntax error is reported through the same log, with the parser's "when parsing" wording.
  EXPECT_NE(Log().find("when parsing"), std::string::npos) << "compile errors through LuaErrorMessage: " << Log();
}

TEST_F(LuaConsoleTest, AnErrorInsideDumpTableReachesPrintsCaller) {
  const struct {
    const char* setUp;
    const char* message;
  } cases[] = {
      {"DumpTable = function() error('no dump') end", "no dump"},
      // No function while the line is half built; the engine looks it up raw,
      // so a metatable on the globals takes no part.
      {"rawset(_G, 'DumpTable', nil); setmetatable(_G, { __index = function(_, k) error('no global ' .. k) end })",
       "attempt to call a nil value"},
  };
  for (const auto& c : cases) {
    Run(c.setUp);
    // pcall catches the error raised while print dumps the table. The metatable is removed before
    // anything else reads globals, so later cases and runs do not trip its erroring __index.
    Run("local ok, message = pcall(print, 'x', {}); setmetatable(_G, nil); gOk = tostring(ok); gMessage = message");
    EXPECT_EQ(mScript->GetGlobalString("gOk"), TString("false")) << c.setUp;
    EXPECT_NE(std::string(mScript->GetGlobalString("gMessage").Data()).find(c.message), std::string::npos)
        << c.setUp;
  }
}

TEST_F(LuaConsoleTest, TheShownConsoleDarkensWhatLiesBelowByHalf) {
  TLuaConsoleWindow* window = Console().GetRecord().window;
  // The log text is emptied, so only the darkening quad covers the white fill.
  window->GetTextGraphic()->SetText("");
  // A text drawn first leaves a texture bound, as in any frame of the game,
  // so that the quad's untextured draw sets its own texture stage.
  const std::shared_ptr<TTextGraphic> before =
      TTextGraphic::Create("a", 100, 100, 0, "fonts/box", 20, TColor(1, 1, 1, 1));
  const d3d9test::Pixels pixels = Render([&] {
    mRenderer->FillRect(TRect(0, 0, 1024, 768), TColor(1, 1, 1, 1), nullptr);
    before->Draw(900, 0, 100, 1.0f, 1.0f, true);
    window->Draw();
  });
  // Alpha 0.5 packs as 127: white blends to 128 or 127 per channel.
  // Every corner of the box is darkened (both triangles of the fan), and
  // nothing beyond its right or bottom edge.
  for (const TPoint at : {TPoint{100, 100}, TPoint{2, 2}, TPoint{765, 2}, TPoint{2, 573}, TPoint{765, 573}}) {
    // Alpha is masked off, leaving only the blended colour channels.
    const std::uint32_t inside = pixels.At(at.x, at.y) & 0xffffff;
    EXPECT_TRUE(inside == 0x808080 || inside == 0x7f7f7f) << at.x << "," << at.y << ": " << std::hex << inside;
  }
  // Points just past x 768 or y 576, and far out at (900, 700), stay pure white.
  for (const TPoint at : {TPoint{900, 700}, TPoint{770, 2}, TPoint{2, 578}, TPoint{770, 578}})
    EXPECT_EQ(pixels.At(at.x, at.y) & 0xffffff, 0xffffffu) << "outside 768 x 576: " << at.x << "," << at.y;
}

TEST_F(LuaConsoleTest, TheConsoleForgetsItsWindowWhenTheManagerDeletesIt) {
  Send(Event(kKeyDown, kF4));
  // Shutdown deletes the console's window. The record drops its pointers, and a later print must
  // not write to the deleted window.
  mManager->Shutdown();
  const TLuaConsole::TRecord& record = Console().GetRecord();
  EXPECT_EQ(record.window, nullptr);
  EXPECT_EQ(record.editField, nullptr);
  EXPECT_FALSE(record.visible);
  Run("print('after')");
}

TEST_F(LuaConsoleTest, AfterTheConsoleEndsTheScriptPrintsWithItsOwnPrintAgain) {
  // Installed twice in one script: the second installation found the
  // console's own print.
  Run("gConsolePrint = print");
  // A second install into the same script, under another name, before Destroy. The check below
  // requires print to be a function other than the saved console print, with p equal to print.
  Console().Install(mScript, "again");
  TLuaConsole::Destroy();
  Run("print('after'); p('after'); DebugOut('after');"
      "gRestored = tostring(print ~= gConsolePrint and p == print and type(print) == 'function')");
  EXPECT_EQ(mScript->GetGlobalString("gRestored"), TString("true"));
}

class LuaConsoleOffTest : public TextEditTest {
 protected:
  void TearDown() override {
    TextEditTest::TearDown();
    TLuaConsole::Destroy();
  }
};

TEST_F(LuaConsoleOffTest, WithoutCheatModeThereIsNoConsoleAndF4ReachesTheGame) {
  // No cheatmode setting here, so Open creates no window and F4 passes on to the game.
  TLuaConsoleWindow::Open();
  EXPECT_EQ(TLuaConsole::Get().GetRecord().window, nullptr);
  EXPECT_FALSE(TLuaConsole::Get().HandleEvent(Event(kKeyDown, kF4)));
  // The setting was read once.
  SetSetting("cheatmode", "1");
  EXPECT_FALSE(TLuaConsole::Get().HandleEvent(Event(kKeyDown, kF4)));
  // This fixture's TearDown does not clear settings, so the test clears them itself.
  ClearSettings();
}

}  // namespace
