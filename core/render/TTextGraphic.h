// Laid-out text, as far as the renderer's statistics overlay and the text
// sprite need it until the text layout exists: a text graphic that keeps its
// text and settings and draws nothing; its text rectangle is empty.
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

  static TTextGraphic* Create(const TString& text, int boxWidth, int boxHeight, int alignment,
                              const TString& fontName, int fontSize, const TColor& color);

  void SetText(const TString& text) { mText = text; }
  const TString& GetText() const { return mText; }
  void SetFlags(int flags) { mFlags = flags; }
  int GetFlags() const { return mFlags; }
  void SetFont(const TString& fontName) { mFontName = fontName; }
  void SetSize(int fontSize) { mFontSize = fontSize; }
  void SetColor(const TColor& color) { mColor = color; }
  const TColor& GetColor() const { return mColor; }
  void SetOutlineSize(int size) { mOutlineSize = size; }
  void SetOutlineColor(const TColor& color) { mOutlineColor = color; }
  // Turns the text by angle degrees about (originX, originY).
  void SetRotation(int originX, int originY, float angle) {
    mOriginX = originX;
    mOriginY = originY;
    mAngle = angle;
  }
  virtual TRect GetTextRect(float) { return TRect(0, 0, 0, 0); }
  // x, y, limit height, scale, alpha, two flags. Must run inside
  // TRenderer::Begin2d.
  virtual void Draw(float, float, float, float, float, int, int) {}

 private:
  TString mText;
  int mFlags = 0;
  TString mFontName;
  int mFontSize = 10;
  TColor mColor{0, 0, 0, 1};
  int mOutlineSize = 0;
  TColor mOutlineColor{0, 0, 0, 1};
  int mOriginX = 0, mOriginY = 0;
  float mAngle = 0;
};

}  // namespace VK50
