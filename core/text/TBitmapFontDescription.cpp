/*
 * Parses the text form of a bitmap font description, line by line in a fixed order: an optional
 * charSpacing on the first line, a common line, one line per page, a count line, then one line per
 * character. ScanLine matches each line against a sscanf-like form. Any mismatch stops parsing
 * with false, keeping what was read so far. ParseFontFileName splits a font name of the form
 * "base~size" with the same scanner.
 */
#include "core/text/TBitmapFontDescription.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace VK50 {

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads a line against a form in the manner of sscanf: a blank in the form
// matches any white space, "%d" a decimal integer (held to the int range),
// "%64s" up to 64 characters of non-white space; other characters match
// themselves. The values go to ints and word in order; false when a value
// is missing or a character does not match.
bool ScanLine(std::string_view line, const char* form, int* ints, std::string* word = nullptr) {
  std::size_t at = 0;
  const auto skipSpace = [&] {
    while (at < line.size() && IsSpace(line[at])) ++at;
  };
  for (const char* f = form; *f != '\0'; ++f) {
    if (*f == ' ') {
      skipSpace();
    } else if (std::strncmp(f, "%d", 2) == 0) {
      skipSpace();
      bool negative = false;
      // A leading sign is consumed; "+" leaves the value positive.
      if (at < line.size() && (line[at] == '-' || line[at] == '+')) negative = line[at++] == '-';
      const std::size_t digits = at;
      long long value = 0;
      for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
        if (value <= INT_MAX) value = value * 10 + (line[at] - '0');
      if (at == digits) return false;
      if (negative) value = -value;
      *ints++ = static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
      ++f;
    } else if (std::strncmp(f, "%64s", 4) == 0) {
      skipSpace();
      const std::size_t start = at;
      while (at < line.size() && at - start < 64 && !IsSpace(line[at])) ++at;
      if (at == start) return false;
      word->assign(line.substr(start, at - start));
      // Skips the rest of "%64s"; the loop's own increment moves past the final character.
      f += 3;
    } else {
      if (at >= line.size() || line[at] != *f) return false;
      ++at;
    }
  }
  return true;
}

}  // namespace

bool TBitmapFontDescription::Parse(const char* text, std::size_t size) {
  *this = TBitmapFontDescription();
  const std::string_view all(text, size);
  std::size_t next = 0;
  // The next line without its line feed, cut at a NUL; false after the last.
  const auto nextLine = [&](std::string_view& line) {
    // Text ending in a line feed gives no empty last line: "a\nb\n" yields "a" then "b". Empty
    // text still yields one empty line.
    if (next > all.size() || (next == all.size() && next != 0)) return false;
    const std::size_t end = std::min(all.find('\n', next), all.size());
    line = all.substr(next, end - next);
    line = line.substr(0, line.find('\0'));
    next = end + 1;
    return true;
  };

  std::string_view line;
  if (!nextLine(line)) return false;
  // charSpacing may appear anywhere in the first line. If it is there, its value must parse.
  if (const std::size_t spacing = line.find("charSpacing"); spacing != std::string_view::npos) {
    if (!ScanLine(line.substr(spacing), "charSpacing=%d", &mCharSpacing)) return false;
  }

  int common[5];
  if (!nextLine(line) || !ScanLine(line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d", common))
    return false;
  mLineHeight = static_cast<float>(common[0]);
  mBase = static_cast<float>(common[1]);
  const int pages = common[4];
  // Checked before the resize, so a negative or huge page count cannot size the list.
  if (pages < 0 || pages > kMaxBitmapFontPages) return false;
  mPageNames.resize(static_cast<std::size_t>(pages));

  for (int i = 0; i < pages; ++i) {
    int id = 0;
    std::string file;
    if (!nextLine(line) || !ScanLine(line, "page id=%d file=%64s", &id, &file)) return false;
    // A repeated id overwrites the earlier name, leaving some other slot empty.
    if (id < 0 || id >= pages) return false;
    // The value is quoted: its first and last characters are dropped.
    const std::string unquoted = file.size() >= 2 ? file.substr(1, file.size() - 2) : std::string();
    mPageNames[static_cast<std::size_t>(id)] = TString(("fonts/" + unquoted).c_str());
  }

  int count = 0;
  if (!nextLine(line) || !ScanLine(line, "chars count=%d", &count)) return false;
  for (int i = 0; i < count; ++i) {
    int v[10];
    if (!nextLine(line) ||
        !ScanLine(line,
                  "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d chnl=%d", v))
      return false;
    // The page must be within the declared count, which keeps later lookups in range.
    if (v[8] < 0 || v[8] >= pages) return false;
    TBitmapGlyph glyph;
    glyph.x = static_cast<float>(v[1]);
    glyph.y = static_cast<float>(v[2]);
    glyph.width = static_cast<float>(v[3]);
    glyph.height = static_cast<float>(v[4]);
    glyph.xOffset = static_cast<float>(v[5]);
    // yOffset is stored relative to the line height: yoffset 5 at lineHeight 32 gives -27.
    glyph.yOffset = static_cast<float>(v[6]) - mLineHeight;
    // Summed in long long so the int advance plus spacing cannot overflow before conversion.
    glyph.advance = static_cast<float>(static_cast<long long>(v[7]) + mCharSpacing);
    glyph.page = v[8];
    // A repeated id maps to its last glyph; the earlier glyph stays in the list unreferenced.
    mGlyphIndex[v[0]] = static_cast<int>(mGlyphs.size());
    mGlyphs.push_back(glyph);
  }
  return true;
}

int TBitmapFontDescription::GetGlyphIndex(std::uint32_t codePoint) const {
  // The no-break space U+00A0 uses the space glyph.
  if (codePoint == 160) codePoint = 32;
  if (codePoint > INT_MAX) return -1;
  const auto it = mGlyphIndex.find(static_cast<int>(codePoint));
  return it == mGlyphIndex.end() ? -1 : it->second;
}

void ParseFontFileName(const TString& name, TString& baseName, int& size) {
  const std::string_view text(name.Data(), static_cast<std::size_t>(name.ByteLength()));
  const std::size_t tilde = text.find('~');
  int number = 0;
  // "arial~12.fnt" gives "arial" and 12; only the digits after the tilde are read. A leading
  // tilde, or a tilde with no number, falls through to the dot rule.
  if (tilde != std::string_view::npos && tilde > 0 && ScanLine(text.substr(tilde), "~%d", &number)) {
    baseName = TString(text.data(), static_cast<int>(tilde));
    size = number;
    return;
  }
  // Cuts at the first dot, so "arial.ttf" gives "arial" with size 0, and a name with no dot is
  // kept whole.
  baseName = TString(text.data(), static_cast<int>(std::min(text.find('.'), text.size())));
  size = 0;
}

}  // namespace VK50
