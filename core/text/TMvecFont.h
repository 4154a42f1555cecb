// TMvecFont: what every loaded font offers the text layout and drawing, and
// TGlyphData, one glyph's image place and metrics. Bitmap fonts (".fnt") and
// FreeType fonts (".ttf", ".otf") both implement it; the font manager hands
// them out by name and size.
//
// Rules:
// - A glyph index is valid only for the font that gave it, and only when
//   GetGlyphIndex or GetMissingGlyphIndex answered it (not -1).
// - The no-break space (U+00A0) answers the blank's glyph in every font.
// - Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/TFont.h"

namespace VK50 {

class TTexture;

// x, y, width, height: the image's place in its page (page pixels); xOffset
// from the pen to the image's left edge, yOffset from the bottom of the line
// box to the image's top edge (negative upwards), advance the pen advance,
// these three in font units. page is null for a glyph without image.
class TGlyphData {
 public:
  virtual ~TGlyphData() = default;
  // Where a glyph drawn at position x lands; fonts whose images are made for
  // the device's pixel grid snap to it.
  virtual float SnapPosition(float x) const { return x; }

  float x = 0, y = 0, width = 0, height = 0;
  float xOffset = 0, yOffset = 0, advance = 0;
  std::shared_ptr<TTexture> page;
};

class TMvecFont : public TFont {
 public:
  ~TMvecFont() override = default;

  virtual float GetLineHeight() = 0;
  virtual float GetDescent() { return 0; }
  // Font units to pixels at the font's own size.
  virtual float GetScale() { return 1.0f; }
  virtual float GetLineGap(int) { return 0; }
  virtual bool IsVectorFont() { return false; }
  virtual float GetVectorScale() { return 1.0f; }
  // The glyph of a code point, or -1.
  virtual int GetGlyphIndex(std::uint32_t codePoint) = 0;
  // The glyph the font draws for a code point it lacks (a box), or -1 when
  // the font has none.
  virtual int GetMissingGlyphIndex() { return -1; }
  virtual float GetGlyphScale(int) { return 1.0f; }
  virtual const TGlyphData& GetGlyph(int index) = 0;
  virtual float GetAdvance(int index) { return GetGlyph(index).advance; }
  virtual float GetLeftBearing(int) { return 0; }
  virtual float GetGlyphWidth(int) { return 0; }
  virtual void PrepareGlyphs(int, int) {}
  // The code point's glyph stroked with a thickness, or null when the font
  // has no outlines.
  virtual const TGlyphData* GetOutlineGlyph(std::uint32_t, float) { return nullptr; }
};

// Line ends, tabs and the other control characters, which take no room and
// never draw a missing-glyph box.
inline bool IsControlCodePoint(std::uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

// The glyph that draws a code point: the font's own, else its missing-glyph
// box for anything but a control character; -1 for neither. Layout and
// drawing both ask this, so that a letter no font has keeps its place and
// shows.
inline int GetDrawnGlyphIndex(TMvecFont& font, std::uint32_t codePoint) {
  const int index = font.GetGlyphIndex(codePoint);
  if (index >= 0) return index;
  return IsControlCodePoint(codePoint) ? -1 : font.GetMissingGlyphIndex();
}

}  // namespace VK50
