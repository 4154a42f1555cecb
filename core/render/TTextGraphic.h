// Laid-out text, as far as the renderer's statistics overlay, the immediate
// 2D drawer and the text sprite need it until the text layout exists: a text
// graphic that keeps its text and layout settings, counts its layouts and records
// where it was last asked to draw, and draws nothing.
//
// Settings (box size, alignment flags, font, size, colours, rotation) are stored by
// their setters; the caller lays the text out again (Layout) after a change.
// SetText lays out again when the text changed.
//
// Rules: main thread; the caller owns what Create returns and deletes it
// through the virtual destructor.
#pragma once

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TTextGraphic {
 public:
  virtual ~TTextGraphic() = default;

  // fontName empty: the default font. Null when the text cannot be made.
  static TTextGraphic* Create(const TString& text, int boxWidth, int boxHeight, int alignment,
                              const TString& fontName, int fontSize, const TColor& color);

  void SetText(const TString& text) {
    if (text == mText) return;
    mText = text;
    Layout();
  }
  const TString& GetText() const { return mText; }
  void Layout() { ++mLayouts; }
  int GetLayoutCount() const { return mLayouts; }

  int GetBoxWidth() const { return mBoxWidth; }
  int GetBoxHeight() const { return mBoxHeight; }
  void SetBoxSize(int width, int height) {
    mBoxWidth = width;
    mBoxHeight = height;
  }
  int GetAlignment() const { return mAlignment; }
  void SetAlignment(int flags) { mAlignment = flags; }
  int GetFontSize() const { return mFontSize; }
  void SetFontSize(int size) { mFontSize = size; }
  const TColor& GetColor() const { return mColor; }
  void SetColor(const TColor& color) { mColor = color; }
  const TString& GetFont() const { return mFontName; }
  void SetFont(const TString& fontName) { mFontName = fontName; }
  void SetOutlineSize(int size) { mOutlineSize = size; }
  void SetOutlineColor(const TColor& color) { mOutlineColor = color; }
  // Turns the text by angle degrees about (originX, originY).
  void SetRotation(int originX, int originY, float angle) {
    mOriginX = originX;
    mOriginY = originY;
    mAngle = angle;
  }
  float GetAngle() const { return mAngle; }
  // The laid-out text's rectangle at a scale; empty until text is laid out.
  virtual TRect GetTextRect(float) { return TRect(0, 0, 0, 0); }

  // Must run inside TRenderer::Begin2d.
  virtual void Draw(float x, float y, float, float scaleX, float scaleY, int, int) {
    ++mDraws;
    mLastX = x;
    mLastY = y;
    mLastScaleX = scaleX;
    mLastScaleY = scaleY;
  }
  int GetDrawCount() const { return mDraws; }
  float GetLastX() const { return mLastX; }
  float GetLastY() const { return mLastY; }
  float GetLastScaleX() const { return mLastScaleX; }
  float GetLastScaleY() const { return mLastScaleY; }

 private:
  TString mText;
  int mBoxWidth = 0, mBoxHeight = 0, mAlignment = 0, mFontSize = 0;
  TColor mColor;
  TString mFontName;
  int mOutlineSize = 0;
  TColor mOutlineColor;
  int mOriginX = 0, mOriginY = 0;
  float mAngle = 0;
  int mLayouts = 0;
  int mDraws = 0;
  float mLastX = 0, mLastY = 0, mLastScaleX = 0, mLastScaleY = 0;
};

}  // namespace VK50
