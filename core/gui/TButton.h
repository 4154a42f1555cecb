// The clickable button: a layered window with the dialog roles default
// (0x40000), cancel (0x80000), close (0x20000) and send-to-parent (0x10000),
// and an action run when it is pressed. Pressing posts a kButtonPress message
// named with the button's name; a close button also asks its dialog to close.
//
// This is the part dialogs rely on (hot keys, Enter and Escape); looks,
// states, masks, sounds and the Lua command come with the widget set.
//
// Rules: main thread only; the action may remove the button from the screen
// tree, which DoAction reports.
#pragma once

#include <functional>

#include "core/gui/TLayeredWindow.h"

namespace VK50 {

enum : std::uint32_t {
  kButtonSendToParent = 0x10000,
  kButtonClose = 0x20000,
};

// The script creator of the type "Button"; its address is TButton's type
// identity.
TWindow* Button();

class TButton : public TLayeredWindow {
 public:
  using TAction = std::function<void(TButton* button)>;

  TButton() = default;
  TString GetClassName() const override { return "TButton"; }
  bool IsA(TTypeIdentity identity) const override;
  bool IsKindOf(TTypeIdentity identity) const override { return IsA(identity); }

  // Runs the action; true when the button is still in the screen's tree and
  // its modal window is the top one.
  virtual bool Click();
  // Posts the close request (close buttons) and the kButtonPress message,
  // runs the action; true when the action took the button out of the
  // screen's tree.
  bool DoAction();
  void SetAction(TAction action) { mAction = std::move(action); }

 private:
  bool IsUnderScreen() const;

  TAction mAction;
};

// The window when it is a button, else null.
TButton* CastToButton(TWindow* window);

}  // namespace VK50
