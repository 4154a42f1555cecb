// The process-wide zoom and pan state through which zoomable windows are
// drawn and hit-tested. This is the part the window tree uses: the point and
// rectangle mappings and the two matrices. Until zooming exists every
// mapping and matrix is the identity.
//
// Rules: one instance, made on first use by Get and destroyed at program
// exit; main thread only.
#pragma once

#include "core/foundation/TMat.h"
#include "core/foundation/TRect.h"
#include "core/gui/TPoint.h"

namespace VK50 {

class TZoomController {
 public:
  static TZoomController* Get();

  // Screen to content, truncated toward zero.
  void TransformPoint(const TPoint& in, TPoint& out) const;
  // Content to screen, truncated toward zero.
  void InverseTransformPoint(const TPoint& in, TPoint& out) const;
  TRect TransformRect(const TRect& rect) const;
  TRect InverseTransformRect(const TRect& rect) const;
  void GetContentToScreenMatrix(TMat4& out) const;
  void GetScreenToContentMatrix(TMat4& out) const;

  TZoomController(const TZoomController&) = delete;
  TZoomController& operator=(const TZoomController&) = delete;

 private:
  TZoomController() = default;
};

}  // namespace VK50
