// The game's font description with an outline: the font name, pixel size
// and colour of a text, and the size and colour of its outline. The count
// text of inventory items and the credits use it; WrapWithOutline puts the
// outline markup in front of a text for the text layout.
#pragma once

#include <cstdint>

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"

namespace VK50 {
class TLuaTable;
}

class TFontStyle {
 public:
  virtual ~TFontStyle() = default;

  // The array entries of a description table: [1] font name, [2] size, [3]
  // colour {r, g, b, a}, [4] outline size, [5] outline colour. A missing
  // entry or colour component keeps the present value; a null table changes
  // nothing. Sizes are truncated.
  void ReadFromTable(const VK50::TLuaTable* table);

  // Without an outline (size below 1) the text itself; otherwise
  // "<outline color=\"rrggbbaa\" size='n'>" followed by the text (the
  // markup runs to the text's end, no closing tag).
  VK50::TString WrapWithOutline(const VK50::TString& text) const;

  VK50::TString font;
  std::int32_t size = 16;
  VK50::TColor color{1, 1, 1, 1};
  std::int32_t outlineSize = 0;
  VK50::TColor outlineColor;
};
