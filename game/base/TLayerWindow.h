// The layer window (script type "LayerWindow"): a transparent container
// that groups windows into layers. It draws nothing and lets presses and
// moves go on to the windows behind it. Main thread only.
#pragma once

#include "core/gui/TWindow.h"

VK50::TWindow* LayerWindow();

class TLayerWindow : public VK50::TWindow {
 public:
  VK50_WINDOW_KIND("TLayerWindow")
  void Draw() override {}
  bool OnMouseDown(const VK50::TPoint&) override { return false; }
  bool OnMouseMove(const VK50::TPoint&) override { return false; }
};
