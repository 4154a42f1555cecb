/*
 * Parses the inline tags of laid-out text one at a time and applies each to a TMarkupState.
 * ReadMarkupTag lexes and normalises a tag, MarkupTagIs picks its kind by prefix, and
 * ReadMarkupAttribute with the number and colour readers pulls out quoted values. ParseMarkup ties
 * these together, changing the shared state for font, style, link, outline and alignment tags and
 * reporting breaks, caret and tab stops in its result. The stacks count every push but store only
 * kMarkupStackDepth levels, and every read goes through Stored.
 */
#include "core/text/TTextMarkup.h"

#include <algorithm>
#include <cstring>

namespace VK50 {

namespace {

// Maps a counted depth onto a stored slot: with 32 entries, a depth of 40 reads slot 31, the
// deepest one.
int Stored(int depth) { return std::clamp(depth, 0, kMarkupStackDepth - 1); }

bool ReadNumberAttribute(const TString& tag, const char* name, int& number) {
  TString value;
  if (!ReadMarkupAttribute(tag, name, value)) return false;
  number = MarkupNumber(value);
  return true;
}

bool ReadColourAttribute(const TString& tag, const char* name, bool withAlpha, TColor& colour) {
  TString value;
  if (!ReadMarkupAttribute(tag, name, value)) return false;
  colour = MarkupColour(value, withAlpha);
  return true;
}

}  // namespace

// Only slot 0 of each stack is set here; a deeper slot is always written by a push before a read
// can reach it.
void TMarkupState::Reset(const TFont& base, float textOutlineSize, const TColor& textOutlineColour) {
  fontStack[0] = base;
  fontDepth = 0;
  bold = italic = underline = false;
  alignStack[0] = kAlignFromText;
  alignDepth = 0;
  linkId = TString();
  linkColour = TColor();
  outlineSize = defaultOutlineSize = textOutlineSize;
  outlineColour = defaultOutlineColour = textOutlineColour;
  track = 0;
}

const TFont& TMarkupState::CurrentFont() const { return fontStack[Stored(fontDepth)]; }
TFont& TMarkupState::CurrentFont() { return fontStack[Stored(fontDepth)]; }
int TMarkupState::CurrentAlign() const { return alignStack[Stored(alignDepth)]; }

void TMarkupState::PushFont() {
  ++fontDepth;
  // The depth is counted even past the array so that pops balance, but only a depth within it gets
  // a copy of the level above.
  if (fontDepth < kMarkupStackDepth) fontStack[fontDepth] = fontStack[fontDepth - 1];
}

void TMarkupState::PopFont() { fontDepth = std::max(fontDepth - 1, 0); }

void TMarkupState::PushAlign(int align) {
  ++alignDepth;
  if (alignDepth < kMarkupStackDepth) alignStack[alignDepth] = align;
}

void TMarkupState::PopAlign() { alignDepth = std::max(alignDepth - 1, 0); }

int ReadMarkupTag(int index, const TString& text, TString& tag) {
  tag = TString();
  const int length = text.Length();
  if (index < 0 || index >= length || text.GetChar(index) != '<') return 0;
  bool keepCase = false;
  bool inQuotes = false;
  int normalised = 0;
  for (int i = index; i < length; ++i) {
    const std::uint32_t c = text.GetChar(i);
    // From "=" up to the next blank, case is kept and code points of 128 and above are appended,
    // so face names keep their spelling.
    if (c == '=') keepCase = true;
    if (c == ' ') keepCase = false;
    // Blanks are dropped unless inside quotes, yet a blank still ends the kept-case span.
    if (c != ' ' || inQuotes) {
      if (keepCase) {
        tag.AppendChar(c);
        ++normalised;
      } else if (c < 128) {
        tag.AppendChar(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        ++normalised;
      }
    }
    if (c == '"' || c == '\'') inQuotes = !inQuotes;
    // The cap counts only appended characters, so dropped blanks and high code points don't count
    // toward the 128.
    if (c == '>' || normalised >= kMaxMarkupTagLength) return i + 1;
  }
  tag = TString();
  return 0;
}

// Being a prefix test, the order of tests in ParseMarkup matters: "br" is tested before "b"
// because "<br" also starts with "<b".
bool MarkupTagIs(const TString& tag, const char* name) {
  const std::size_t n = std::strlen(name);
  return static_cast<std::size_t>(tag.ByteLength()) > n && tag.Data()[0] == '<' &&
         std::strncmp(tag.Data() + 1, name, n) == 0;
}

bool ReadMarkupAttribute(const TString& tag, const char* name, TString& value) {
  const char* text = tag.Data();
  // A plain substring search; the value is the raw bytes between the quotes.
  const char* at = std::strstr(text, name);
  if (at == nullptr) return false;
  char quote = '"';
  const char* open = std::strchr(at, quote);
  if (open == nullptr) {
    quote = '\'';
    open = std::strchr(at, quote);
  }
  if (open == nullptr) return false;
  const char* close = std::strchr(open + 1, quote);
  if (close == nullptr) return false;
  value = TString(open + 1, static_cast<int>(close - open - 1));
  return true;
}

int MarkupNumber(const TString& value) { return value.ToInt(0); }

TColor MarkupColour(const TString& value, bool withAlpha) {
  const int start = value.GetChar(0) == '#' ? 1 : 0;
  // For "#FF8000", start is 1 and bits is 0xFF8000, giving red 255, green 128, blue 0 and alpha
  // 255; with withAlpha, "FF800080" first takes 0x80 as alpha and shifts the rest down.
  std::uint32_t bits = value.ToULong(start, 16);
  std::uint8_t alpha = 255;
  if (withAlpha && value.Length() == 8) {
    alpha = static_cast<std::uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
  TColor colour;
  colour.SetBytes(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                  static_cast<std::uint8_t>(bits), alpha);
  return colour;
}

bool ParseMarkup(int index, const TString& text, TMarkupState& state, TMarkupResult& result) {
  TString tag;
  const int end = ReadMarkupTag(index, text, tag);
  if (end == 0) return false;
  // The result is cleared only once a tag is found, so a false answer leaves the caller's result
  // as it was.
  result = TMarkupResult();
  result.length = end - index;

  if (MarkupTagIs(tag, "br")) {
    result.lineBreak = true;
    ReadNumberAttribute(tag, "pad", result.pad);
  } else if (MarkupTagIs(tag, "/p")) {
    result.lineBreak = true;
  } else if (MarkupTagIs(tag, "a")) {
    TString id;
    // An "a" tag without id keeps the previous link id.
    if (ReadMarkupAttribute(tag, "id", id)) state.linkId = id;
    if (!ReadColourAttribute(tag, "color", false, state.linkColour)) state.linkColour = state.CurrentFont().GetColor();
  } else if (MarkupTagIs(tag, "/a")) {
    state.linkId = TString();
    state.linkColour = state.CurrentFont().GetColor();
  } else if (MarkupTagIs(tag, "b")) {
    state.bold = true;
  } else if (MarkupTagIs(tag, "/b")) {
    state.bold = false;
  } else if (MarkupTagIs(tag, "i")) {
    state.italic = true;
  } else if (MarkupTagIs(tag, "/i")) {
    state.italic = false;
  } else if (MarkupTagIs(tag, "u")) {
    state.underline = true;
  } else if (MarkupTagIs(tag, "/u")) {
    state.underline = false;
  } else if (MarkupTagIs(tag, "cursor")) {
    result.cursor = true;
  } else if (MarkupTagIs(tag, "center")) {
    state.PushAlign(kAlignCenter);
    result.alignChanged = true;
  } else if (MarkupTagIs(tag, "/center")) {
    state.PopAlign();
    result.alignChanged = true;
  } else if (MarkupTagIs(tag, "left")) {
    state.PushAlign(kAlignLeft);
    result.alignChanged = true;
  } else if (MarkupTagIs(tag, "/left")) {
    state.PopAlign();
    result.alignChanged = true;
  } else if (MarkupTagIs(tag, "right")) {
    state.PushAlign(kAlignRight);
    result.alignChanged = true;
  } else if (MarkupTagIs(tag, "/right")) {
    state.PopAlign();
    result.alignChanged = true;
  } else if (MarkupTagIs(tag, "font")) {
    state.PushFont();
    // Past the stored depth the attributes are ignored, so a tag too deep to be stored cannot
    // overwrite the deepest stored font.
    if (state.fontDepth < kMarkupStackDepth) {
      TFont& font = state.CurrentFont();
      int size = 0;
      if (ReadNumberAttribute(tag, "size", size)) font.SetSize(size);
      TColor colour;
      if (ReadColourAttribute(tag, "color", true, colour)) font.SetColor(colour);
      TString face;
      if (ReadMarkupAttribute(tag, "face", face)) font.SetName(face);
    }
  } else if (MarkupTagIs(tag, "/font")) {
    state.PopFont();
  } else if (MarkupTagIs(tag, "outline")) {
    ReadColourAttribute(tag, "color", true, state.outlineColour);
    TString track;
    // A missing or "narrow" track sets 0 and "wide" sets 1; any other value leaves the tracking
    // unchanged.
    if (!ReadMarkupAttribute(tag, "track", track) || track == TString("narrow")) state.track = 0;
    else if (track == TString("wide")) state.track = 1;
    int size = 0;
    // Without a size the outline takes size 2; its colour changes only when a colour is given.
    state.outlineSize = ReadNumberAttribute(tag, "size", size) ? static_cast<float>(size) : 2.0f;
  } else if (MarkupTagIs(tag, "/outline")) {
    state.outlineSize = state.defaultOutlineSize;
    state.outlineColour = state.defaultOutlineColour;
    state.track = 0;
  } else if (MarkupTagIs(tag, "tab")) {
    ReadNumberAttribute(tag, "pos", result.tabPos);
  }
  return true;
}

}  // namespace VK50
