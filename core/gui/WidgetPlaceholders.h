// Stand-ins for the widget classes that the GUI script names but that the
// window system does not have yet: each script type below makes a plain
// window, and the widget operations the GUI functions reach (labels,
// images, toggle state, Lua commands) find no widget and do nothing. Each
// is replaced by its widget class's creator or operation when the widget
// lands.
//
// Rules: main thread only; creators answer a new window the caller owns.
#pragma once

#include <memory>

#include "core/foundation/TString.h"

namespace VK50 {

class TButton;
class TLuaFunction;
class TWindow;

// Script types "Text", "TextEdit", "TextScroller", "Scroller" and "XSellWindow".
TWindow* TextPlaceholder();
TWindow* TextEditPlaceholder();
TWindow* TextScrollerPlaceholder();
TWindow* ScrollerPlaceholder();
TWindow* XSellWindowPlaceholder();

// The label of a text window or a button; false for other windows.
bool GetWindowLabel(TWindow* window, TString& label);
bool SetWindowLabel(TWindow* window, const TString& label);
// A toggle button's on state.
bool GetButtonOn(TButton* button);
void SetButtonOn(TButton* button, bool on);
// The button runs the Lua function when pressed (replacing its action).
void SetButtonCommand(TButton* button, const std::shared_ptr<TLuaFunction>& command);

}  // namespace VK50
