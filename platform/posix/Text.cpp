/*
 * Converts between UTF-16 and UTF-8 one code point at a time. Each decoder turns its input into a
 * char32_t and hands it to the encoder for the other form, and unpaired surrogates, overlong
 * forms, values past U+10FFFF and broken sequences become U+FFFD on the way. CopyOutOrNeeded
 * applies the two-answer buffer rule to text that is already converted. The case helpers fold
 * ASCII letters only.
 */
#include "platform/posix/Text.h"

#include <cstring>

namespace platform_posix {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks the shortest UTF-8 form by range. For example, U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) and
// then 0xA9 (0x80 | 0x29). Both callers pass only values up to U+10FFFF that are not surrogates.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A value past the BMP becomes a surrogate pair. For U+1F600, subtracting 0x10000 gives 0xF600,
// which splits into 0xD800 + 0x3D and 0xDC00 + 0x200.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  // One byte per unit is only a lower bound, because non-ASCII text grows past it.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate is joined with the next unit only when that unit is a low surrogate. Any
    // other surrogate becomes U+FFFD on its own.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string ToUtf8(const WCHAR* text) {
  return text == nullptr ? std::string() : ToUtf8(std::u16string_view(text));
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {  // C0 and C1 only start overlong forms
      extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {  // F5 and above start values past U+10FFFF
      extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
      // A stray continuation byte or an unused lead byte gives one U+FFFD per byte.
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool valid = true;
    for (int k = 0; k < extra; ++k, ++j) {
      // On a missing or non-continuation byte, j stays on that byte, so the outer loop reads it
      // again as a lead.
      if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    // The minimum rejects overlong forms. E0 80 80 decodes to 0, which is below 0x800, so it
    // becomes a single U+FFFD covering all three bytes.
    if (!valid || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      AppendUtf16(out, kReplacement);
      i = j;  // what was read so far counts as one bad sequence
      continue;
    }
    AppendUtf16(out, c);
    i = j;
  }
  return out;
}

DWORD CopyOutOrNeeded(std::u16string_view text, LPWSTR buffer, DWORD bufferLength) {
  // A null buffer only asks for the size. For five units, a length of 5 copies nothing and answers
  // 6, while a length of 6 copies the text and answers 5.
  if (buffer == nullptr || text.size() + 1 > bufferLength) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

}  // namespace platform_posix
