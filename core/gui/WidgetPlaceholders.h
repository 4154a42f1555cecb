// Stand-ins for the widget classes that the GUI script names but that the
// window system does not have yet: each script type below makes a plain
// window. Each is replaced by its widget class's creator when the widget
// lands.
//
// Rules: main thread only; creators answer a new window the caller owns.
#pragma once

#include "core/foundation/TString.h"

namespace VK50 {

class TWindow;

// Script type "TextEdit".
TWindow* TextEditPlaceholder();


}  // namespace VK50
