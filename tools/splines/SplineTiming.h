// The spline editor's geometry and timing over a spline (SplinePath.h): the
// sampled length of a segment, the time table of a motion that starts at
// rest, the de Casteljau split that gives an inserted point its handles,
// and the insertion candidate nearest to the mouse. Plain functions of the
// data; any thread.
#pragma once

#include "core/foundation/TString.h"
#include "game/items/SplinePath.h"

// The max time of a spline whose end is never reached.
inline constexpr float kSplineInfiniteTime = 10000000.0f;
// Default parameter steps: length sampling and curve drawing.
inline constexpr float kDefaultSplineLengthStep = 0.001f;
inline constexpr float kDefaultSplineDrawStep = 0.01f;
// A step below this would sample a segment more than a million times.
inline constexpr float kMinSplineStep = 1e-6f;

// The step when it is usable (above kMinSplineStep and finite), else the
// fallback, with a log line naming the key.
float CheckedSplineStep(double step, float fallback, const char* key);

// The sum of the straight distances between B(0), B(dT), B(2 dT) ... for
// every sample below 1 (the piece to B(1) is left out); 0 for a segment the
// spline does not have. dT must be a checked step.
float SplineSegmentLength(const TSpline& spline, int segment, float dT);

// Length, max time and every point's Speed and Time for a motion starting
// at rest at point 0, each segment run at its start point's Acceleration.
// A segment that cannot be completed (no speed and no acceleration, or a
// deceleration that stops short) makes the max time kSplineInfiniteTime
// and every later point Speed 0 and Time 0. Fewer than two points: length
// and max time 0, the points untouched.
void ComputeSplineTimes(TSpline& spline, float dT);

// The incoming (r0) and outgoing (r1) handles of a point inserted at u of
// the segment; false (outputs untouched) for a segment the spline lacks.
bool SplitSplineSegment(const TSpline& spline, int segment, float u, VK50::TVec2& r0, VK50::TVec2& r1);

// Where a press in insert mode puts a new point: the point (kind 3, its
// position and handles truncated to whole pixels) and the segment after
// whose start it goes. Not valid with fewer than two points.
struct TSplineInsertion {
  TSplinePoint point;
  int segment = 0;
  bool valid = false;
};
TSplineInsertion FindSplineInsertPoint(const TSpline& spline, int mouseX, int mouseY, float dT);
