#include "core/render/TTextGraphic.h"

namespace VK50 {

TTextGraphic* TTextGraphic::Create(const TString& text, int, int, int, const TString&, int, const TColor&) {
  auto* graphic = new TTextGraphic;
  graphic->SetText(text);
  return graphic;
}

}  // namespace VK50
