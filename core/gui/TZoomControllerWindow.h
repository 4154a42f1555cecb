// The window that feeds pointer and gesture input to the process-wide zoom
// controller. Scripts wrap the zoomable content in it; it is zoomable itself,
// so its points are content points, mapped to the screen before they reach
// the controller. A press is never consumed: it still reaches the windows
// below; only a move that pans and the release after a pan or pinch are.
//
// Rules: main thread only. Making the window resets the controller and
// enables it; deleting it resets the controller again.
#pragma once

#include "core/gui/TWindow.h"

namespace VK50 {

// The script creator of the type "ZoomControllerWindow"; its address is
// TZoomControllerWindow's type identity.
TWindow* ZoomControllerWindow();

class TZoomControllerWindow : public TWindow {
 public:
  TZoomControllerWindow();
  ~TZoomControllerWindow() override;

  TString GetClassName() const override { return "TZoomControllerWindow"; }
  bool IsA(TTypeIdentity identity) const override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;
  bool OnGesture(const std::shared_ptr<TGesture>& gesture) override;
  TZoomController* GetZoomController() override;
  bool IsZoomControllerWindow() const override { return true; }
};

}  // namespace VK50
