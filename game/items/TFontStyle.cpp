/*
 * Reads a font description from the array entries of a Lua table into a TFontStyle, and builds the
 * outline markup that goes in front of a text.
 */
#include "game/items/TFontStyle.h"

#include <cmath>

#include "core/foundation/TColor.h"
#include "core/foundation/TVec.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TPoint.h"
#include "core/script/TLuaObjectWrapper.h"

namespace {

// A table number truncated into the 32-bit range; not a number keeps the
// present value.
std::int32_t IntAt(const VK50::TLuaTable& table, int index, std::int32_t present) {
  // The present value is passed as the default, so a missing entry keeps it; a NaN entry keeps it
  // too instead of being truncated.
  const double value = table.GetNumberAt(index, present);
  return std::isnan(value) ? present : VK50::TruncateToInt32(value);
}

VK50::TColor ColorAt(const VK50::TLuaTable& table, int index, const VK50::TColor& present) {
  // The present colour's four channels are the default for the read.
  const VK50::TVec4 v = table.GetVec4At(index, VK50::TVec4(present.r, present.g, present.b, present.a));
  return VK50::TColor(v.x, v.y, v.z, v.w);
}

}  // namespace

void TFontStyle::ReadFromTable(const VK50::TLuaTable* table) {
  if (table == nullptr) return;
  font = table->GetStringAt(1, font);
  size = IntAt(*table, 2, size);
  color = ColorAt(*table, 3, color);
  outlineSize = IntAt(*table, 4, outlineSize);
  outlineColor = ColorAt(*table, 5, outlineColor);
}

VK50::TString TFontStyle::WrapWithOutline(const VK50::TString& text) const {
  if (outlineSize < 1) return text;
  // Each channel goes through ChannelToByte and prints as two hex digits; for example, bytes 255,
  // 0, 0, 255 with size 2 give color="ff0000ff" size='2'.
  return VK50::TString::Printf("<outline color=\"%.2x%.2x%.2x%.2x\" size='%d'>", VK50::ChannelToByte(outlineColor.r),
                               VK50::ChannelToByte(outlineColor.g), VK50::ChannelToByte(outlineColor.b),
                               VK50::ChannelToByte(outlineColor.a), outlineSize) +
         text;
}
