// A spline path of the spline-moving item: base points with their handles,
// timing and turning, the cubic Bézier segments between them, the walk along
// a segment at a speed with an acceleration, the path angle, and the frame a
// point chooses. Plain values and functions; a spline is used by one thread
// at a time (its walk tables fill as it is evaluated).
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/TVec.h"

struct TSplinePoint {
  // 1 "Corner", 2 "BezierCorner", 3 "Bezier" (the editor's handle kinds).
  std::int32_t type = 3;
  std::int32_t x = 0, y = 0;
  std::int32_t vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  float acceleration = 0;
  std::int32_t nextFrame = 0;
  // Milliseconds.
  std::int32_t morphTime = 0;
  float angleFactor = 0;
  std::int32_t angleMorphTime = 0;
  // Pixels per second, and the second at which the item passes the point.
  float speed = 0;
  float time = 0;
};

// What the walk along one segment has passed: the curve parameter after
// every kStride steps of 0.1 pixel, for the control points it was made for.
struct TSplineWalk {
  static constexpr std::int64_t kStride = 32;
  float controls[8] = {};
  std::vector<float> u;
};

struct TSpline {
  static constexpr std::int32_t kMoveDefault = 1;
  static constexpr std::int32_t kMoveTangentDirection = 2;

  std::vector<TSplinePoint> points;
  std::int32_t anchorX = 0, anchorY = 0;
  std::int32_t moveType = kMoveDefault;
  float length = 0;
  float maxTime = 0;
  // Filled by the evaluations as they walk (one per segment), so that a
  // later evaluation starts from the nearest point already passed instead
  // of the segment's start; checked against the segment's control points on
  // every use. A spline is evaluated by one thread at a time.
  mutable std::vector<TSplineWalk> walks;
};

// Where the item is at a time along the path.
struct TSplineState {
  VK50::TVec2 position;
  // Radians: the turned path angle (moveType "TangentDirection"), else 0.
  float angle = 0;
  std::int32_t segment = 0;
  // The sprite's offset so that the anchor sits on the path.
  VK50::TVec2 offset;
};

// The frame a time chooses and the cross-fade from the frame before.
struct TSplineFrame {
  std::int32_t frame = 0;
  std::int32_t previous = -1;
  // Seconds into the cross-fade, and its length.
  float progress = 0;
  float morphTime = 0;
};

// Point of segment i (point i to i + 1) at u in [0, 1]; the first segment
// leaves along its first point's first handle, every other along the second.
VK50::TVec2 SplineCurvePoint(const TSpline& spline, int segment, float u);
// The segment's four control points (start, its outgoing handle, the end's
// incoming handle, end); false when there is no such segment.
bool SplineSegmentControls(const TSpline& spline, int segment, VK50::TVec2 (&controls)[4]);
VK50::TVec2 SplineCurveDerivative(const TSpline& spline, int segment, float u);
// The curve parameter after covering the distance from the segment's start
// in steps of 0.1 pixel of curve length (the last step may pass it). The
// walk resumes from the segment's table, which gives the same parameter as
// stepping from the start.
float SplineParameterAt(const TSpline& spline, int segment, float distance);
// The tangent direction turned by the point's angle factor (blended from the
// previous point's over its angleMorphTime after it is passed, measured with
// the time t).
float SplinePathAngle(const TSpline& spline, int segment, float u, float t);
// False without points.
bool EvaluateSpline(const TSpline& spline, float t, TSplineState& state);
// The frame drawn at the time: each point's nextFrame (when not negative)
// holds from that point on; the cross-fade length is the morphTime of the
// evaluated segment's point.
TSplineFrame ChooseSplineFrame(const TSpline& spline, float t, int evaluatedSegment);
