#include <gtest/gtest.h>

#include "platform/posix/Text.h"

namespace {

TEST(Text, RoundTripsValidText) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"plain/path.txt", u"plain/path.txt"},
      {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {"\xE2\x82\xAC", u"\u20ac"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // outside the basic plane: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform_posix::ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(platform_posix::ToUtf8(c.utf16), c.utf8);
  }
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } toWide[] = {
      {"\xC3(", u"\uFFFD("},             // missing continuation byte
      {"\xE2\x82", u"\uFFFD"},           // cut off at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong "/": C0 never starts a sequence
      {"\xED\xA0\x80", u"\uFFFD"},       // a surrogate written as UTF-8
      {"\xFF" "a", u"\uFFFD" u"a"},      // never a lead byte
      {"\xF4\x90\x80\x80", u"\uFFFD"},   // past U+10FFFF
  };
  for (const auto& c : toWide) EXPECT_EQ(platform_posix::ToUtf16(c.utf8), c.utf16);
  EXPECT_EQ(platform_posix::ToUtf8(std::u16string(u"\xD800x")), "\xEF\xBF\xBDx");
  EXPECT_EQ(platform_posix::ToUtf8(std::u16string(u"x\xDC00")), "x\xEF\xBF\xBD");
  EXPECT_EQ(platform_posix::ToUtf8(static_cast<const WCHAR*>(nullptr)), "");
}

}  // namespace
