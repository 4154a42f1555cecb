#include "core/render/TTextGraphic.h"

namespace VK50 {

TTextGraphic* TTextGraphic::Create(const TString& text, int boxWidth, int boxHeight, int alignment,
                                   const TString& fontName, int fontSize, const TColor& color) {
  auto* graphic = new TTextGraphic;
  graphic->mText = text;
  graphic->SetBoxSize(boxWidth, boxHeight);
  graphic->SetAlignment(alignment);
  graphic->SetFontSize(fontSize);
  graphic->SetColor(color);
  graphic->SetFont(fontName);
  graphic->Layout();
  return graphic;
}

}  // namespace VK50
