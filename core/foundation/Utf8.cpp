/*
 * Measures, walks, encodes, decodes and checks UTF-8, and converts between UTF-8 and UTF-16. The
 * walkers (Utf8CharCount, Utf8ByteOffset) step by Utf8CharWidth, which rests on Utf8SequenceLength
 * and stops at a NUL inside a sequence. EncodeUtf8 and DecodeUtf8 handle one code point;
 * IsWellFormedUtf8 is the strict check over a byte count. The two converters take begin and end
 * pointers, so a NUL inside the range is converted like any other character rather than ending it.
 */
#include "core/foundation/Utf8.h"

#include <cctype>

namespace VK50 {

int Utf8SequenceLength(unsigned char lead) {
  if (lead == 0) return 0;
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

int Utf8CharWidth(const char* text) {
  const int n = Utf8SequenceLength(static_cast<unsigned char>(text[0]));
  // A sequence cut short by the NUL ends at the NUL.
  for (int i = 1; i < n; ++i) {
    if (text[i] == '\0') return i;
  }
  // Example: "\xE2" followed by the NUL has n = 3, but text[1] is the NUL, so the width is 1.
  return n;
}

int Utf8CharCount(const char* text) {
  if (!text) return 0;
  int count = 0;
  // Each step advances at least one byte, since Utf8CharWidth answers 0 only at the NUL, which
  // ends the loop.
  while (*text) {
    text += Utf8CharWidth(text);
    ++count;
  }
  return count;
}

int Utf8ByteOffset(const char* text, int n) {
  if (!text) return 0;
  const char* p = text;
  // n of 0 or less answers 0; an n beyond the text's characters answers its whole byte length.
  for (int i = 0; i < n && *p; ++i) p += Utf8CharWidth(p);
  return static_cast<int>(p - text);
}

int EncodeUtf8(uint32_t cp, char* bytes) {
  // A rejected value writes nothing, so a caller must check for 0 before using bytes.
  if (cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF) return 0;
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  // Example: U+20AC gives 0xE0 | 0x2 = E2, 0x80 | 0x02 = 82 and 0x80 | 0x2C = AC.
  if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
  bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

uint32_t DecodeUtf8(const char* bytes) {
  // kOffsets[n] is the sum of the marker bits that the shifts below leave in an n-byte sequence,
  // e.g. 0x3080 = (0xC0 << 6) + 0x80; subtracting it strips them. Example: C3 A9 gives (0xC3 << 6)
  // + 0xA9 = 0x3169, minus 0x3080 = 0xE9.
  static const uint32_t kOffsets[5] = {0, 0, 0x3080, 0xE2080, 0x3C82080};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const int n = Utf8SequenceLength(p[0]);
  if (n == 0) return 0;
  // A single byte from 0x80 to 0xBF is a stray continuation byte and decodes as malformed.
  if (n == 1) return p[0] & 0x80 ? 0 : p[0];
  uint32_t value = p[0];
  for (int i = 1; i < n; ++i) {
    // Checked one byte at a time, so a NUL stops the read.
    if (!(p[i] & 0x80)) return 0;
    value = (value << 6) + p[i];
  }
  return value - kOffsets[n];
}

bool IsWellFormedUtf8(const char* bytes, std::size_t n, std::size_t* badOffset) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The range of the second byte narrows for the leads whose plain range
    // would admit overlong forms, surrogates or values above U+10FFFF.
    int extra = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // n - i > extra means extra + 1 bytes remain. Leads 0x80 to 0xC1 and 0xF5 to 0xFF leave extra
    // at 0 and fail here; ED A0 80 fails because A0 lies above the 0x9F limit.
    bool ok = extra > 0 && n - i > static_cast<std::size_t>(extra) && p[i + 1] >= low && p[i + 1] <= high;
    for (int k = 2; ok && k <= extra; ++k) ok = (p[i + k] & 0xC0) == 0x80;
    if (!ok) {
      if (badOffset) *badOffset = i;
      return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// The cp < 0x80 test keeps the value inside the range std::isdigit accepts.
bool IsAsciiDigit(uint32_t cp) { return cp < 0x80 && std::isdigit(static_cast<int>(cp)); }

uint32_t AsciiToLower(uint32_t cp) {
  return cp < 0x80 ? static_cast<uint32_t>(std::tolower(static_cast<int>(cp))) : 0;
}

void Utf8ToUtf16(std::u16string& out, const char* begin, const char* end) {
  // Trailing-byte counts and offsets of the classic table-driven converter,
  // which also recognises the obsolete 5- and 6-byte forms.
  static const uint32_t kOffsets[6] = {0x00000000, 0x00003080, 0x000E2080,
                                       0x03C82080, 0xFA082080, 0x82082080};
  out.clear();
  if (!begin || end <= begin) return;
  out.reserve(static_cast<size_t>(end - begin));
  const auto* p = reinterpret_cast<const unsigned char*>(begin);
  const auto* stop = reinterpret_cast<const unsigned char*>(end);
  while (p < stop) {
    const unsigned char lead = *p;
    // Any lead below 0xC0, stray continuation bytes included, is taken as a one-byte value.
    const int extra = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
    // Fewer than extra + 1 bytes remain: one "?" is written and the rest of the range is dropped.
    if (stop - p <= extra) {
      out.push_back(u'?');
      break;
    }
    uint32_t cp = 0;
    for (int i = 0; i <= extra; ++i) {
      cp = (cp << 6) + *p++;
    }
    // The same marker-bit subtraction as in DecodeUtf8, indexed by extra; the following bytes are
    // not checked for their continuation bits.
    cp -= kOffsets[extra];
    if (cp <= 0xFFFF) {
      out.push_back(cp >= 0xD800 && cp <= 0xDFFF ? u'?' : static_cast<char16_t>(cp));
    } else if (cp > 0x10FFFF) {
      out.push_back(u'?');
    } else {
      // Example: U+1F600 leaves 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
}

void Utf16ToUtf8(std::string& out, const char16_t* begin, const char16_t* end) {
  out.clear();
  if (!begin || end <= begin) return;
  // One unit gives at most 3 bytes and a pair gives 4 from 2 units, so this single reservation
  // covers the whole output.
  out.reserve(static_cast<size_t>(end - begin) * 3);
  for (const char16_t* p = begin; p < end; ++p) {
    uint32_t cp = *p;
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and p skips the low unit.
    if (cp >= 0xD800 && cp <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      out.push_back('?');
      continue;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

}  // namespace VK50
