// The debug switch: the developer dialog for jumping between levels (script
// type "DebugSwitch", opened by "RunDebugSwitch" through
// "scripts/base/debug/debugswitch.lua"). Its slider "switchlevelslider"
// scrolls the tall game item "it_debug_switch_buttons" that carries the
// level buttons, and the Lua "EnableLevelButton"(name) turns a level button
// below the window on.
//
// "EnableLevelButton" serves the newest window that defined it and does
// nothing once that window is destroyed. Main thread only.
#pragma once

#include "core/foundation/TString.h"
#include "core/gui/TWindow.h"

VK50::TWindow* DebugSwitch();

class TDebugSwitch : public VK50::TWindow {
 public:
  static constexpr const char* kSliderName = "switchlevelslider";
  static constexpr const char* kButtonsName = "it_debug_switch_buttons";

  TDebugSwitch() = default;
  ~TDebugSwitch() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&DebugSwitch); }
  static TDebugSwitch* Cast(VK50::TWindow* window);

  VK50_WINDOW_KIND("TDebugSwitch")
  // Defines "EnableLevelButton" in the GUI script for this window.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // Only the value changes of "switchlevelslider" (a slider below this
  // window) are handled: they scroll the buttons.
  bool OnMessage(VK50::TMessage* message) override;
  bool OnMouseMove(const VK50::TPoint& point) override;

  // The named window below this one, when it is a button, is turned on.
  void EnableLevelButton(const VK50::TString& name);
  // Value 0 puts the strip's top at 0, value 1 its bottom on this window's
  // bottom; the strip keeps its x.
  void ScrollButtons(float value);
};
