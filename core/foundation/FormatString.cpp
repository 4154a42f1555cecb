/*
 * Renders each FormatString argument through the directive TStringFormatter has just parsed, so
 * the format text never decides which type printf reads. NextArgument walks the format, copies
 * literal text into output with "%%" unescaped, and parses the next directive into the formatter's
 * fields. The FormatArgument overload of the argument's type then picks a rendering by kind. The
 * Print methods rebuild the printf directive from CheckDirective's pieces with the length modifier
 * matching the C++ type they pass, and return the directive as literal text when it is refused.
 */
#include "core/foundation/FormatString.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/foundation/TruncateToInt32.h"

namespace VK50 {

namespace {

// Field widths and precisions above this are refused: a format text read
// from data could otherwise make one directive allocate gigabytes.
constexpr long kMaxField = 65535;

// A printf directive taken apart and checked before any value meets it.
// head is "%", the flags, the width and the precision; shortModifier keeps
// "h" or "hh", which take an int like the bare conversion does. Every other
// length modifier is dropped: the renderers pass the value's own type.
struct TCheckedDirective {
  bool valid = false;
  std::string head;
  std::string shortModifier;
  bool hasPrecision = false;
  char conversion = 0;
};

// Appends a width or precision to head. It refuses "*", which would make printf read an extra
// argument, and any value above kMaxField, checked digit by digit so "70000" fails at its fifth
// digit. A field with no digits passes.
bool ReadField(const char*& p, std::string& head) {
  if (*p == '*') return false;
  long value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p - '0');
    if (value > kMaxField) return false;
    head.push_back(*p++);
  }
  return true;
}

// Splits "%-08.3lld" into head "%-08.3", no short modifier and conversion 'd', consuming and
// dropping "ll". The conversion is the last character because ParseDirective ends each directive
// at its letter. Anything between precision and letter must be a run of known modifiers, else
// valid stays false.
TCheckedDirective CheckDirective(const TString& directive) {
  TCheckedDirective result;
  const char* p = directive.Data();
  const size_t length = std::strlen(p);
  if (length < 2 || *p != '%') return result;
  const char* last = p + length - 1;
  result.conversion = *last;
  result.head.push_back(*p++);
  while (std::strchr("-+ #0", *p) && *p) result.head.push_back(*p++);
  if (!ReadField(p, result.head)) return result;
  if (*p == '.') {
    result.head.push_back(*p++);
    result.hasPrecision = true;
    if (!ReadField(p, result.head)) return result;
  }
  // Longer modifiers come before their prefixes so "hh" stays whole and "I64" is not split into
  // "I" and an unknown "64".
  static const char* const kModifiers[] = {"hh", "h", "ll", "l", "L", "q", "j", "z", "t", "I64", "I32", "I", "w"};
  while (p < last) {
    bool known = false;
    for (const char* modifier : kModifiers) {
      const size_t n = std::strlen(modifier);
      if (std::strncmp(p, modifier, n) == 0) {
        if (modifier[0] == 'h') result.shortModifier = modifier;
        p += n;
        known = true;
        break;
      }
    }
    if (!known) return result;
  }
  result.valid = p == last;
  return result;
}

bool IsSignedConversion(char c) { return c == 'd' || c == 'i'; }

bool IsIntegerConversion(char c) { return std::strchr("diouxX", c) && c; }

bool IsFloatingConversion(char c) { return std::strchr("eEfgG", c) && c; }

// Renders an integer given as its 64-bit pattern. 32-bit values go to printf
// as int or unsigned int, 64-bit ones with "ll"; "%p" prints the full
// address as 16 upper-case hexadecimal digits.
TString PrintIntegerBits(const TString& directive, uint64_t bits, bool wide) {
  const TCheckedDirective checked = CheckDirective(directive);
  const char c = checked.conversion;
  // 'n' is not an integer conversion here, so "%n" comes back as its own text and never reaches
  // printf.
  if (!checked.valid || !(IsIntegerConversion(c) || c == 'p')) return directive;
  if (c == 'p') {
    // Without a precision, ".16" pads to 16 digits: an int32 -1 arrives zero-extended as
    // 0xFFFFFFFF and "%p" becomes "%.16llX", printing "00000000FFFFFFFF".
    const std::string format = checked.head + (checked.hasPrecision ? "" : ".16") + "llX";
    return TString::Printf(format.c_str(), static_cast<unsigned long long>(bits));
  }
  if (wide) {
    const std::string format = checked.head + "ll" + c;
    if (IsSignedConversion(c)) return TString::Printf(format.c_str(), static_cast<long long>(bits));
    return TString::Printf(format.c_str(), static_cast<unsigned long long>(bits));
  }
  const std::string format = checked.head + checked.shortModifier + c;
  // Only the low 32 bits are kept; casting them to int restores the sign, so -5, passed as
  // 0xFFFFFFFB, prints "-5" under "%d" and "4294967291" under "%u".
  if (IsSignedConversion(c)) return TString::Printf(format.c_str(), static_cast<int>(static_cast<uint32_t>(bits)));
  return TString::Printf(format.c_str(), static_cast<unsigned>(bits));
}

// Negative and over-32-bit values render as empty text instead of wrapping.
TString CodePointOf(long long value) {
  if (value < 0 || value > 0xFFFFFFFFll) return TString();
  return TString::FromCodePoint(static_cast<uint32_t>(value));
}

}  // namespace

// Leaves position at the directive's '%' and end at its last character. A digit directly followed
// by '%' makes a positional directive; otherwise the directive runs to the first conversion letter
// after the '%', and CheckDirective later judges what lies between.
bool TStringFormatter::ParseDirective(const TString& format, int start) {
  int at = start;
  for (;;) {
    at = format.FindChar('%', 0, at);
    if (at < 0) return false;
    // Pairs are skipped whole, so in "50%% of %d" the search resumes after the pair and stops at
    // index 8.
    if (format.GetChar(at + 1) != '%') break;
    at += 2;  // "%%" is literal text
  }
  const uint32_t next = format.GetChar(at + 1);
  if (IsAsciiDigit(next) && format.GetChar(at + 2) == '%') {
    argumentNumber = static_cast<int32_t>(next - '0');
    end = at + 2;
    directive = "%s";
    kind = kText;
  } else {
    const int letterAt = format.FindFirstOf("cdieEfgGosuxXpn", at);
    // No conversion letter follows: NextArgument then copies the rest as literal text.
    if (letterAt < 0) return false;
    argumentNumber = -1;
    end = letterAt;
    directive = format.Substring(at, letterAt - at + 1);
    switch (format.GetChar(letterAt)) {
      case 's': kind = kText; break;
      case 'c': kind = kCharacter; break;
      case 'e': case 'E': case 'f': case 'g': case 'G':
        // Only an "L" right before the letter gives kLongFloating; the renderers treat it as
        // kFloating, since CheckDirective drops the modifier.
        kind = format.GetChar(letterAt - 1) == 'L' ? kLongFloating : kFloating;
        break;
      default: kind = kInteger; break;
    }
  }
  position = at;
  return true;
}

// Called until false; the final call copies the tail. Position then equals the length, so further
// calls copy nothing and return false.
bool TStringFormatter::NextArgument(const TString& format) {
  const int from = position;
  if (ParseDirective(format, from)) {
    if (position > from) output.Append(UnescapePercents(format.Substring(from, position - from)));
    // Only printf directives draw from the running count, so in "%2% %d" the "%d" takes argument
    // 1. A directive later refused still uses up its number.
    if (argumentNumber < 0) argumentNumber = nextArgument++;
    position = end + 1;
    return true;
  }
  const int length = format.Length();
  if (from < length) output.Append(UnescapePercents(format.Substring(from, -1)));
  position = length;
  return false;
}

TString TStringFormatter::PrintSigned(int32_t value) const {
  // Through uint32_t, so the 64-bit pattern holds the value zero-extended, as the narrow and "%p"
  // paths expect.
  return PrintIntegerBits(directive, static_cast<uint32_t>(value), false);
}

TString TStringFormatter::PrintUnsigned(uint32_t value) const { return PrintIntegerBits(directive, value, false); }

TString TStringFormatter::PrintSigned64(int64_t value) const {
  return PrintIntegerBits(directive, static_cast<uint64_t>(value), true);
}

TString TStringFormatter::PrintUnsigned64(uint64_t value) const { return PrintIntegerBits(directive, value, true); }

TString TStringFormatter::PrintFloating(double value) const {
  const TCheckedDirective checked = CheckDirective(directive);
  if (!checked.valid || !IsFloatingConversion(checked.conversion)) return directive;
  const std::string format = checked.head + checked.conversion;
  return TString::Printf(format.c_str(), value);
}

TString TStringFormatter::PrintText(const char* text) const {
  const TCheckedDirective checked = CheckDirective(directive);
  if (!checked.valid || checked.conversion != 's') return directive;
  const std::string format = checked.head + 's';
  // A null pointer prints as "(null)", still under the directive's width and precision.
  return TString::Printf(format.c_str(), text ? text : "(null)");
}

TString UnescapePercents(const TString& text) {
  TString result(text);
  result.Replace("%%", "%", TString::kReplaceAll, TString::kSearchFromEnd);
  return result;
}

// Each overload switches on the directive's kind: character, integer, floating (both kinds as a
// double) or, for text and positional directives, a rendering passed through "%s" so its width
// applies.
TString FormatArgument(TStringFormatter& f, uint32_t value) {
  switch (f.kind) {
    case TStringFormatter::kCharacter: return TString::FromCodePoint(value);
    case TStringFormatter::kInteger: return f.PrintUnsigned(value);
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(value);
    default: return f.PrintText(TString::Printf("%u", value).Data());
  }
}

TString FormatArgument(TStringFormatter& f, int32_t value) {
  switch (f.kind) {
    case TStringFormatter::kCharacter: return CodePointOf(value);
    case TStringFormatter::kInteger: return f.PrintSigned(value);
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(value);
    default: return f.PrintText(IntToString(value).Data());
  }
}

TString FormatArgument(TStringFormatter& f, float value) {
  switch (f.kind) {
    // Character and integer forms take the value converted by TruncateToInt32.
    case TStringFormatter::kCharacter: return CodePointOf(TruncateToInt32(value));
    case TStringFormatter::kInteger: return f.PrintSigned(TruncateToInt32(value));
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(value);
    default: return f.PrintText(TString::Printf("%f", static_cast<double>(value)).Data());
  }
}

TString FormatArgument(TStringFormatter& f, double value) {
  switch (f.kind) {
    case TStringFormatter::kCharacter: return CodePointOf(TruncateToInt32(value));
    case TStringFormatter::kInteger: return f.PrintSigned(TruncateToInt32(value));
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(value);
    default: return f.PrintText(FloatToString(value).Data());
  }
}

TString FormatArgument(TStringFormatter& f, bool value) {
  switch (f.kind) {
    case TStringFormatter::kCharacter: return TString(value ? "T" : "F");
    case TStringFormatter::kInteger: return f.PrintSigned(value ? 1 : 0);
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(value ? 1.0 : 0.0);
    default: return f.PrintText(BoolToString(value).Data());
  }
}

TString FormatArgument(TStringFormatter& f, const TString& value) {
  switch (f.kind) {
    case TStringFormatter::kCharacter: return TString::FromCodePoint(value.GetChar(0));
    // Text under a number directive is parsed: ToInt for integers, ToFloat for floating ones.
    case TStringFormatter::kInteger: return f.PrintSigned(value.ToInt(0));
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(value.ToFloat());
    default: return f.PrintText(value.Data());
  }
}

TString FormatArgument(TStringFormatter& f, const char* value) {
  // Null counts as empty text for the conversions, but PrintText gets the original pointer, so
  // "%s" shows "(null)".
  const char* text = value ? value : "";
  switch (f.kind) {
    case TStringFormatter::kCharacter: return TString::FromCodePoint(DecodeUtf8(text));
    case TStringFormatter::kInteger: return f.PrintSigned(std::atoi(text));
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(ParseFloat(text));
    default: return f.PrintText(value);
  }
}

TString FormatArgument(TStringFormatter& f, const void* value) {
  const auto address = reinterpret_cast<uintptr_t>(value);
  switch (f.kind) {
    case TStringFormatter::kCharacter: return TString("#");
    // Integer directives print the address as a 64-bit value, so "%x" shows all its digits.
    case TStringFormatter::kInteger: return f.PrintUnsigned64(address);
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(static_cast<double>(address));
    default:
      return f.PrintText(value ? TString::Printf("[%llx]", static_cast<unsigned long long>(address)).Data()
                               : "[null]");
  }
}

TString FormatArgument(TStringFormatter& f, long long value) {
  switch (f.kind) {
    case TStringFormatter::kCharacter: return CodePointOf(value);
    case TStringFormatter::kInteger: return f.PrintSigned64(value);
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(static_cast<double>(value));
    default: return f.PrintText(TString::Printf("%lld", value).Data());
  }
}

TString FormatArgument(TStringFormatter& f, unsigned long long value) {
  switch (f.kind) {
    case TStringFormatter::kCharacter:
      return value > 0xFFFFFFFFull ? TString() : TString::FromCodePoint(static_cast<uint32_t>(value));
    case TStringFormatter::kInteger: return f.PrintUnsigned64(value);
    case TStringFormatter::kFloating:
    case TStringFormatter::kLongFloating: return f.PrintFloating(static_cast<double>(value));
    default: return f.PrintText(TString::Printf("%llu", value).Data());
  }
}

}  // namespace VK50
