// The clipboard driven the way the platform object sets and gets text: the
// UTF-16 and UTF-8 forms in movable blocks, round trips through the system
// clipboard, and misuse that must fail cleanly.
#include <cstring>

#include "tests/platform/win32/core/TestWindow.h"

namespace {

// Copies the bytes into a new movable block and returns it unlocked, the form SetClipboardData
// takes. Once set on the clipboard, the block belongs to the clipboard, not the caller.
HGLOBAL BlockWith(const void* data, std::size_t bytes) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
  void* p = GlobalLock(mem);
  std::memcpy(p, data, bytes);
  GlobalUnlock(mem);
  return mem;
}

// Sets both formats under one open and close, with EmptyClipboard first so that older formats go.
// Each size counts the terminator: "plain" takes (5 + 1) * 2 = 12 bytes as UTF-16 and 6 as UTF-8.
// It returns false only when the clipboard cannot be opened.
bool SetText(HWND hwnd, const std::u16string& wide, const std::string& utf8) {
  if (!OpenClipboard(hwnd)) return false;
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, BlockWith(wide.c_str(), (wide.size() + 1) * sizeof(char16_t)));
  SetClipboardData(CF_TEXT, BlockWith(utf8.c_str(), utf8.size() + 1));
  CloseClipboard();
  return true;
}

// Asks for the format before opening, so an empty clipboard gives "" without being opened. The
// text is copied out while the block is locked, since the handle stays the clipboard's.
std::u16string GetUnicodeText(HWND hwnd) {
  std::u16string text;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(hwnd)) return text;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (auto* p = static_cast<const char16_t*>(GlobalLock(data))) {
    text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// Reads CF_TEXT without first asking whether it is offered. The text is the bytes before the first
// zero in the locked block.
std::string GetAnsiText(HWND hwnd) {
  std::string text;
  if (!OpenClipboard(hwnd)) return text;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (auto* p = static_cast<const char*>(GlobalLock(data))) {
    text = p;
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

TEST_F(Win32Test, TextRoundTripsThroughTheSystemClipboard) {
  struct Case {
    std::u16string wide;
    std::string utf8;
  };
  // The cases are ASCII, two- and three-byte UTF-8, a character that takes a surrogate pair in
  // UTF-16 and four bytes in UTF-8, and CR LF, which must survive unchanged.
  const Case cases[] = {
      {u"plain", "plain"},
      {u"h\u00e9llo \u20ac", "h\xc3\xa9llo \xe2\x82\xac"},
      {u"\U0001F600 surrogates", "\xf0\x9f\x98\x80 surrogates"},
      {u"line\r\nbreak", "line\r\nbreak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    ASSERT_TRUE(SetText(mHwnd, c.wide, c.utf8));
    EXPECT_EQ(headless::ClipboardText(), c.utf8);
    EXPECT_EQ(GetUnicodeText(mHwnd), c.wide);
    EXPECT_EQ(GetAnsiText(mHwnd), c.utf8);
  }
}

TEST_F(Win32Test, ReadsWhatAnotherProgramPutThere) {
  // Each test starts with an empty clipboard: nothing is offered, and even an open clipboard gives
  // null for CF_TEXT.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(GetUnicodeText(mHwnd), u"");
  ASSERT_TRUE(OpenClipboard(mHwnd));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  CloseClipboard();

  // Text set from outside this window is offered in both formats, with the wide form converted
  // from the UTF-8.
  headless::SetClipboardText("from elsewhere \xe2\x9c\x93");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetUnicodeText(mHwnd), u"from elsewhere \u2713");
  // Reading leaves the system clipboard as it was.
  EXPECT_EQ(headless::ClipboardText(), "from elsewhere \xe2\x9c\x93");
}

TEST_F(Win32Test, MalformedUtf8FromAnotherProgramBecomesReplacementCharacters) {
  // An overlong pair gives one replacement per byte, while a cut or broken sequence gives one for
  // its whole prefix. The byte that broke the sequence is read again on its own, as the '(' shows.
  const std::pair<std::string, std::u16string> cases[] = {
      {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong '/'
      {"ab\xE2\x82", u"ab\uFFFD"},         // cut short at the end
      {"a\xED\xA0\x80" "b", u"a\uFFFDb"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},    // beyond U+10FFFF
      {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"}, // a lead byte whose sequence breaks off
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(bytes);
    headless::SetClipboardText(bytes);
    EXPECT_EQ(GetUnicodeText(mHwnd), expected);
  }
}

TEST_F(Win32Test, OnlyTheTextFormatOrAnUnterminatedBlockStillGivesTheRightText) {
  const std::string bytes = "abc";
  ASSERT_TRUE(OpenClipboard(mHwnd));
  EmptyClipboard();
  // Three bytes with no zero still read as "abc", so the reader is bounded by the block size, not
  // by a terminator.
  SetClipboardData(CF_TEXT, BlockWith(bytes.data(), bytes.size()));  // no terminator
  CloseClipboard();
  EXPECT_EQ(headless::ClipboardText(), "abc");

  // Six bytes with no terminator. The lone unit is replaced rather than dropped, and the 'y' after
  // it is kept.
  const char16_t units[] = {u'x', 0xD800, u'y'};  // a lone surrogate, no terminator
  ASSERT_TRUE(OpenClipboard(mHwnd));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, BlockWith(units, sizeof units));
  CloseClipboard();
  EXPECT_EQ(headless::ClipboardText(), "x\xef\xbf\xbdy");

  // Empty blocks in either format are empty text.
  for (UINT format : {CF_TEXT, CF_UNICODETEXT}) {
    SCOPED_TRACE(format);
    // Setting "old" first means the check below can only fail because the empty block replaced it.
    headless::SetClipboardText("old");
    ASSERT_TRUE(OpenClipboard(mHwnd));
    EmptyClipboard();
    // A zero-byte block is accepted as data, yet it reads as no text at all.
    ASSERT_NE(SetClipboardData(format, GlobalAlloc(GMEM_MOVEABLE, 0)), nullptr);
    CloseClipboard();
    EXPECT_FALSE(headless::ClipboardHasText());
  }
}

TEST_F(Win32Test, ClipboardMisuseFailsCleanly) {
  HGLOBAL mem = BlockWith("x", 2);
  // Before OpenClipboard, setting, emptying and closing all fail, and the block stays the
  // caller's.
  EXPECT_EQ(SetClipboardData(CF_TEXT, mem), nullptr);  // not open
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(mHwnd));
  // The clipboard cannot be opened a second time while it is already open.
  EXPECT_FALSE(OpenClipboard(mHwnd));
  EmptyClipboard();
  // A handle that GlobalAlloc never returned is refused, and the open clipboard is left usable.
  EXPECT_EQ(SetClipboardData(CF_TEXT, reinterpret_cast<HANDLE>(0x1234)), nullptr);
  ASSERT_EQ(SetClipboardData(CF_TEXT, mem), mem);
  // After the clipboard takes the block, GlobalFree fails and returns the handle, so the text can
  // still be read after closing.
  EXPECT_EQ(GlobalFree(mem), mem);  // the clipboard owns it now
  CloseClipboard();
  EXPECT_EQ(headless::ClipboardText(), "x");

  // An impossible size makes the allocation fail with null.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(-1)), nullptr);
  HGLOBAL own = GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_EQ(GlobalSize(own), 8u);
  // A successful free returns null. After it the handle is unknown, so locking it fails and a
  // second free returns the handle as failure.
  EXPECT_EQ(GlobalFree(own), nullptr);
  EXPECT_EQ(GlobalLock(own), nullptr);  // freed: unknown, not dangling
  EXPECT_EQ(GlobalFree(own), own);
}

}  // namespace
