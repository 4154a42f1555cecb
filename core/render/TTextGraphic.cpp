#include "core/render/TTextGraphic.h"

namespace VK50 {

TTextGraphic* TTextGraphic::Create(const TString& text, int, int, int alignment, const TString& fontName, int fontSize,
                                   const TColor& color) {
  auto* graphic = new TTextGraphic;
  graphic->SetText(text);
  graphic->SetFlags(alignment);
  graphic->SetFont(fontName);
  graphic->SetSize(fontSize);
  graphic->SetColor(color);
  return graphic;
}

}  // namespace VK50
