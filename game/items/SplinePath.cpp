/*
 * Evaluates a spline's cubic Bezier segments and moves an item along them by time. Segment i runs
 * from point i to point i+1; its inner controls are the first handle of point 0 or the second
 * handle of a later point, then the next point's first handle. EvaluateSpline finds the segment
 * whose time range holds t, turns elapsed time into travelled distance, maps that to a curve
 * parameter with SplineParameterAt and returns position and, in tangent mode, angle.
 * SplineParameterAt walks the parameter in fixed-length steps and caches every kStride-th step in
 * the spline's walks, reset when the controls change. ChooseSplineFrame picks the animation frame
 * from the same times.
 */
#include "game/items/SplinePath.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"

using VK50::TVec2;

namespace {

// Curve length covered by one step of the parameter walk.
constexpr float kStepPixels = 0.1f;
// 400 km of curve: no real path comes near it.
constexpr std::int64_t kMaxSteps = std::int64_t{1} << 22;

// The four Bezier control points of one segment.
struct TControl {
  TVec2 p0, p1, p2, p3;
};

// Callers check HasSegment first; no bounds check is made here.
TControl ControlsOf(const TSpline& spline, int segment) {
  const TSplinePoint& a = spline.points[static_cast<std::size_t>(segment)];
  const TSplinePoint& b = spline.points[static_cast<std::size_t>(segment) + 1];
  // Only segment 0 takes its starting handle from vx1/vy1; later segments use the second handle,
  // vx2/vy2.
  const TVec2 p1 = segment == 0 ? TVec2(static_cast<float>(a.vx1), static_cast<float>(a.vy1))
                                : TVec2(static_cast<float>(a.vx2), static_cast<float>(a.vy2));
  return {TVec2(static_cast<float>(a.x), static_cast<float>(a.y)), p1,
          TVec2(static_cast<float>(b.vx1), static_cast<float>(b.vy1)),
          TVec2(static_cast<float>(b.x), static_cast<float>(b.y))};
}

TVec2 Lerp(const TVec2& a, const TVec2& b, float u) { return TVec2(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u); }

// A segment needs a following point: n points give segments 0 to n-2.
bool HasSegment(const TSpline& spline, int segment) {
  return segment >= 0 && static_cast<std::size_t>(segment) + 1 < spline.points.size();
}

}  // namespace

// Bernstein form; u is not clamped, so values outside 0..1 extrapolate. Example: u = 0 gives p0
// and u = 1 gives p3.
TVec2 SplineCurvePoint(const TSpline& spline, int segment, float u) {
  if (!HasSegment(spline, segment)) return TVec2();
  const TControl c = ControlsOf(spline, segment);
  const float v = 1 - u;
  const float b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
  return TVec2(b0 * c.p0.x + b1 * c.p1.x + b2 * c.p2.x + b3 * c.p3.x,
               b0 * c.p0.y + b1 * c.p1.y + b2 * c.p2.y + b3 * c.p3.y);
}

bool SplineSegmentControls(const TSpline& spline, int segment, TVec2 (&controls)[4]) {
  if (!HasSegment(spline, segment)) return false;
  const TControl c = ControlsOf(spline, segment);
  controls[0] = c.p0;
  controls[1] = c.p1;
  controls[2] = c.p2;
  controls[3] = c.p3;
  return true;
}

// Derivative with respect to u; its length is the speed in pixels per unit of u, zero for an
// invalid segment.
TVec2 SplineCurveDerivative(const TSpline& spline, int segment, float u) {
  if (!HasSegment(spline, segment)) return TVec2();
  const TControl c = ControlsOf(spline, segment);
  const float v = 1 - u;
  const float d0 = 3 * v * v, d1 = 6 * u * v, d2 = 3 * u * u;
  return TVec2(d0 * (c.p1.x - c.p0.x) + d1 * (c.p2.x - c.p1.x) + d2 * (c.p3.x - c.p2.x),
               d0 * (c.p1.y - c.p0.y) + d1 * (c.p2.y - c.p1.y) + d2 * (c.p3.y - c.p2.y));
}

// Returns the parameter reached after walking the given distance from the segment's start, in
// 0..1.
float SplineParameterAt(const TSpline& spline, int segment, float distance) {
  if (!HasSegment(spline, segment)) return 0;
  const TControl c = ControlsOf(spline, segment);
  // The derivative's coefficients, so that each step costs a few products.
  const TVec2 a(3 * (c.p1.x - c.p0.x), 3 * (c.p1.y - c.p0.y));
  const TVec2 b(3 * (c.p2.x - c.p1.x), 3 * (c.p2.y - c.p1.y));
  const TVec2 d(3 * (c.p3.x - c.p2.x), 3 * (c.p3.y - c.p2.y));
  // The steps are counted, not summed: a float sum of 0.1 stops growing on
  // long distances, and a step too small to change u ends the walk.
  const double wanted = std::isfinite(distance) && distance > 0 ? std::ceil(distance / kStepPixels) : 0;
  // Each step moves u by 0.1 pixel over the local speed, so about 250 steps cover 25 pixels; zero,
  // negative or non-finite distances give 0 steps and u = 0.
  const std::int64_t steps = std::min<std::int64_t>(VK50::TruncateToInteger<std::int64_t>(wanted), kMaxSteps);

  // One cached walk per segment; the cache grows to points-1 entries on first use.
  if (spline.walks.size() < spline.points.size() - 1) spline.walks.resize(spline.points.size() - 1);
  TSplineWalk& walk = spline.walks[static_cast<std::size_t>(segment)];
  const float controls[8] = {c.p0.x, c.p0.y, c.p1.x, c.p1.y, c.p2.x, c.p2.y, c.p3.x, c.p3.y};
  // Cache entries hold only for the controls they were walked on; any change restarts the cache at
  // u = 0.
  if (walk.u.empty() || !std::equal(controls, controls + 8, walk.controls)) {
    std::copy(controls, controls + 8, walk.controls);
    walk.u.assign(1, 0.0f);
  }
  // Resume from the furthest entry not past the wanted step count: the walk
  // from there is the very walk from the start.
  const std::int64_t entry =
      std::min<std::int64_t>(steps / TSplineWalk::kStride, static_cast<std::int64_t>(walk.u.size()) - 1);
  float u = walk.u[static_cast<std::size_t>(entry)];
  for (std::int64_t k = entry * TSplineWalk::kStride; k < steps && u < 1; ++k) {
    const float v = 1 - u;
    const float dx = v * v * a.x + 2 * u * v * b.x + u * u * d.x;
    const float dy = v * v * a.y + 2 * u * v * b.y + u * u * d.y;
    const float speed2 = dx * dx + dy * dy;
    // Where the curve stands still (a handle on its point) the step would
    // be endless: the walk creeps on instead of jumping to the end.
    const float next = u + (speed2 > 1e-12f ? std::sqrt(kStepPixels * kStepPixels / speed2) : 1e-3f);
    if (next == u) break;
    u = next;
    // u is stored after each kStride-th step only when it extends the cache by one, so entry j
    // always holds u after j*kStride steps.
    if ((k + 1) % TSplineWalk::kStride == 0 &&
        static_cast<std::int64_t>(walk.u.size()) == (k + 1) / TSplineWalk::kStride) {
      walk.u.push_back(u);
    }
  }
  // The last step may overshoot, so the result is clamped to 1.
  return u < 1 ? u : 1;
}

float SplinePathAngle(const TSpline& spline, int segment, float u, float t) {
  if (!HasSegment(spline, segment)) return 0;
  const TControl c = ControlsOf(spline, segment);
  // De Casteljau: q0 and q1 are the last two intermediate points, and their direction is the
  // curve's tangent at u.
  const TVec2 ab = Lerp(c.p0, c.p1, u), bc = Lerp(c.p1, c.p2, u), cd = Lerp(c.p2, c.p3, u);
  const TVec2 q0 = Lerp(ab, bc, u), q1 = Lerp(bc, cd, u);
  const float e = std::atan2(q1.y - q0.y, q1.x - q0.x);
  const TSplinePoint& point = spline.points[static_cast<std::size_t>(segment)];
  // The factor blends from the previous point's over angleMorphTime milliseconds after this
  // point's time. Example: factors 0 then 1, morph 500, at 250 ms past gives f = 0.5.
  const float previous = segment > 0 ? spline.points[static_cast<std::size_t>(segment) - 1].angleFactor
                                     : point.angleFactor;
  float f = point.angleFactor;
  const float sinceMs = (t - point.time) * 1000.0f;
  if (point.angleMorphTime > 0 && sinceMs >= 0 && sinceMs < static_cast<float>(point.angleMorphTime)) {
    f = previous + (point.angleFactor - previous) * sinceMs / static_cast<float>(point.angleMorphTime);
  }
  // atan2 gives -π..π, so the second branch is taken only when e is exactly -π; otherwise the
  // angle is e scaled by f.
  return -e < VK50::kPi ? e * f : -(2 * VK50::kPi - f * (2 * VK50::kPi + e));
}

bool EvaluateSpline(const TSpline& spline, float t, TSplineState& state) {
  const std::vector<TSplinePoint>& p = spline.points;
  // Only a spline with no points returns false.
  if (p.empty()) return false;
  const int last = static_cast<int>(p.size()) - 1;
  const bool turning = spline.moveType == TSpline::kMoveTangentDirection;
  // Reset on each call, so fields not set below keep TSplineState's defaults.
  state = TSplineState();
  state.position = TVec2(static_cast<float>(p[0].x), static_cast<float>(p[0].y));
  // The anchor is the sprite's point that rides on the path, wherever it is.
  state.offset = TVec2(static_cast<float>(-spline.anchorX), static_cast<float>(-spline.anchorY));
  // A single point: the item sits on it.
  if (last == 0) return true;
  // Time 0 stays at the first point, turned along the start of the first segment.
  if (t == 0) {
    if (turning) state.angle = SplinePathAngle(spline, 0, 0, t);
    return true;
  }
  // At or past maxTime the item is at the last point, turned along the end of the last segment.
  if (t >= spline.maxTime) {
    if (turning) state.angle = SplinePathAngle(spline, last - 1, 1, t);
    state.position = TVec2(static_cast<float>(p[last].x), static_cast<float>(p[last].y));
    state.segment = last;
    return true;
  }
  for (int i = 0; i < last; ++i) {
    // The first segment whose time range holds t wins; a t on a shared boundary picks the earlier
    // segment.
    if (!(p[i].time <= t && t <= p[i + 1].time)) continue;
    const float tau = t - p[i].time;
    // Distance under constant acceleration: ½·a·τ² + v·τ. Example: speed 100, acceleration 0 and τ
    // = 0.5 s give 50 pixels.
    const float distance = 0.5f * p[i].acceleration * tau * tau + p[i].speed * tau;
    const float u = SplineParameterAt(spline, i, distance);
    if (turning) state.angle = SplinePathAngle(spline, i, u, t);
    state.position = SplineCurvePoint(spline, i, u);
    state.segment = i;
    return true;
  }
  // Between the last point's time and MaxTime no segment holds the time: the
  // item stays at the first point for this evaluation.
  return true;
}

TSplineFrame ChooseSplineFrame(const TSpline& spline, float t, int evaluatedSegment) {
  TSplineFrame result;
  const std::vector<TSplinePoint>& p = spline.points;
  if (p.empty()) return result;
  // A negative nextFrame keeps the frame in effect; a negative one on point 0 starts at frame 0.
  std::int32_t current = p[0].nextFrame >= 0 ? p[0].nextFrame : 0;
  std::int32_t previous = -1;
  const int last = static_cast<int>(p.size()) - 1;
  for (int i = 0; i < last; ++i) {
    if (i > 0 && p[i].nextFrame >= 0) current = p[i].nextFrame;
    // Example: nextFrames 2, -1, 5 and t inside segment 1 give frame 2 with previous 2.
    if (p[i].time <= t && t <= p[i + 1].time) {
      result.frame = current;
      result.previous = i > 0 ? previous : -1;
      result.progress = t - p[i].time;
      // morphTime comes from the segment EvaluateSpline reported, milliseconds to seconds, and
      // keeps its default when that index is outside the points.
      if (evaluatedSegment >= 0 && evaluatedSegment <= last) {
        result.morphTime = static_cast<float>(p[static_cast<std::size_t>(evaluatedSegment)].morphTime) / 1000.0f;
      }
      return result;
    }
    previous = current;
  }
  // Past every segment's time range, the last point's frame applies when it sets one.
  if (last > 0 && p[last].nextFrame >= 0) current = p[last].nextFrame;
  result.frame = current;
  return result;
}
