/*
 * Exercises FormatString, which fills a format text from typed arguments: printf directives take
 * the arguments in turn, %N% directives pick one by number, and each argument is rendered by the
 * directive's kind and by its own type. TStringFormatter walks the format with NextArgument,
 * keeping the output so far, the current directive and its kind, and the next argument number,
 * while ParseDirective classifies a single directive. Directives that printf cannot be given are
 * copied as text, and AssignFormatString writes the result into a target string.
 */
#include "core/foundation/FormatString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace VK50;

namespace {

// Copies a TString's text so EXPECT_EQ can compare it with literals.
std::string Str(const TString& s) { return s.Data(); }

// An empty type used only as a pointer argument, which %c renders as "#".
struct TObject {};

}  // namespace

// Printf directives count through the arguments, while %N% jumps to argument N without moving that
// count: "%2%%s%1%%s" gives b, a, a, b.
TEST(FormatString, PositionalAndPrintfDirectives) {
  const TString a("a"), b("b");
  EXPECT_EQ(Str(FormatString("%s and %s", a, b)), "a and b");
  EXPECT_EQ(Str(FormatString("%2% before %1%", a, b)), "b before a");
  // Positional directives take no printf number.
  EXPECT_EQ(Str(FormatString("%s %1% %s", a, b)), "a a b");
  EXPECT_EQ(Str(FormatString("%2%%s%1%%s", a, b)), "baab");
  // Missing arguments render the first one; surplus ones are ignored.
  EXPECT_EQ(Str(FormatString("%3%", a, b)), "a");
  EXPECT_EQ(Str(FormatString("%0%", a, b)), "a");
  EXPECT_EQ(Str(FormatString("%s %s %s", a, b)), "a b a");
  EXPECT_EQ(Str(FormatString("%d-%d-%d", 7)), "7-7-7");
  EXPECT_EQ(Str(FormatString("only text", 1)), "only text");
  EXPECT_EQ(Str(FormatString("%s[line: %d] %s", "main.lua", 12, TString("oops"))), "main.lua[line: 12] oops");
  EXPECT_EQ(Str(FormatString("gDialogWidth = %d; gDialogHeight= %d ;", 640u, 480u)),
            "gDialogWidth = 640; gDialogHeight= 480 ;");
  EXPECT_EQ(Str(FormatString("%s~%d", TString("btn"), 2u)), "btn~2");
  EXPECT_EQ(Str(FormatString("\xC3\xA9%s\xE2\x82\xAC%d\xF0\x9F\x98\x80", "\xC3\xB1", 5)),
            "\xC3\xA9\xC3\xB1\xE2\x82\xAC" "5\xF0\x9F\x98\x80");
}

// A lone % that starts no directive is kept, at the end or before text; an empty format gives
// empty text, but a null TString gives a null block, and UnescapePercents turns each %% into %
// while leaving a lone one.
TEST(FormatString, PercentSigns) {
  EXPECT_EQ(Str(FormatString("100%% of %d", 5)), "100% of 5");
  EXPECT_EQ(Str(FormatString("50%", 5)), "50%");
  EXPECT_EQ(Str(FormatString("a %d b %", 5)), "a 5 b %");
  EXPECT_EQ(Str(FormatString("%%d", 5)), "%d");
  EXPECT_EQ(Str(FormatString("%%%d%%", 5)), "%5%");
  EXPECT_EQ(Str(FormatString("%%1%%", 5)), "%1%");
  EXPECT_EQ(Str(FormatString("", 5)), "");
  EXPECT_EQ(FormatString(TString(), 5).Block(), nullptr);
  EXPECT_EQ(Str(UnescapePercents("a%%b%%%c")), "a%b%%c");
}

// The argument's type decides how the directive is met: floats cut toward zero under %d, strings
// give their leading number or first UTF-8 character, booleans give [true], T/F or 1/0, and a null
// object pointer gives [null] or 0; %hd of 70000 gives 70000 - 65536 = 4464.
TEST(FormatString, RenderingsByArgumentType) {
  const TObject object;
  const TObject* null = nullptr;
  const struct {
    TString got;
    const char* expected;
  } cases[] = {
      {FormatString("%d", 2.9f), "2"},
      {FormatString("%d", -2.9), "-2"},
      {FormatString("%c", 0x263A), "\xE2\x98\xBA"},
      {FormatString("%c", 0x263Au), "\xE2\x98\xBA"},
      {FormatString("%5c", 'x'), "x"},  // flags and width are not used for characters
      {FormatString("%c", 66.7), "B"},
      {FormatString("%5.1f", TString("3.14159")), "  3.1"},
      {FormatString("%d", TString("42abc")), "42"},
      {FormatString("%c", TString("\xC3\xB1x")), "\xC3\xB1"},
      {FormatString("%s", true), "[true]"},
      {FormatString("%c", true), "T"},
      {FormatString("%c", false), "F"},
      {FormatString("%d", true), "1"},
      {FormatString("%.1f", false), "0.0"},
      {FormatString("%ws", TString("wide")), "wide"},
      {FormatString("%-6s|", "ab"), "ab    |"},
      {FormatString("%8x", 0xBEEFu), "    beef"},
      {FormatString("[%d]", 4294967295u), "[-1]"},
      {FormatString("%u", -1), "4294967295"},
      {FormatString("%x", -1), "ffffffff"},
      {FormatString("%s", 4294967295u), "4294967295"},
      {FormatString("%s", -7), "-7"},
      {FormatString("%s", 1.5f), "1.500000"},
      {FormatString("%s", 0.25), "0.250000"},
      {FormatString("%.0f", 2.5f), "2"},
      {FormatString("%f", 3), "3.000000"},
      {FormatString("%d", "17 apples"), "17"},
      {FormatString("%.2f", "2.5"), "2.50"},
      {FormatString("%c", "\xE2\x82\xAC!"), "\xE2\x82\xAC"},
      {FormatString("%s", static_cast<const char*>(nullptr)), "(null)"},
      {FormatString("%c", &object), "#"},
      {FormatString("%s", null), "[null]"},
      {FormatString("%d", null), "0"},
      {FormatString("%s", 5000000000ll), "5000000000"},
      {FormatString("%d", -5000000000ll), "-5000000000"},
      {FormatString("%x", size_t{0x123456789}), "123456789"},
      {FormatString("%hd", 70000), "4464"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(c.got), c.expected);
  // A code point that cannot be a character, 0xFFFE or -1, makes the whole result a null block.
  EXPECT_EQ(FormatString("%c", 0xFFFE).Block(), nullptr);
  EXPECT_EQ(FormatString("%c", -1).Block(), nullptr);
}

// All 64 bits are kept: %s gives lower case in brackets, %p upper case padded to 16 digits, %x
// lower case unpadded; an integer under %p is padded too, 255 becoming 00000000000000FF.
TEST(FormatString, PointersShowTheirFullAddress) {
  const void* high = reinterpret_cast<const void*>(uintptr_t{0x7FFF12345678ABCD});
  EXPECT_EQ(Str(FormatString("%s", high)), "[7fff12345678abcd]");
  EXPECT_EQ(Str(FormatString("%p", high)), "7FFF12345678ABCD");
  EXPECT_EQ(Str(FormatString("%x", high)), "7fff12345678abcd");
  EXPECT_EQ(Str(FormatString("%p", 255)), "00000000000000FF");
  EXPECT_EQ(Str(FormatString("%p|%s", high, TString("console"))), "7FFF12345678ABCD|console");
}

TEST(FormatString, DirectivesPrintfCannotBeGivenSafelyAreCopied) {
  // Each of these would make printf read or write an argument it was not given.
  const struct {
    TString got;
    const char* expected;
  } cases[] = {
      {FormatString("n=%n", 5), "n=%n"},
      {FormatString("%*d|", 5), "%*d|"},
      {FormatString("%.*f|", 1.5), "%.*f|"},
      {FormatString("%1$d", 5), "%1$d"},
      {FormatString("50% and", 5), "50% an" "d"},  // "% an" would be a hexadecimal float
      {FormatString("%99999999d", 5), "%99999999d"},
      {FormatString("%lld", 5), "5"},
      {FormatString("%I64d", 5), "5"},
      {FormatString("%ld|%lu|%zu", -5, 6u, 7), "-5|6|7"},
      {FormatString("%Lf", 1.5), "1.500000"},
      {FormatString("%lf", 2.5f), "2.500000"},
      {FormatString("%ls", TString("x")), "x"},
      {FormatString("%hs", "y"), "y"},
      {FormatString("%lc", 'z'), "z"},
  };
  // The first six rows come back unchanged, including the oversized width, while the others show
  // that size prefixes are accepted and the value is still rendered from the argument's own type.
  for (const auto& c : cases) EXPECT_EQ(Str(c.got), c.expected);
}

// NaN gives 0 under %d, and 1e20 under %c gives a null block.
TEST(FormatString, FloatsOutOfIntegerRangeDoNotOverflow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Held at the ends of the 32-bit range, as every script number is.
  EXPECT_EQ(Str(FormatString("%d", 1e20)), "2147483647");
  EXPECT_EQ(Str(FormatString("%d", -1e20)), "-2147483648");
  EXPECT_EQ(Str(FormatString("%d", nan)), "0");
  EXPECT_EQ(FormatString("%c", 1e20).Block(), nullptr);
}

// For "%5.2Lf" end is 10 and position 11: the directive spans format indices 5 to 10. "%7%"
// becomes "%s" with argument 7 and leaves the sequential count at 2, and the last call copies the
// trailing lone % into output.
TEST(FormatString, ParserState) {
  const TString format("ab%%c%5.2Lf and %7% %");
  TStringFormatter f;
  ASSERT_TRUE(f.NextArgument(format));
  EXPECT_EQ(Str(f.output), "ab%c");
  EXPECT_EQ(Str(f.directive), "%5.2Lf");
  EXPECT_EQ(f.kind, TStringFormatter::kLongFloating);
  EXPECT_EQ(f.argumentNumber, 1);
  EXPECT_EQ(f.nextArgument, 2);
  EXPECT_EQ(f.end, 10);
  EXPECT_EQ(f.position, 11);

  ASSERT_TRUE(f.NextArgument(format));
  EXPECT_EQ(Str(f.output), "ab%c and ");
  EXPECT_EQ(Str(f.directive), "%s");
  EXPECT_EQ(f.kind, TStringFormatter::kText);
  EXPECT_EQ(f.argumentNumber, 7);
  EXPECT_EQ(f.nextArgument, 2);

  EXPECT_FALSE(f.NextArgument(format));
  EXPECT_EQ(Str(f.output), "ab%c and  %");

  const struct {
    const char* directive;
    int kind;
  } kinds[] = {{"%s", 0}, {"%c", 1}, {"%i", 2}, {"%o", 2}, {"%X", 2}, {"%p", 2}, {"%n", 2},
               {"%e", 3}, {"%G", 3}, {"%Lg", 4}, {"%Ld", 2}};
  for (const auto& k : kinds) {
    TStringFormatter parser;
    ASSERT_TRUE(parser.ParseDirective(k.directive, 0)) << k.directive;
    EXPECT_EQ(parser.kind, k.kind) << k.directive;
    EXPECT_EQ(Str(parser.directive), k.directive);
  }
  TStringFormatter none;
  // ParseDirective fails on a trailing lone % and on %%.
  EXPECT_FALSE(none.ParseDirective("no directive %", 0));
  EXPECT_FALSE(none.ParseDirective("100%%", 0));
}

// The target's text is replaced while a copy made earlier still reads "old".
TEST(FormatString, AssignFormatString) {
  TString target("old");
  const TString keep(target);
  AssignFormatString(target, "%s=%.1f", TString("speed"), 2.5f);
  EXPECT_EQ(Str(target), "speed=2.5");
  EXPECT_EQ(Str(keep), "old");
  AssignFormatString(target, "%d,%d", 1, 2);
  EXPECT_EQ(Str(target), "1,2");
}

// Two 3000-character arguments plus the three literal characters give 6003.
TEST(FormatString, LongResults) {
  const std::string big(3000, 'w');
  const TString got = FormatString("[%s|%s]", big.c_str(), TString(big.c_str()));
  EXPECT_EQ(Str(got), "[" + big + "|" + big + "]");
  EXPECT_EQ(got.Length(), 6003);
}
