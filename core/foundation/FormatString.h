// FormatString: typed formatting into a new TString. A format text mixes
// positional directives ("%1%" .. "%9%", naming an argument) with printf
// directives ("%d", "%5.2f", "%s" ...), which take arguments 1, 2, 3 ... in
// their own order; "%%" stands for "%". Each argument is rendered by the
// FormatArgument overload of its static type, according to the kind of
// directive it serves, so no value is ever read with the wrong type whatever
// the format says:
//
//   FormatString("%s='%s'", key, value);
//   FormatString("%2% before %1%", a, b);
//
// Formatting never fails. A directive naming a missing argument renders the
// first one; surplus arguments are ignored; a "%" that starts no directive is
// copied as it stands. A printf directive that cannot be given its value
// safely ("%n", a "*" width or precision, unknown characters inside it) is
// copied as text instead of reaching printf. Length modifiers other than "h"
// and "hh" are dropped, so "%lld" or "%Lf" format the value they are given.
// "%p" and the pointer renderings show the full 64-bit address.
//
// Any thread; text arguments follow TString's rule of one thread per handle.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"

namespace VK50 {

// The state of one formatting run.
struct TStringFormatter {
  enum Kind : int32_t {
    kText = 0,          // positional directives and "s"
    kCharacter = 1,     // "c"
    kInteger = 2,       // "d" "i" "o" "u" "x" "X" "p" "n"
    kFloating = 3,      // "e" "E" "f" "g" "G"
    kLongFloating = 4,  // the same with "L" before the letter
  };

  int32_t position = 0;         // where the search for the next directive starts
  int32_t end = -1;             // index of the directive's last character
  int32_t argumentNumber = -1;  // the argument the directive asks for
  int32_t nextArgument = 1;     // the number of the next printf directive
  TString directive;            // the printf directive, or "%s" for a positional one
  TString output;               // the text built so far
  int32_t kind = kText;

  // Finds the next directive from start; false when there is none.
  bool ParseDirective(const TString& format, int start);
  // Moves to the next directive, copying the literal text before it to
  // output; false at the end, after the last literal text has been copied.
  bool NextArgument(const TString& format);

  // The current directive applied to one value, for the renderers. Each
  // checks the directive first and hands printf exactly the type it asks for.
  TString PrintSigned(int32_t value) const;
  TString PrintUnsigned(uint32_t value) const;
  TString PrintSigned64(int64_t value) const;
  TString PrintUnsigned64(uint64_t value) const;
  TString PrintFloating(double value) const;
  TString PrintText(const char* text) const;
};

// "%%" turned into "%".
TString UnescapePercents(const TString& text);

// Renderers, one per argument type.
TString FormatArgument(TStringFormatter& formatter, uint32_t value);
TString FormatArgument(TStringFormatter& formatter, int32_t value);
TString FormatArgument(TStringFormatter& formatter, float value);
TString FormatArgument(TStringFormatter& formatter, double value);
TString FormatArgument(TStringFormatter& formatter, bool value);
TString FormatArgument(TStringFormatter& formatter, const TString& value);
TString FormatArgument(TStringFormatter& formatter, const char* value);
TString FormatArgument(TStringFormatter& formatter, const void* value);
// 64-bit integers (sizes, file offsets, counters) in the 64-bit build.
TString FormatArgument(TStringFormatter& formatter, long long value);
TString FormatArgument(TStringFormatter& formatter, unsigned long long value);
inline TString FormatArgument(TStringFormatter& formatter, long value) {
  return FormatArgument(formatter, static_cast<long long>(value));
}
inline TString FormatArgument(TStringFormatter& formatter, unsigned long value) {
  return FormatArgument(formatter, static_cast<unsigned long long>(value));
}

template <typename... Args>
TString FormatString(const TString& format, const Args&... args) {
  static_assert(sizeof...(Args) > 0, "FormatString needs at least one argument");
  TStringFormatter formatter;
  while (formatter.NextArgument(format)) {
    int wanted = formatter.argumentNumber;
    if (wanted < 1 || wanted > static_cast<int>(sizeof...(Args))) wanted = 1;
    TString piece;
    int number = 0;
    ((++number == wanted ? (void)(piece = FormatArgument(formatter, args)) : (void)0), ...);
    formatter.output.Append(piece);
  }
  return formatter.output;
}

template <typename... Args>
void AssignFormatString(TString& target, TString format, const Args&... args) {
  target = FormatString(format, args...);
}

}  // namespace VK50
