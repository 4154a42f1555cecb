#include "game/items/TFontStyle.h"

namespace {

unsigned Byte(float component) { return static_cast<unsigned>(static_cast<int>(component * 255.0f)) & 0xffu; }

}  // namespace

VK50::TString TFontStyle::WrapWithOutline(const VK50::TString& text) const {
  if (outlineSize < 1) return text;
  return VK50::TString::Printf("<outline color=\"%.2x%.2x%.2x%.2x\" size='%d'>", Byte(outlineColor.r),
                               Byte(outlineColor.g), Byte(outlineColor.b), Byte(outlineColor.a), outlineSize) +
         text;
}
