// TTextGraphic: one string with markup laid out in lines of glyph runs, and
// drawn. Every piece of text on screen goes through it: text windows, text
// sprites, the immediate 2D drawer's draw-text and the statistics overlay.
//
// This header is the class as the renderer and the sprites see it: the text
// and its layout settings, with setters that lay the text out again when a
// value changes. Layout, measuring and drawing need the fonts, which live
// above the renderer; the GUI library installs the real laid-out text with
// SetTextGraphicFactory at start-up. Until then Create makes a text that
// keeps its settings, lays out no lines and draws nothing.
//
// Positions are pixels of the text's own space before the draw scale and
// the rotation. Text flags: kHAlignLeft 0, kHAlignCenter 1, kHAlignRight 2,
// kVAlignTop 0, kVAlignCenter 4, kVAlignBottom 8, kNoWrap 16, and
// kAutoHeight 32 (the box height follows the text).
//
// Rules:
// - Main thread only; Draw only inside the renderer's 2D block.
// - Held by shared pointer; Create never answers null.
// - linePadding and firstLine are the owner's to write; they do not lay the
//   text out again (the padding counts at the next layout and when measured).
#pragma once

#include <memory>

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"

namespace VK50 {

class TTextGraphic {
 public:
  enum : int {
    kHAlignLeft = 0,
    kHAlignCenter = 1,
    kHAlignRight = 2,
    kVAlignTop = 0,
    kVAlignCenter = 4,
    kVAlignBottom = 8,
    kNoWrap = 16,
    kAutoHeight = 32
  };

  TTextGraphic() = default;
  virtual ~TTextGraphic() = default;
  TTextGraphic(const TTextGraphic&) = delete;
  TTextGraphic& operator=(const TTextGraphic&) = delete;

  // Draws the laid-out text at a position: in the renderer's current
  // translation (a window's own space), or as a device position when
  // absolute. Lines whose top lies below limit are not drawn; a scale of 0
  // or below draws nothing; alpha multiplies every colour's alpha.
  virtual void Draw(float x, float y, int limit, float scale, float alpha, bool absolute);

  // A laid-out text (the installed kind) with the given settings, laid out.
  // An empty font name is the default font "__DEFAULT".
  static std::shared_ptr<TTextGraphic> Create(const TString& text, int wrapWidth, int boxHeight, int flags,
                                              const TString& fontName, int fontSize, const TColor& colour);

  // Every setter stores its value and lays the text out again when it differs.
  void SetText(const TString& text);
  void SetFont(const TString& fontName);
  void SetSize(int fontSize);
  void SetColor(const TColor& colour);
  void SetOutlineSize(float size);
  void SetOutlineColor(const TColor& colour);
  void SetWrapSize(int width, int height);
  void SetFlags(int flags);
  // Turns the drawing by angle degrees about (originX, originY); an angle
  // within 0.0001 of a whole turn stores exactly cos 1 and sin 0.
  void SetRotation(int originX, int originY, float angle);

  const TString& GetText() const { return mText; }
  const TString& GetFontName() const { return mFontName; }
  int GetSize() const { return mFontSize; }
  const TColor& GetColor() const { return mColour; }
  float GetOutlineSize() const { return mOutlineSize; }
  const TColor& GetOutlineColor() const { return mOutlineColour; }
  int GetWrapWidth() const { return mWrapWidth; }
  int GetBoxHeight() const { return mBoxHeight; }
  int GetFlags() const { return mFlags; }
  float GetRotationCos() const { return mRotationCos; }
  float GetRotationSin() const { return mRotationSin; }
  int GetRotationOriginX() const { return mRotationOriginX; }
  int GetRotationOriginY() const { return mRotationOriginY; }

  int GetLinePadding() const { return mLinePadding; }
  void SetLinePadding(int pixels) { mLinePadding = pixels; }
  // Scroll position in lines: the whole part is the first line drawn, the
  // fraction moves the text up.
  float GetFirstLine() const { return mFirstLine; }
  void SetFirstLine(float line) { mFirstLine = line; }
  const TString& GetHoveredLink() const { return mHoveredLink; }

  // Lays the text out from scratch.
  virtual void Layout() {}
  virtual int GetLineCount() const { return 0; }
  // The first line index from which the rest of the text fits the box at a
  // scale; 0 when everything fits.
  virtual int GetScrollLimit(float) const { return 0; }
  // The laid-out text's rectangle at a scale, from the first shown line.
  virtual TRect GetTextRect(float) const { return TRect(0, 0, 0, 0); }
  // boxHeight := the lines' height with their padding; answers it.
  virtual int UpdateHeight() { return mBoxHeight; }
  // The id of the link area under a point of the text's own space; empty
  // outside links.
  virtual TString GetLinkAt(const TVec2&) const { return TString(); }
  // Hovered link := the link under the point, or none without a point;
  // true when it changed.
  bool UpdateHover(const TVec2* point);
  // The base font, or else the fallback font, has a glyph for the code point.
  virtual bool HasGlyph(std::uint32_t) const { return false; }

  // The kind Create makes; null puts back the text that lays out nothing.
  using TFactory = std::shared_ptr<TTextGraphic> (*)();
  static void SetFactory(TFactory factory);

 protected:
  TString mText;
  int mWrapWidth = 0;
  int mBoxHeight = 0;
  float mRotationCos = 1.0f, mRotationSin = 0.0f;
  int mRotationOriginX = 0, mRotationOriginY = 0;
  int mLinePadding = 0;
  TString mFontName;
  int mFontSize = 0;
  TColor mColour;
  float mOutlineSize = 0;
  TColor mOutlineColour{0, 0, 0, 0};
  float mFirstLine = 0;
  TString mHoveredLink;
  int mFlags = 0;
};

}  // namespace VK50
