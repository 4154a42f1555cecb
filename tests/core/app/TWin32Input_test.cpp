// Input conversion through the host window on the headless backend: event
// types, codes, key names and modifiers, the hot keys, the double click and
// the cursor count.
#include "tests/common/EngineFixture.h"

#include <gmock/gmock.h>

#include "core/foundation/Settings.h"
#include "core/app/TWin32Input.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

using namespace VK50;
using ::testing::ElementsAre;

namespace {

// Starts the host window with event recording on and drops what start-up produced, so each test
// sees only the records its own messages cause.
class InputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The callback's result is the reply to the event: any nonzero type is accepted, and a type 0
    // event is accepted only while mAcceptClose is true.
    RecordEvents([this](const TInputEvent& event) { return event.type != 0 || mAcceptClose; });
    StartHost();
    // Discards the records left by StartHost so the first Take in a test starts empty.
    TakeEvents();
  }
  // Events as "type:code:modifiers".
  std::vector<std::string> Take() {
    std::vector<std::string> texts;
    for (const TInputEvent& e : TakeEventRecords())
      texts.push_back(std::to_string(e.type) + ":" + std::to_string(e.code) + ":" + std::to_string(e.modifiers));
    return texts;
  }
  // Read by the recording callback at each type 0 event, so changing it mid-test changes the reply
  // to the next one.
  bool mAcceptClose = true;
};

// A shifted 'A' gives three records: the 7 and 8 records carry code 65 with modifier 1 from the
// held Shift, while the 9 record between them has modifier 0.
TEST_F(InputTest, KeysGiveTheirCodesModifiersAndCharacters) {
  headless::SetKeyState(VK_SHIFT, true);
  headless::Keystroke(Window(), 'A');
  headless::Pump();
  headless::SetKeyState(VK_SHIFT, false);
  EXPECT_THAT(Take(), ElementsAre("7:65:1", "9:65:0", "8:65:1"));

  // F5 maps to -96 and gets no 9 record between its 7 and 8; numpad 7 maps to 55 like the digit
  // key and does get one; the held Left with a count of 2 gives three 7:-126 records and no 8.
  headless::Keystroke(Window(), VK_F5);
  headless::Keystroke(Window(), VK_HOME);  // ignored: no event at all
  headless::Keystroke(Window(), VK_NUMPAD7);
  headless::KeyDown(Window(), VK_LEFT, 2);  // auto-repeat is not filtered
  headless::Pump();
  EXPECT_THAT(Take(), ElementsAre("7:-96:0", "8:-96:0", "7:55:0", "9:55:0", "8:55:0", "7:-126:0", "7:-126:0",
                                  "7:-126:0"));
}

// Each row pairs a virtual key with the code TranslateKey must return and the name GetKeyName
// gives that code; keys that map to 0 have an empty name, and so do F13 to F20 although they have
// codes (F1 is -100, F12 is -89, F13 is -88).
TEST_F(InputTest, KeyCodesAndNames) {
  struct Case {
    int virtualKey;
    int code;
    const char* name;
  };
  // Printable keys map to their character value: '7' gives 55, 'Z' 90, VK_MULTIPLY 42 for '*'.
  const Case cases[] = {
      {VK_BACK, 8, "Backspace"},     {VK_RETURN, 13, "Enter"},     {VK_LSHIFT, -121, "ShiftKey"},
      {VK_RCONTROL, -120, "ControlKey"}, {VK_MENU, -119, "AltKey"}, {VK_ESCAPE, 27, "Escape"},
      {VK_SPACE, 32, " "},           {VK_PRIOR, -123, "PageUp"},   {VK_NEXT, -122, "PageDown"},
      {VK_UP, -128, "Up"},           {VK_DOWN, -127, "Down"},      {VK_RIGHT, -125, "Right"},
      {VK_DELETE, -1, "Delete"},     {'7', 55, "7"},               {'Z', 90, "Z"},
      {VK_MULTIPLY, 42, "*"},        {VK_DECIMAL, 46, "."},        {VK_F1, -100, "F1"},
      {VK_F12, -89, "F12"},          {VK_F13, -88, ""},            {VK_F20, -81, ""},
      {VK_OEM_1, 59, ";"},           {VK_OEM_3, 96, "`"},          {VK_OEM_5, 92, "\\"},
      {VK_OEM_7, 39, "'"},           {VK_HOME, 0, ""},             {VK_INSERT, 0, ""},
      {VK_OEM_4, 0, ""},             {VK_SEPARATOR, 0, ""},        {0xE0, 0, ""},
      {0x07, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TWin32Input::TranslateKey(c.virtualKey), c.code) << c.virtualKey;
    EXPECT_STREQ(GetKeyName(c.code).Data(), c.name) << c.code;
  }
  // GetKeyName also answers codes no row produces: -124 is named, -50 is not, and code 0xE9 is
  // named by its UTF-8 bytes.
  EXPECT_STREQ(GetKeyName(-124).Data(), "Paste");
  EXPECT_STREQ(GetKeyName(-50).Data(), "");
  EXPECT_STREQ(GetKeyName(0xE9).Data(), "\xC3\xA9");
}

// Each message is sent at (10, -5), and the seven messages map in order onto the seven expected
// records.
TEST_F(InputTest, MouseButtonsWheelAndLeave) {
  const UINT messages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                           WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEMOVE};
  for (UINT message : messages) headless::Send(Window(), message, 0, MAKELPARAM(10, -5));
  EXPECT_THAT(Take(), ElementsAre("1:0:0", "3:0:0", "2:1:0", "2:0:0", "1:3:0", "2:2:0", "4:0:0"));

  // A delta of +240 gives code 6, -120 gives code 7, and a zero delta gives no record, hence a
  // size of 2; the wheel messages carry no point, so x and y are taken from the earlier (10, -5).
  headless::Send(Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
  headless::Send(Window(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  headless::Send(Window(), WM_MOUSEWHEEL, 0, 0);
  const std::vector<TInputEvent> wheel = TakeEventRecords();
  ASSERT_EQ(wheel.size(), 2u);
  EXPECT_EQ(wheel[0].code, 6);
  EXPECT_EQ(wheel[1].code, 7);
  EXPECT_EQ(wheel[0].x, 10);  // at the last point
  EXPECT_EQ(wheel[0].y, -5);

  headless::MouseLeave(Window());
  // Pump delivers the leave before Take reads the records.
  headless::Pump();
  EXPECT_THAT(Take(), ElementsAre("5:0:0"));
}

// A double-click message must give the same record as a plain press of that button, so the
// expected list matches the press and release records of the previous test.
TEST_F(InputTest, TheSecondPressOfADoubleClickIsAPress) {
  const UINT clicks[][3] = {{WM_LBUTTONDBLCLK, WM_LBUTTONUP, 0}, {WM_RBUTTONDBLCLK, WM_RBUTTONUP, 0},
                            {WM_MBUTTONDBLCLK, WM_MBUTTONUP, 0}};
  for (const auto& click : clicks) {
    headless::Send(Window(), click[0], 0, MAKELPARAM(3, 4));
    headless::Send(Window(), click[1], 0, MAKELPARAM(3, 4));
  }
  EXPECT_THAT(Take(), ElementsAre("1:0:0", "3:0:0", "2:1:0", "2:0:0", "1:3:0", "2:2:0"));
}

// With Alt held, Alt+Enter records the key with modifier 4, then a 13 and an 11 record as the mode
// goes full screen; once the setting is "1" only the key record remains and the mode stays as the
// first toggle left it.
TEST_F(InputTest, AltEnterTogglesFullScreenUnlessDisabled) {
  headless::SetKeyState(VK_MENU, true);
  headless::Send(Window(), WM_SYSKEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(Host().GetDisplayMode().fullScreen);
  EXPECT_THAT(Take(), ElementsAre("7:13:4", "13:1:0", "11:0:0"));

  SetSetting("fullscreenhotkeydisabled", "1");
  headless::Send(Window(), WM_SYSKEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(Host().GetDisplayMode().fullScreen);
  EXPECT_THAT(Take(), ElementsAre("7:13:4"));
  headless::SetKeyState(VK_MENU, false);
}

// Alt+F4 records F4 (code -97, modifier 4) and then a type 0 record; while that record is accepted
// no quit follows, and once mAcceptClose is false the refusal makes Pump report quit.
TEST_F(InputTest, AltF4AsksTheGameAndClosesOnlyOnRefusal) {
  headless::SetKeyState(VK_MENU, true);
  headless::Send(Window(), WM_SYSKEYDOWN, VK_F4, 0);
  EXPECT_THAT(Take(), ElementsAre("7:-97:4", "0:0:0"));
  EXPECT_FALSE(headless::Pump().quit);

  mAcceptClose = false;
  headless::Send(Window(), WM_SYSKEYDOWN, VK_F4, 0);
  headless::SetKeyState(VK_MENU, false);
  EXPECT_THAT(Take(), ElementsAre("7:-97:4", "0:0:0"));
  EXPECT_TRUE(headless::Pump().quit);
}

// With the system cursor off, the cursor is hidden in the window and shown after leaving it;
// moving back in hides it again and arms leave tracking, and two calls turning the system cursor
// on must leave the show count at 0.
TEST_F(InputTest, TheCursorCountStaysBalancedWhileTheGameDrawsItsOwn) {
  TWin32Input& input = *Host().GetInput();
  input.SetUseSystemCursor(false);
  EXPECT_FALSE(headless::GetCursorState().shown);
  headless::MouseLeave(Window());
  headless::Pump();
  EXPECT_TRUE(headless::GetCursorState().shown);  // visible outside the window
  headless::Send(Window(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_FALSE(headless::GetCursorState().shown);
  EXPECT_TRUE(headless::GetWindowState(Window()).leaveArmed);
  input.SetUseSystemCursor(true);
  input.SetUseSystemCursor(true);
  EXPECT_EQ(headless::GetCursorState().showCount, 0);
}

}  // namespace
