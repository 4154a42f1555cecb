#include "core/gui/WidgetPlaceholders.h"

#include "core/gui/TWindow.h"

namespace VK50 {

TWindow* TextPlaceholder() { return Window(); }
TWindow* TextEditPlaceholder() { return Window(); }
TWindow* TextScrollerPlaceholder() { return Window(); }
TWindow* ScrollerPlaceholder() { return Window(); }

}  // namespace VK50
