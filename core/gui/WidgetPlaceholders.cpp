#include "core/gui/WidgetPlaceholders.h"

#include "core/gui/TWindow.h"

namespace VK50 {

TWindow* TextScrollerPlaceholder() { return Window(); }
TWindow* ScrollerPlaceholder() { return Window(); }

}  // namespace VK50
