// Laid-out text, as far as the renderer's statistics overlay needs it until
// the text layout exists: a text graphic that keeps its text and draws
// nothing.
//
// Rules: main thread; the caller owns what Create returns and deletes it
// through the virtual destructor.
#pragma once

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TTextGraphic {
 public:
  virtual ~TTextGraphic() = default;

  static TTextGraphic* Create(const TString& text, int boxWidth, int boxHeight, int alignment,
                              const TString& fontName, int fontSize, const TColor& color);

  void SetText(const TString& text) { mText = text; }
  const TString& GetText() const { return mText; }
  // Must run inside TRenderer::Begin2d.
  virtual void Draw(float, float, float, float, float, int, int) {}

 private:
  TString mText;
};

}  // namespace VK50
