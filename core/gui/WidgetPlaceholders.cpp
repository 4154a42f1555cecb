/*
 * The script type "TextEdit" makes a plain window through Window().
 */
#include "core/gui/WidgetPlaceholders.h"

#include "core/gui/TWindow.h"

namespace VK50 {

TWindow* TextEditPlaceholder() { return Window(); }

}  // namespace VK50
