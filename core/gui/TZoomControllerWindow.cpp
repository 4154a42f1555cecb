/*
 * Routes this window's mouse and gesture events to the shared zoom controller, mapping mouse
 * points to the screen with LocalToScreen first. Mouse tracking turns on once a move pans and
 * turns off on release or leave.
 */
#include "core/gui/TZoomControllerWindow.h"

#include "core/gui/TZoomController.h"

namespace VK50 {

TWindow* ZoomControllerWindow() { return new TZoomControllerWindow; }

TZoomControllerWindow::TZoomControllerWindow() {
  SetZoomable(true, false);
  TZoomController* controller = TZoomController::Get();
  controller->AttachAnimTask();
  controller->Reset();
  controller->SetEnabled(1);
}

TZoomControllerWindow::~TZoomControllerWindow() { TZoomController::Get()->Reset(); }

bool TZoomControllerWindow::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&ZoomControllerWindow) || TWindow::IsA(identity);
}

bool TZoomControllerWindow::OnMouseDown(const TPoint& point) {
  TZoomController::Get()->Press(LocalToScreen(point));
  // Answering false lets the press reach the windows below.
  return false;
}

bool TZoomControllerWindow::OnMouseMove(const TPoint& point) {
  if (!TZoomController::Get()->Drag(LocalToScreen(point))) return false;
  SetMouseTracking(true);
  return true;
}

bool TZoomControllerWindow::OnMouseUp(const TPoint& point) {
  (void)point;
  SetMouseTracking(false);
  TZoomController* controller = TZoomController::Get();
  const std::int32_t state = controller->GetState();
  // An idle controller has nothing to end. Otherwise it goes idle, and the release counts as
  // consumed only after a pan or pinch, not after a plain press.
  if (state == kZoomIdle) return false;
  controller->SetState(kZoomIdle);
  return state == kZoomPanning || state == kZoomPinching;
}

bool TZoomControllerWindow::OnMouseLeave() {
  SetMouseTracking(false);
  // Leaving the window ends any pan or pinch and sends its end message.
  TZoomController::Get()->SetState(kZoomIdle);
  return false;
}

bool TZoomControllerWindow::OnGesture(const std::shared_ptr<TGesture>& gesture) {
  return gesture != nullptr && TZoomController::Get()->OnGesture(*gesture);
}

TZoomController* TZoomControllerWindow::GetZoomController() { return TZoomController::Get(); }

}  // namespace VK50
