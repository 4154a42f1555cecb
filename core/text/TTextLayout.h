// TTextLayout: the laid-out text behind TTextGraphic. It reads the markup of
// its string, chooses a font for every run (the markup's font, or the
// fallback font "fonts/default.mvec" for characters the run's font lacks;
// a character neither has takes the font's missing-glyph box),
// breaks lines at blanks, soft hyphens or, failing those, between
// characters, aligns each line and measures the block; Draw (TTextDraw.cpp)
// puts the glyphs on screen through TTextDrawContext.
//
// A line is a list of runs; a run is a stretch of one line in one font and
// one style. Every tag, every change to or from the fallback font and every
// line end ends a run. Run pens and line anchors are pixels of the text's
// own space.
//
// Rules:
// - A font face named by a tag may not be a raw path ("::") or climb out of
//   the assets (".."): its runs take the fallback font, and the layout logs
//   it once.
// - InstallTextGraphic makes TTextGraphic::Create answer this class and
//   names the font manager that layouts ask; without a font manager every
//   run lacks its font and the layout logs it.
// - Heights, pens and extents are held in the int range: pads, tab stops,
//   outlines and font sizes come from the text, and a line padding or wrap
//   width from the owner, at any size.
// - Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/TTextGraphic.h"
#include "core/text/TMvecFont.h"
#include "core/text/TTextMarkup.h"

namespace VK50 {

class TFontManager;

struct TTextRun {
  std::shared_ptr<TMvecFont> font;
  float scale = 1.0f;  // font units to pixels
  int pixelSize = 0;
  int lineHeight = 0;
  // The font the markup asked for, when this run uses the fallback font.
  std::shared_ptr<TMvecFont> ownerFont;
  TColor colour;
  bool bold = false, italic = false, underline = false, cursor = false;
  // Character indices; last is first - 1 for an empty run.
  int first = 0, last = -1;
  int startX = 0, endX = 0;
  TString linkId;
  TColor linkColour;
  float outlineSize = 0;
  TColor outlineColour;
  int track = 0;
  int tabPos = 0;  // set by the tag that ended the run
  int fontDepth = 0;
};

struct TTextLine {
  int height = 0;  // tallest run's pixel size plus pad and outline extra
  int outlineExtra = 0;
  int lineHeight = 0;  // tallest run's font line height
  int anchorX = 0;
  float offsetX = 0;
  std::vector<TTextRun> runs;
};

// left: leftmost line anchor; top: vertical anchor; right: rightmost line
// end; height: total height of the lines.
struct TTextExtents {
  int left = 0, top = 0, right = 0, height = 0;
};

class TTextLayout : public TTextGraphic {
 public:
  void Draw(float x, float y, int limit, float scale, float alpha, bool absolute) override;
  void Layout() override;
  int GetLineCount() const override { return static_cast<int>(mLines.size()); }
  int GetScrollLimit(float scale) const override;
  TRect GetTextRect(float scale) const override;
  int UpdateHeight() override;
  TString GetLinkAt(const TVec2& point) const override;
  bool HasGlyph(std::uint32_t codePoint) const override;

  const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return mLines; }
  const TTextExtents& GetExtents() const { return mExtents; }
  float GetVerticalOffset() const { return mVerticalOffset; }

 private:
  class TLineBuilder;
  // The first line drawn and hit: the whole part of firstLine, within the lines.
  std::size_t FirstLineIndex() const;
  // The lines' height with the padding between them.
  int PaddedHeight() const;
  void DrawRun(int pass, const TTextRun& run, const TTextLine& line, float lineY, const TVec2& position,
               float scale, float alpha, TVec2& pen, bool& italic) const;

  TMarkupState mMarkup;
  TTextExtents mExtents;
  std::vector<std::shared_ptr<TTextLine>> mLines;
  float mVerticalOffset = 0;
  bool mFaceRefused = false;  // logged once per layout
};

// The font manager that layouts ask for fonts; null when none is installed.
TFontManager* GetTextFontManager();
// Makes TTextGraphic::Create answer laid-out text that takes its fonts from
// fonts; null puts back the text that lays out nothing. The manager must
// outlive its installation.
void InstallTextGraphic(TFontManager* fonts);

}  // namespace VK50
