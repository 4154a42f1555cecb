/*
 * Lays out markup text into lines of styled runs and answers geometry questions about the result.
 * Layout resets the markup state, copies the code points, and builds each line with a fresh
 * TLineBuilder while the markup state carries from line to line. Build alternates StartRun and
 * CloseRun around an inner loop. That loop parses tags, measures glyphs, switches to the fallback
 * font for letters the run's font lacks, and notes blank and soft-hyphen break points, which
 * BreakLine rewinds to when the pen passes the wrap width. Layout then places each line by its
 * alignment and sets extents and vertical offset, which Draw, GetTextRect, GetLinkAt and
 * GetScrollLimit read back.
 */
#include "core/text/TTextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "core/foundation/Log.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/text/TFontManager.h"

namespace VK50 {

namespace {

// Set by InstallTextGraphic; while it is null, FindFont answers null for every name.
TFontManager* sFonts = nullptr;

const char kFallbackFontName[] = "fonts/default.mvec";
constexpr std::uint32_t kSoftHyphen = 0xAD;

// Sizes, pads, tab stops and outlines come from markup, which is data: sums
// of them are held in the 32-bit range instead of overflowing.
int Sum(double a, double b) { return TruncateToInt32(a + b); }

std::shared_ptr<TTextGraphic> MakeTextLayout() { return std::make_shared<TTextLayout>(); }

std::shared_ptr<TMvecFont> FindFont(const TString& name, int size) {
  return sFonts != nullptr ? sFonts->GetFont(name, size) : nullptr;
}

// A font face named by a tag comes from the text, which may come from
// outside: like every file name built from outside text it may not be a raw
// path ("::") or climb out of the assets ("..").
bool IsAssetName(const TString& name) {
  // A name without data counts as empty, which passes.
  const std::string text = name.Data() != nullptr ? name.Data() : "";
  return text.find("::") == std::string::npos && text.find("..") == std::string::npos;
}

}  // namespace

TFontManager* GetTextFontManager() { return sFonts; }

void InstallTextGraphic(TFontManager* fonts) {
  sFonts = fonts;
  // Uninstalling the fonts also removes the factory, so no layouts are made without fonts.
  TTextGraphic::SetFactory(fonts != nullptr ? &MakeTextLayout : nullptr);
}

// The state of the line being laid out, and the steps that change it.
class TTextLayout::TLineBuilder {
 public:
  TLineBuilder(TTextLayout& text, const std::vector<std::uint32_t>& chars, const std::shared_ptr<TMvecFont>& fallback)
      : mText(text), mChars(chars), mFallback(fallback), mLength(static_cast<int>(chars.size())) {}

  // Lays out one line from index; answers the index after it and whether
  // the line ended at an alignment tag.
  int Build(int index, TTextLine& line, bool& alignEnded);

 private:
  void StartRun(TTextRun& run, int index);
  void CloseRun(TTextRun& run, int items, TTextLine& line);
  // The line breaks at the character at charIndex, whose advance the pen
  // holds; run is the current run. Answers where the next line starts.
  int BreakLine(TTextRun& run, int& items, int charIndex, TTextLine& line);
  void LogMissingFont() const;

  TTextLayout& mText;
  const std::vector<std::uint32_t>& mChars;
  std::shared_ptr<TMvecFont> mFallback;
  const int mLength;

  int mLineStart = 0;
  float mPen = 0;
  float mOverhang = 0;
  bool mItalic = false;
  bool mFirstGlyph = true;
  float mBearing = 0;
  int mBreakIndex = 0;
  float mBreakPen = 0;
  int mCharsOnLine = 0;
  // The run before a soft hyphen is line.runs[mHyphenRun].
  bool mHyphenPending = false;
  int mHyphenIndex = 0;
  std::size_t mHyphenRun = 0;
  float mHyphenPen = 0;
  float mHyphenWidth = 0;
  // The next run uses the fallback font for the character the run's font lacks.
  bool mUseFallback = false;
  int mSwitchIndex = -1;

 public:
  float GetPen() const { return mPen; }
  float GetBearing() const { return mBearing; }
  int GetPad() const { return mPad; }

 private:
  int mPad = 0;
};

void TTextLayout::TLineBuilder::StartRun(TTextRun& run, int index) {
  const TMarkupState& markup = mText.mMarkup;
  const TFont& entry = markup.CurrentFont();
  run = TTextRun();
  // A face named by a tag is looked up only when it is the layout's own font or an asset name;
  // otherwise the run has no font, and only the first refusal of a layout is logged.
  if (markup.fontDepth == 0 || entry.GetName() == mText.mFontName || IsAssetName(entry.GetName())) {
    run.font = FindFont(entry.GetName(), entry.GetSize());
  } else if (!mText.mFaceRefused) {
    mText.mFaceRefused = true;
    Log(TString::Printf("ERROR: font face %s refused in text: not a name of the game's assets.",
                        entry.GetName().Data()));
  }
  if (mUseFallback) {
    // ownerFont keeps the run's own font, so Build can switch back when that font has a later
    // letter.
    run.ownerFont = run.font;
    run.font = mFallback;
    mUseFallback = false;
  }
  if (run.font) {
    TMvecFont& font = *run.font;
    const float size = static_cast<float>(entry.GetSize());
    const float units = font.GetLineHeight() + font.GetDescent();
    // Glyph units become the requested size over the font's full height: scale 1, size 20, line
    // height 30 and descent 10 give 0.5. A font with no height gets 1.
    run.scale = units > 0 ? font.GetScale() * size / units : 1.0f;
    run.pixelSize = TruncateToInt32(font.GetScale() * size);
    run.lineHeight = TruncateToInt32((font.GetLineGap(1) + font.GetLineHeight()) * run.scale);
  }
  run.colour = entry.GetColor();
  run.bold = markup.bold;
  run.italic = markup.italic;
  run.underline = markup.underline;
  run.linkId = markup.linkId;
  run.linkColour = markup.linkColour;
  run.outlineSize = markup.outlineSize;
  run.outlineColour = markup.outlineColour;
  run.track = markup.track;
  run.fontDepth = markup.fontDepth;
  run.first = index;
  // startX is the pen before the italic shift below.
  run.startX = TruncateToInt32(mPen);
  if (run.italic != mItalic) {
    const float descent = run.font ? run.font->GetDescent() : 0.0f;
    mPen += run.scale * (run.italic ? descent : 4.0f);
    mItalic = run.italic;
  }
}

void TTextLayout::TLineBuilder::CloseRun(TTextRun& run, int items, TTextLine& line) {
  run.endX = TruncateToInt32(mPen);
  // A run with no items (only a tag) adds no height to the line.
  if (items == 0) {
    run.pixelSize = 0;
    run.lineHeight = 0;
  }
  line.height = std::max(line.height, run.pixelSize);
  line.lineHeight = std::max(line.lineHeight, run.lineHeight);
  // The current markup's track decides whether the outline widens the line.
  if (mText.mMarkup.track == 1) line.outlineExtra = std::max(line.outlineExtra, TruncateToInt32(run.outlineSize));
  line.runs.push_back(run);
}

void TTextLayout::TLineBuilder::LogMissingFont() const {
  Log(TString::Printf("ERROR: FONT missing in text when attempting to render string %s.", mText.mText.Data()));
}

int TTextLayout::TLineBuilder::BreakLine(TTextRun& run, int& items, int charIndex, TTextLine& line) {
  TMarkupState& markup = mText.mMarkup;
  // The break points are tried in order: a pending soft hyphen, then the last blank, then just
  // before the overflowing character. A lone first character stays on its line (-1).
  if (mHyphenPending) {
    // The hyphen is drawn at the end of the line after all.
    mPen = mHyphenPen;
    // Runs after the hyphen's run are dropped, and that run is reopened so that it ends at the
    // hyphen, which is then drawn.
    line.runs.resize(mHyphenRun + 1);
    run = line.runs.back();
    line.runs.pop_back();
    run.last = mHyphenIndex;
    items = std::max(items, 1);
    // The font depth goes back to the reopened run's, since tags after it are parsed again for the
    // next line.
    markup.fontDepth = run.fontDepth;
    return mHyphenIndex + 1;
  }
  // mBreakPen is 0 when no blank was seen, and also for a blank at the very start of the line,
  // since it is set before the blank is measured.
  if (mBreakPen != 0) {
    mPen = mBreakPen;
    if (mBreakIndex < run.first) {
      // Runs taken back: font tags in them must not be applied twice.
      while (!line.runs.empty() && line.runs.back().first > mBreakIndex) line.runs.pop_back();
      if (!line.runs.empty()) {
        run = line.runs.back();
        line.runs.pop_back();
        items = 1;
        markup.fontDepth = run.fontDepth;
      }
    }
    // The blank is dropped: "ab cd" overflowing at 'd' keeps "ab" and starts the next line at 'c'.
    run.last = mBreakIndex - 1;
    return mBreakIndex + 1;
  }
  if (mCharsOnLine > 0) {
    // The overflowing character starts the next line.
    run.last = charIndex - 1;
    return charIndex;
  }
  return -1;  // the line's first character stays on it
}

int TTextLayout::TLineBuilder::Build(int index, TTextLine& line, bool& alignEnded) {
  TMarkupState& markup = mText.mMarkup;
  mLineStart = index;
  // Without a blank on the line, the break index stays at its start.
  mBreakIndex = index;
  alignEnded = false;
  bool lineDone = false;
  // Each outer pass opens a run with the current markup; the inner loop ends it at a tag, a font
  // switch, a soft hyphen or the line's end.
  while (!lineDone) {
    TTextRun run;
    StartRun(run, index);
    int items = 0;
    bool runClosed = false;
    while (!runClosed) {
      if (index >= mLength) {
        run.last = index - 1;
        lineDone = true;
        break;
      }
      TMarkupResult tag;
      // A tag ends the run before it, and the next run opens with the markup state the tag
      // changed.
      if (ParseMarkup(index, mText.mText, markup, tag)) {
        // Cursor and line-break tags count as items, so an empty run holding one still gives the
        // line its height.
        if (tag.cursor || tag.lineBreak) ++items;
        run.last = index - 1;
        run.cursor = tag.cursor;
        run.tabPos = tag.tabPos;
        index += tag.length;
        if (tag.lineBreak) mPad = tag.pad;
        if (tag.lineBreak || tag.alignChanged) {
          lineDone = true;
          alignEnded = tag.alignChanged;
        }
        if (tag.tabPos != 0) mPen = static_cast<float>(tag.tabPos);
        break;
      }

      const int charIndex = index;
      std::uint32_t c = mChars[static_cast<std::size_t>(index)];
      // After a backslash the next character is measured as a letter and not checked for a tag; a
      // final backslash is measured itself.
      if (c == '\\' && index + 1 < mLength) c = mChars[static_cast<std::size_t>(++index)];
      ++items;
      if (c == ' ') {
        // A later blank is a better break than an earlier soft hyphen, so the pending hyphen is
        // cancelled.
        mBreakIndex = index;
        mBreakPen = mPen;
        mHyphenPending = false;
      }

      int glyph = -1;
      if (run.font) {
        // On the fallback font, the run closes before a letter the owner font has. mSwitchIndex
        // stops the switch from repeating for the same letter.
        if (run.ownerFont && mSwitchIndex != charIndex && run.ownerFont->GetGlyphIndex(c) >= 0) {
          mSwitchIndex = charIndex;
          run.last = charIndex - 1;
          --items;
          index = charIndex;
          break;
        }
        glyph = run.font->GetGlyphIndex(c);
      }
      // The fallback font draws what the run's font lacks, and its
      // missing-glyph box when the run's font has no box of its own. Each
      // font is asked once for the letter.
      const bool control = IsControlCodePoint(c);
      // A switch happens once per letter, and only when the fallback has the letter or can draw a
      // box that the run's font cannot.
      if (glyph < 0 && mFallback && run.font != mFallback && mSwitchIndex != charIndex &&
          (mFallback->GetGlyphIndex(c) >= 0 || ((!run.font || run.font->GetMissingGlyphIndex() < 0) && !control &&
                                                mFallback->GetMissingGlyphIndex() >= 0))) {
        mSwitchIndex = charIndex;
        mUseFallback = true;
        run.last = charIndex - 1;
        --items;
        index = charIndex;
        break;
      }
      if (glyph < 0 && run.font && !control) glyph = run.font->GetMissingGlyphIndex();
      if (glyph >= 0) {
        TMvecFont& font = *run.font;
        // The previous glyph's negative overhang is applied now. Advance 8 and width 10 at scale 1
        // move the pen by 10, then back by 2 before the next glyph, so only the line's last glyph
        // counts its full width.
        mPen += mOverhang;
        float advance = font.GetAdvance(glyph);
        if (markup.track == 1) advance += 8.0f * run.outlineSize / run.scale;
        const float width = font.GetGlyphWidth(glyph);
        if (advance < width) {
          mPen += width * run.scale;
          mOverhang = (advance - width) * run.scale;
        } else {
          mPen += advance * run.scale;
          mOverhang = 0;
        }
        // The hyphen's width is kept so the pen can be taken back when the hyphen does not end the
        // line.
        if (c == kSoftHyphen) mHyphenWidth = std::max(advance, width) * run.scale;
        if (mFirstGlyph) {
          // The first glyph's left bearing is cancelled plus one pixel; Layout also adds this
          // bearing to the line offset.
          mBearing = 1.0f - font.GetLeftBearing(glyph) * run.scale;
          mPen += mBearing;
          mFirstGlyph = false;
        }
      } else if (!run.font) {
        LogMissingFont();
      }

      // The newline itself belongs to no run, and the next line starts after it.
      if (c == '\n') {
        run.last = charIndex - 1;
        index = index + 1;
        lineDone = true;
        break;
      }
      // Only the pen plus one is compared, so a line's end stays one pixel inside the width.
      if ((mText.mFlags & kNoWrap) == 0 && mPen + 1 > static_cast<float>(mText.mWrapWidth)) {
        const int next = BreakLine(run, items, charIndex, line);
        if (next < 0) {
          // A first character that alone overflows is kept and ends its line.
          run.last = index;
          ++index;
        } else {
          index = next;
        }
        lineDone = true;
        break;
      }
      ++mCharsOnLine;
      // The soft hyphen is left out of the run and costs nothing: its width is taken back unless
      // BreakLine later ends the line there.
      if (c == kSoftHyphen) {
        run.last = charIndex - 1;
        mHyphenPending = true;
        mHyphenIndex = index;
        mHyphenRun = line.runs.size();
        mHyphenPen = mPen;
        mPen -= mHyphenWidth;
        --items;
        ++index;
        break;
      }
      // The last character closes both the run and the line.
      if (index == mLength - 1) {
        run.last = index;
        ++index;
        lineDone = true;
        break;
      }
      ++index;
    }
    if (index >= mLength) lineDone = true;
    CloseRun(run, items, line);
  }
  return index;
}

void TTextLayout::Layout() {
  mExtents = TTextExtents();
  mLines.clear();
  // Each layout starts from the layout's own font, size, colour and outline.
  mMarkup.Reset(TFont(mFontName, mFontSize, mColour), mOutlineSize, mOutlineColour);
  // INT_MAX lets min find the leftmost anchor, and it is reset to 0 when there are no lines.
  mExtents.left = INT_MAX;
  mFaceRefused = false;
  int currentAlign = kAlignFromText;
  const std::shared_ptr<TMvecFont> fallback = FindFont(TString(kFallbackFontName), mFontSize);

  const int length = mText.Length();
  // A negative length gives no characters.
  std::vector<std::uint32_t> chars(static_cast<std::size_t>(std::max(length, 0)));
  for (int i = 0; i < length; ++i) chars[static_cast<std::size_t>(i)] = mText.GetChar(i);

  double total = 0;
  int index = 0;
  while (index < length) {
    auto line = std::make_shared<TTextLine>();
    // Pen, break points and bearing start at zero on every line, while tags already read keep
    // their effect through mMarkup.
    TLineBuilder builder(*this, chars, fallback);
    bool alignEnded = false;
    index = builder.Build(index, *line, alignEnded);

    // The line's height grows by the line-break pad and twice the outline extra.
    line->height = Sum(line->height, builder.GetPad() + std::trunc(2.0 * line->outlineExtra));
    const float pen = builder.GetPen();
    const int width = TruncateToInt32(pen);
    // The alignment taken from a tag applies from the line after the one the tag ended.
    const int align = currentAlign != kAlignFromText ? currentAlign : mFlags;
    // Centring anchors at half the wrap width and shifts left by half the line: wrap 200 and width
    // 80 give anchor 100 and offset -40, before the bearing and half pixel.
    if ((align & kHAlignCenter) != 0) {
      line->anchorX = mWrapWidth / 2;
      line->offsetX = -static_cast<float>(width) * 0.5f;
    } else if ((align & kHAlignRight) != 0) {
      line->anchorX = Sum(mWrapWidth, -1);
      line->offsetX = -static_cast<float>(width);
    }
    line->offsetX += builder.GetBearing() + 0.5f;
    if (alignEnded) currentAlign = mMarkup.CurrentAlign();
    mExtents.left = std::min(mExtents.left, line->anchorX);
    mExtents.right = std::max(mExtents.right, Sum(pen, line->anchorX));
    total += line->height;
    mLines.push_back(std::move(line));
  }

  mExtents.height = TruncateToInt32(total);
  const int height = mExtents.height;
  // An auto-height box takes the text's padded height. Centring puts the text in the middle of the
  // box: box 100 and text 40 give top 50 and offset -20, so the text spans 30 to 70. Bottom
  // alignment moves it up by its full height.
  if ((mFlags & kAutoHeight) != 0) {
    mExtents.top = 0;
    mVerticalOffset = 0;
    mBoxHeight = PaddedHeight();
  } else if ((mFlags & kVAlignCenter) != 0) {
    mExtents.top = mBoxHeight / 2;
    mVerticalOffset = static_cast<float>(-height) / 2.0f;
  } else if ((mFlags & kVAlignBottom) != 0) {
    mExtents.top = mBoxHeight;
    mVerticalOffset = static_cast<float>(-height);
  } else {
    mExtents.top = 0;
    mVerticalOffset = 0;
  }
  if (mExtents.left == INT_MAX) mExtents.left = 0;
}

std::size_t TTextLayout::FirstLineIndex() const {
  // Also keeps a scroll position beyond any int (or not a number) defined.
  if (!(mFirstLine > 0)) return 0;
  // The scroll position is kept between 0 and the line count, so callers can index lines from the
  // result.
  if (mFirstLine >= static_cast<float>(mLines.size())) return mLines.size();
  return TruncateToInteger<std::size_t>(mFirstLine);
}

int TTextLayout::PaddedHeight() const {
  // Padding lies between lines only, and no lines count as one, which adds none.
  return Sum(mExtents.height, static_cast<double>(std::max(GetLineCount(), 1) - 1) * mLinePadding);
}

int TTextLayout::GetScrollLimit(float scale) const {
  float sum = 0;
  // Heights are summed from the last line upward. The answer is the first line from which all the
  // lines below it fit the box, and 0 when every line fits.
  for (int i = GetLineCount() - 1; i >= 0; --i) {
    sum += (static_cast<float>(mLines[static_cast<std::size_t>(i)]->height) + static_cast<float>(mLinePadding)) * scale;
    if (sum > static_cast<float>(mBoxHeight)) return i + 1;
  }
  return 0;
}

TRect TTextLayout::GetTextRect(float scale) const {
  // Left and right are rebuilt from the first and last run of each line from the first shown line.
  TRect rect(mExtents.left, mExtents.top, mExtents.right, 0);
  rect.left = INT_MAX;
  rect.right = 0;
  for (std::size_t i = FirstLineIndex(); i < mLines.size(); ++i) {
    const TTextLine& line = *mLines[i];
    if (line.runs.empty()) continue;
    const float anchor = static_cast<float>(line.anchorX) + line.offsetX * scale;
    rect.left = std::min(rect.left, TruncateToInt32(static_cast<float>(line.runs.front().startX) * scale + anchor));
    rect.right = std::max(rect.right, TruncateToInt32(static_cast<float>(line.runs.back().endX) * scale + anchor));
  }
  rect.top = Sum(mExtents.top, std::trunc(mVerticalOffset * scale));
  // The bottom uses the padded height of all lines, not only the lines shown.
  rect.bottom = TruncateToInt32(scale * static_cast<float>(PaddedHeight()) + static_cast<float>(rect.top));
  if (rect.left == INT_MAX) rect.left = 0;
  return rect;
}

int TTextLayout::UpdateHeight() {
  mBoxHeight = PaddedHeight();
  return mBoxHeight;
}

TString TTextLayout::GetLinkAt(const TVec2& point) const {
  float y = static_cast<float>(mExtents.top) + mVerticalOffset;
  for (std::size_t i = FirstLineIndex(); i < mLines.size(); ++i) {
    const TTextLine& line = *mLines[i];
    // Each line's band includes the padding above it; the point is taken at scale 1 and the first
    // run covering it gives the link.
    if (y - static_cast<float>(mLinePadding) <= point.y && point.y < y + static_cast<float>(line.height)) {
      for (const TTextRun& run : line.runs) {
        const float anchor = static_cast<float>(line.anchorX) + line.offsetX;
        if (anchor + static_cast<float>(run.startX) <= point.x && point.x < anchor + static_cast<float>(run.endX))
          return run.linkId;
      }
    }
    y += static_cast<float>(line.height) + static_cast<float>(mLinePadding);
  }
  return TString();
}

bool TTextLayout::HasGlyph(std::uint32_t codePoint) const {
  // Answers whether the layout's own font or the fallback font has the code point.
  if (const std::shared_ptr<TMvecFont> font = FindFont(mFontName, mFontSize)) {
    if (font->GetGlyphIndex(codePoint) >= 0) return true;
  }
  const std::shared_ptr<TMvecFont> fallback = FindFont(TString(kFallbackFontName), mFontSize);
  return fallback && fallback->GetGlyphIndex(codePoint) >= 0;
}

}  // namespace VK50
