#include "core/gui/WidgetPlaceholders.h"

#include "core/gui/TButton.h"
#include "core/gui/TWindow.h"
#include "core/script/TLuaObjectWrapper.h"

namespace VK50 {

TWindow* TextPlaceholder() { return Window(); }
TWindow* TextEditPlaceholder() { return Window(); }
TWindow* TextScrollerPlaceholder() { return Window(); }
TWindow* ScrollerPlaceholder() { return Window(); }
TWindow* XSellWindowPlaceholder() { return Window(); }

bool GetWindowLabel(TWindow* /*window*/, TString& /*label*/) { return false; }
bool SetWindowLabel(TWindow* /*window*/, const TString& /*label*/) { return false; }
bool GetButtonOn(TButton* /*button*/) { return false; }
void SetButtonOn(TButton* /*button*/, bool /*on*/) {}

void SetButtonCommand(TButton* button, const std::shared_ptr<TLuaFunction>& command) {
  button->SetAction([command](TButton*) { command->Call(0, 0); });
}

}  // namespace VK50
