/*
 * Exercises the text edit through its key and character handlers and the window manager's message
 * queue, with a subclass that records every AllowEdit question. Each case builds an edit from a
 * script description, feeds OnChar or OnKeyDown, then checks the stored text, the cursor, the
 * displayed graphic text and the messages drained from the queue. Later tests cover focus blinking
 * driven by the edit's clock, tab groups formed by dialogs, clipboard pastes filtered by length,
 * ignore lists and UTF-8, and lazy creation of the edit service by scripts.
 */
#include "core/gui/TTextEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TextEditTestSupport.h"
#include "core/gui/TMessage.h"
#include "core/render/TTextGraphic.h"

namespace {

using namespace VK50;
using gui_test::TextEditTest;

// Notes every question put to AllowEdit as "<action>:<character>".
class TRecordingEdit : public TTextEdit {
 public:
  // Records the question before deferring to the base, so tests see every question even when the
  // base refuses the edit.
  bool AllowEdit(int action, int character) override {
    mAsked.push_back(std::to_string(action) + ":" + std::to_string(character));
    return TTextEdit::AllowEdit(action, character);
  }
  // Questions in the order asked, each as "<action>:<character>"; tests clear it before the step
  // they check.
  std::vector<std::string> mAsked;
};

// Keys reach AllowEdit as the key byte read as a signed char, so kRight 0x83 appears as -125,
// kLeft as -126 and kDelete 0xFF as -1.
constexpr std::uint8_t kLeft = 0x82, kRight = 0x83, kDelete = 0xFF;
// Modifier values passed to OnKeyDown; the tests show that either one makes an otherwise handled
// letter go unhandled.
constexpr int kCtrl = 2, kAlt = 4;

class TextEditWidgetTest : public TextEditTest {
 protected:
  // The edit is added to the screen before Initialise; an edit initialised without a parent ends
  // up in no group.
  TRecordingEdit* MakeEdit(const std::string& description) {
    auto* edit = new TRecordingEdit;
    mScreen->AddChild(edit, true);
    Initialise(edit, description);
    return edit;
  }
  // Sends one byte per OnChar call, so it is only suited to single-byte text.
  void Type(TTextEdit* edit, const std::string& text) {
    for (char c : text) edit->OnChar(TString(&c, 1));
  }
  // The queued messages as "<type>:<name>", emptied.
  std::vector<std::string> TakeMessages() {
    // The queue is copied first, because dispatching is what empties it; the loop keeps
    // dispatching until the queued count is zero.
    std::vector<std::string> out;
    for (const auto& message : mManager->GetMessageQueue())
      out.push_back(std::to_string(message->GetType()) + ":" + message->GetName().Data());
    while (mManager->GetQueuedMessageCount() > 0) mManager->DispatchMessages();
    return out;
  }
  // The graphic's text, which can differ from GetText: asterisks for a password and a "<cursor>"
  // tag while the cursor blink is on.
  static std::string Shown(const TTextEdit* edit) { return edit->GetGraphic()->GetText().Data(); }
};

// With length 3, each of the three accepted characters posts one message; the fourth is refused
// with no message.
TEST_F(TextEditWidgetTest, TypingStopsAtTheLengthAndAsksAboutTheRefusal) {
  TRecordingEdit* edit = MakeEdit("{ name = 'field', w = 200, h = 30, length = 3, font = { 'fonts/box', 20 } }");
  Type(edit, "abc");
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"7:field", "7:field", "7:field"}));
  // Cleared so that only the questions about the refused 'x' (code 120) remain: action 0 first,
  // then action 5.
  edit->mAsked.clear();
  EXPECT_FALSE(edit->OnChar("x"));
  EXPECT_STREQ(edit->GetText().Data(), "abc");
  EXPECT_EQ(edit->GetCursor(), 3u);
  EXPECT_EQ(edit->mAsked, (std::vector<std::string>{"0:120", "5:120"}));
  EXPECT_TRUE(TakeMessages().empty()) << "a refused character posts nothing";

  // Only typing and pasting are limited.
  edit->SetText("abcdefgh");
  // SetText ignores the length limit, moves the cursor to the end (8) and posts nothing.
  EXPECT_STREQ(edit->GetText().Data(), "abcdefgh");
  EXPECT_EQ(edit->GetCursor(), 8u);
  EXPECT_TRUE(TakeMessages().empty());
}

// With translation on, the label is still stored untranslated, and the cursor starts after its 5
// characters.
TEST_F(TextEditWidgetTest, TheLabelIsTheUntranslatedEditText) {
  mScript->SetStringsLoaded(true);
  TTextEdit* edit = MakeEdit("{ w = 200, h = 30, label = 'START', font = { 'fonts/box', 20 } }");
  EXPECT_STREQ(edit->GetText().Data(), "START");
  EXPECT_EQ(edit->GetCursor(), 5u);
  EXPECT_TRUE(mScript->AreStringsLoaded()) << "translation is back on after the edit's Init";
  // No length key was given, yet the limit reads 10.
  EXPECT_EQ(edit->GetMaxLength(), 10);
}

// Walks one edit through a sequence of steps, each starting from the text and cursor the previous
// step left.
TEST_F(TextEditWidgetTest, CursorKeysDeleteAndBackspace) {
  TRecordingEdit* edit = MakeEdit("{ w = 200, h = 30, label = 'abc', font = { 'fonts/box', 20 } }");
  struct Step {
    const char* what;
    std::uint8_t key;  // 0: the character below
    const char* character;
    bool answer;
    const char* text;
    std::uint32_t cursor;
    const char* asked;  // the last question to AllowEdit, "" for none
  };
  // Moves that cannot happen (right at the end, left at the start, delete at the end) still answer
  // true but ask action 5. Backspace at the start answers false. A delete in the middle asks
  // nothing.
  const Step steps[] = {
      {"right at the end", kRight, nullptr, true, "abc", 3, "5:-125"},
      {"left", kLeft, nullptr, true, "abc", 2, "1:-126"},
      {"backspace", 0, "\b", true, "ac", 1, "1:8"},
      {"delete", kDelete, nullptr, true, "a", 1, ""},
      {"delete at the end", kDelete, nullptr, true, "a", 1, "5:-1"},
      {"left", kLeft, nullptr, true, "a", 0, "1:-126"},
      {"left at the start", kLeft, nullptr, true, "a", 0, "5:-126"},
      {"backspace at the start", 0, "\b", false, "a", 0, "5:8"},
      {"insert at the cursor", 0, "b", true, "ba", 1, "0:98"},
  };
  // Cleared each step so the last recorded question belongs to this step alone.
  for (const Step& step : steps) {
    edit->mAsked.clear();
    // A key of 0 means the step sends its character through OnChar instead.
    const bool answer = step.key != 0 ? edit->OnKeyDown(step.key, 0) : edit->OnChar(step.character);
    EXPECT_EQ(answer, step.answer) << step.what;
    EXPECT_STREQ(edit->GetText().Data(), step.text) << step.what;
    EXPECT_EQ(edit->GetCursor(), step.cursor) << step.what;
    EXPECT_EQ(edit->mAsked.empty() ? "" : edit->mAsked.back(), std::string(step.asked)) << step.what;
  }
}

TEST_F(TextEditWidgetTest, KeysTheEditDoesNotUseGoOnOnlyWithCtrlOrAlt) {
  TTextEdit* edit = MakeEdit("{ w = 200, h = 30, font = { 'fonts/box', 20 } }");
  // A plain letter and 0x80 are handled, as is 'A' with modifier 1; Ctrl+A, Alt+S, 0x5B and 0x7F
  // are passed on.
  const struct {
    std::uint8_t key;
    int modifiers;
    bool answer;
  } keys[] = {{'A', 0, true}, {'A', kCtrl, false}, {'S', kAlt, false}, {0x5B, 0, false}, {0x7F, 0, false},
              {0x80, 0, true}, {'A', 1, true}};
  for (const auto& k : keys)
    EXPECT_EQ(edit->OnKeyDown(k.key, k.modifiers), k.answer) << int(k.key) << " " << k.modifiers;
  // None of these keys inserted text, so OnKeyDown by itself adds no characters.
  EXPECT_STREQ(edit->GetText().Data(), "");
}

// GetText holds the real characters while the graphic shows one asterisk per character.
TEST_F(TextEditWidgetTest, PasswordShowsAsterisksButAnswersTheText) {
  TTextEdit* edit = MakeEdit("{ w = 200, h = 30, password = true, font = { 'fonts/box', 20 } }");
  Type(edit, "ab");
  EXPECT_STREQ(edit->GetText().Data(), "ab");
  EXPECT_EQ(Shown(edit), "**");
  mManager->SetFocus(edit);
  edit->GetClock()->SetTime(500);
  edit->Update();
  // Focused and at time 500, the cursor blink is on, so the tag follows the asterisks.
  EXPECT_EQ(Shown(edit), "**<cursor>");
}

// The cursor is moved to 1 first, so a shown tag sits between 'a' and 'b'.
TEST_F(TextEditWidgetTest, TheCursorTagBlinksWithTheClockWhileFocused) {
  TTextEdit* edit = MakeEdit("{ w = 200, h = 30, label = 'ab', font = { 'fonts/box', 20 } }");
  edit->OnKeyDown(kLeft, 0);
  edit->GetClock()->SetTime(401);
  edit->Update();
  // Time 401 falls in the shown phase, yet the tag is absent because the edit is unfocused.
  EXPECT_EQ(Shown(edit), "ab") << "without the focus";

  mManager->SetFocus(edit);
  EXPECT_TRUE(edit->IsFocused());
  // The tag shows when the time modulo 800 exceeds 400: 401 and 799 show it, 800 (0) and 1200
  // (400) hide it, 1201 (401) shows it.
  const std::pair<std::int32_t, bool> times[] = {{0, false},  {400, false}, {401, true}, {799, true},
                                                  {800, false}, {1200, false}, {1201, true}};
  for (const auto& [time, shown] : times) {
    edit->GetClock()->SetTime(time);
    // The layout flag is cleared so that only this Update's effect is measured.
    mManager->ClearLayoutChanged();
    // Read before Update, so the comparison below detects whether the phase flipped.
    const bool wasShown = Shown(edit).find("<cursor>") != std::string::npos;
    EXPECT_TRUE(edit->Update());
    EXPECT_EQ(Shown(edit), shown ? "a<cursor>b" : "ab") << time;
    EXPECT_EQ(mManager->IsLayoutChanged(), wasShown != shown) << "redraw only when the phase flips, at " << time;
  }
  mManager->SetFocus(nullptr);
  EXPECT_FALSE(edit->IsFocused());
}

// Characters in the ignore list answer true and post a change message but are not stored, so three
// calls give three messages and the text "a".
TEST_F(TextEditWidgetTest, IgnoredCharactersAnnounceAChangeButInsertNothing) {
  TTextEdit* edit = MakeEdit("{ name = 'e', w = 200, h = 30, ignore = 'x-', font = { 'fonts/box', 20 } }");
  EXPECT_TRUE(edit->OnChar("x"));
  EXPECT_TRUE(edit->OnChar("a"));
  EXPECT_TRUE(edit->OnChar("-"));
  EXPECT_STREQ(edit->GetText().Data(), "a");
  EXPECT_EQ(TakeMessages().size(), 3u);
}

// The dialog builds one group in creation order, including the hidden b, and every member shares
// the same group object.
TEST_F(TextEditWidgetTest, TabSkipsAHiddenEditOfTheGroup) {
  mManager->RunLuaWithWindow(mScreen,
                             "MakeDialog{ TextEdit{ name = 'a', w = 100, h = 30 },"
                             " TextEdit{ name = 'b', y = 40, w = 100, h = 30, visible = false },"
                             " TextEdit{ name = 'c', y = 80, w = 100, h = 30 } }");
  auto* a = static_cast<TTextEdit*>(TWindow::FindChild(mScreen, "a", -1));
  auto* b = static_cast<TTextEdit*>(TWindow::FindChild(mScreen, "b", -1));
  auto* c = static_cast<TTextEdit*>(TWindow::FindChild(mScreen, "c", -1));
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  ASSERT_NE(a->GetGroup(), nullptr);
  EXPECT_EQ(*a->GetGroup(), (TTextEdit::TGroup{a, b, c}));
  EXPECT_EQ(b->GetGroup(), a->GetGroup());

  mManager->SetFocus(a);
  // Tab answers false and moves the focus to the next shown member, skipping b; from c it wraps
  // back to a.
  EXPECT_FALSE(a->OnChar("\t"));
  EXPECT_EQ(mManager->GetFocus(), c);
  EXPECT_FALSE(c->OnChar("\t"));
  EXPECT_EQ(mManager->GetFocus(), a);
  EXPECT_TRUE(TakeMessages().empty());

  // A deleted member leaves the group.
  mScreen->RemoveChild(c);
  // The destroy is deferred; the group loses c only once DestroyPendingWindows runs.
  mManager->SafeDestroyWindow(c);
  mManager->DestroyPendingWindows();
  EXPECT_EQ(*a->GetGroup(), (TTextEdit::TGroup{a, b}));
  a->OnChar("\t");
  EXPECT_EQ(mManager->GetFocus(), a) << "the only shown member keeps the focus";
}

// An edit initialised before it has a parent joins no group; MakeEdit's edit starts a group of its
// own.
TEST_F(TextEditWidgetTest, AnEditOutsideEveryDialogJoinsNoGroupAndIsPassedOver) {
  auto* loose = new TTextEdit;
  Initialise(loose, "{ w = 100, h = 30 }");
  EXPECT_EQ(loose->GetGroup(), nullptr);
  mScreen->AddChild(loose, false);
  TTextEdit* edit = MakeEdit("{ w = 100, h = 30 }");
  EXPECT_EQ(*edit->GetGroup(), TTextEdit::TGroup{edit});
  // Activating the loose edit once it has a parent appends it after the existing member.
  loose->Activate();
  EXPECT_EQ(*edit->GetGroup(), (TTextEdit::TGroup{edit, loose})) << "it joins once activated in a dialog";
}

TEST_F(TextEditWidgetTest, PastingReplacesTheTextWithTheFilteredClipboard) {
  // Ctrl+V, or key 0x84 with no modifiers, replaces the whole text with the clipboard after
  // dropping tabs, newlines and ignored characters and cutting at the length limit. A clipboard
  // that filters to nothing still answers true and empties the text. An empty clipboard, or
  // non-ASCII text with utf8 off, answers false and leaves the label.
  const struct {
    const char* clipboard;
    const char* description;
    std::uint8_t key;
    int modifiers;
    bool answer;
    const char* text;
  } cases[] = {
      {"ab\tcd", "{ w = 200, h = 30, label = 'old' }", 'V', kCtrl, true, "abcd"},
      {"abcdefgh", "{ w = 200, h = 30, length = 5 }", 'V', kCtrl, true, "abcde"},
      {"a-b-c", "{ w = 200, h = 30, ignore = '-' }", 0x84, 0, true, "abc"},
      {"\t\n", "{ w = 200, h = 30, label = 'old' }", 'V', kCtrl, true, ""},
      {"", "{ w = 200, h = 30, label = 'old' }", 'V', kCtrl, false, "old"},
      {"caf\xC3\xA9", "{ w = 200, h = 30, label = 'old', utf8 = false }", 'V', kCtrl, false, "old"},
      {"caf\xC3\xA9", "{ w = 200, h = 30, label = 'old' }", 'V', kCtrl, true, "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // Set before the edit is made, since the paste reads it at OnKeyDown.
    mClipboard = c.clipboard;
    TTextEdit* edit = MakeEdit(c.description);
    EXPECT_EQ(edit->OnKeyDown(c.key, c.modifiers), c.answer) << c.clipboard;
    EXPECT_STREQ(edit->GetText().Data(), c.text) << c.clipboard;
    // After any case, accepted or refused, the cursor ends at the end of the text.
    EXPECT_EQ(edit->GetCursor(), static_cast<std::uint32_t>(edit->GetText().Length())) << c.clipboard;
  }
  EXPECT_TRUE(TakeMessages().empty()) << "a paste posts no message";
}

// With utf8 off, a multi-byte character is refused; by default it is stored unchanged.
TEST_F(TextEditWidgetTest, WithoutUtf8OnlyAsciiIsTyped) {
  TTextEdit* ascii = MakeEdit("{ w = 200, h = 30, utf8 = false }");
  EXPECT_FALSE(ascii->OnChar("\xC3\xA9"));
  EXPECT_STREQ(ascii->GetText().Data(), "");
  TTextEdit* any = MakeEdit("{ w = 200, h = 30 }");
  EXPECT_TRUE(any->OnChar("\xC3\xA9"));
  EXPECT_STREQ(any->GetText().Data(), "\xC3\xA9");
}

TEST_F(TextEditWidgetTest, LettersWithoutAGlyphAreKeptAsTyped) {
  // DejaVu Sans has no CJK glyphs: the letters stay in the text (they are
  // drawn as the missing-glyph box), and so do the capitals.
  for (const char* font : {"'fonts/default'", "'fonts/box'"}) {
    SCOPED_TRACE(font);
    // The length of 20 gives room for all eight letters, several of which take more than one byte.
    TTextEdit* edit = MakeEdit(std::string("{ w = 200, h = 30, length = 20, font = { ") + font + ", 20 } }");
    for (const char* letter : {"Z", "o", "\xC3\xAB", " ", "\xC3\x9C", " ", "\xE6\x9D\xB1", "\xE4\xBA\xAC"})
      EXPECT_TRUE(edit->OnChar(letter)) << letter;
    EXPECT_STREQ(edit->GetText().Data(), "Zo\xC3\xAB \xC3\x9C \xE6\x9D\xB1\xE4\xBA\xAC");
  }
}

TEST_F(TextEditWidgetTest, ACharacterTheTextCannotHoldIsRefusedAndTheCursorStaysInTheText) {
  // An edit that allows every insertion: what the text cannot hold is still
  // refused.
  struct TAllowingEdit : TTextEdit {
    bool AllowEdit(int action, int character) override {
      return action == kEditInsert || TTextEdit::AllowEdit(action, character);
    }
  };
  auto* edit = new TAllowingEdit;
  mScreen->AddChild(edit, true);
  Initialise(edit, "{ name = 'e', w = 200, h = 30 }");
  Type(edit, "ab");
  TakeMessages();
  // Even with every insertion allowed, these sequences are refused without a message, and the text
  // and cursor stay put.
  for (const char* unheld : {"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF"}) {
    EXPECT_FALSE(edit->OnChar(unheld));
    EXPECT_STREQ(edit->GetText().Data(), "ab");
    EXPECT_EQ(edit->GetCursor(), 2u);
  }
  EXPECT_TRUE(TakeMessages().empty());
  // The cursor is still inside the text after the refusals: one step left from 2 puts 'c' between
  // 'a' and 'b'.
  EXPECT_TRUE(edit->OnKeyDown(kLeft, 0));
  Type(edit, "c");
  EXPECT_STREQ(edit->GetText().Data(), "acb");
}

// Enter and Escape answer false and post nothing. Another control character is accepted with one
// message, and a non-editable edit refuses plain letters.
TEST_F(TextEditWidgetTest, EnterEscapeAndControlCharacters) {
  TTextEdit* edit = MakeEdit("{ name = 'e', w = 200, h = 30 }");
  EXPECT_FALSE(edit->OnChar("\r")) << "the base refuses Enter";
  EXPECT_FALSE(edit->OnChar("\x1b"));
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_TRUE(edit->OnChar("\x01"));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"7:e"});
  edit->SetEditable(false);
  EXPECT_FALSE(edit->OnChar("a"));
  EXPECT_STREQ(edit->GetText().Data(), "");
}

// The service does not exist until a script creates the first edit; the created window is both a
// TTextEdit and a TText.
TEST_F(TextEditWidgetTest, ScriptsCreateTextEditsAndTheServiceIsMadeOnFirstUse) {
  EXPECT_FALSE(TTextEditService::Exists());
  mManager->RunLuaWithWindow(mScreen, "MakeDialog{ TextEdit{ name = 'made', w = 100, h = 30, label = 'hi' } }");
  TWindow* made = TWindow::FindChild(mScreen, "made", -1);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsA(TypeIdentityOf(&TTextEdit::Create)));
  EXPECT_TRUE(made->IsA(TypeIdentityOf(&TText::Create)));
  EXPECT_STREQ(static_cast<TTextEdit*>(made)->GetText().Data(), "hi");
  EXPECT_TRUE(TTextEditService::Exists());
}

}  // namespace
