#include "core/gui/TZoomController.h"

namespace VK50 {

TZoomController* TZoomController::Get() {
  static TZoomController controller;
  return &controller;
}

void TZoomController::TransformPoint(const TPoint& in, TPoint& out) const { out = in; }

void TZoomController::InverseTransformPoint(const TPoint& in, TPoint& out) const { out = in; }

TRect TZoomController::TransformRect(const TRect& rect) const {
  TPoint a, b;
  TransformPoint({rect.left, rect.top}, a);
  TransformPoint({rect.right, rect.bottom}, b);
  return {a.x, a.y, b.x, b.y};
}

TRect TZoomController::InverseTransformRect(const TRect& rect) const {
  TPoint a, b;
  InverseTransformPoint({rect.left, rect.top}, a);
  InverseTransformPoint({rect.right, rect.bottom}, b);
  return {a.x, a.y, b.x, b.y};
}

void TZoomController::GetContentToScreenMatrix(TMat4& out) const { out.SetIdentity(); }

void TZoomController::GetScreenToContentMatrix(TMat4& out) const { out.SetIdentity(); }

}  // namespace VK50
