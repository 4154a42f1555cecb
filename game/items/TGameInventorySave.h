// The inventory's save text: one constructor entry per slot,
//   GameItem {name="...", x=1, y=2, w=3, h = 4, image="...", animation="...",
//   start=false, OnBeginDrag=[[...]], OnEndDrag=[[...]]},
// each entry followed by a space. Quoted values go through the game's Lua
// string escaper; hook texts sit in long brackets of a level the text does
// not close. The text is valid Lua, but the load never runs it: the reader
// accepts exactly this form and hands the values to the item constructor as
// a table. Anything else is refused. No state; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/TString.h"

struct TInventoryItemText {
  VK50::TString name;
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  VK50::TString image;
  VK50::TString animation;
  VK50::TString onBeginDrag;
  VK50::TString onEndDrag;
};

// The text in long brackets: [[text]], [=[text]=], ... with the lowest level
// the text cannot close. A text that starts with a line break gets one more
// in front, as Lua drops the first.
VK50::TString LuaLongBracket(const VK50::TString& text);

VK50::TString WriteInventoryItemText(const std::vector<TInventoryItemText>& entries);
// False (entries then undefined) when the text is not of the written form.
bool ReadInventoryItemText(const char* text, std::size_t length, std::vector<TInventoryItemText>& entries);
