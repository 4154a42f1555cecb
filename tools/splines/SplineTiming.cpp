/*
 * Measures and times spline segments by sampling SplineCurvePoint at a fixed parameter step, and
 * finds where the editor inserts a new point. ForEachSample drives both SplineSegmentLength and
 * FindSplineInsertPoint. ComputeSplineTimes adds the segment lengths together and turns them into
 * the arrival speed and time of each point under constant acceleration per segment.
 * SplitSplineSegment derives an inserted point's handles from SplineSegmentControls, and
 * FindSplineInsertPoint calls it for each sample that comes nearer to the mouse.
 */
#include "tools/splines/SplineTiming.h"

#include <cmath>
#include <cstdint>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TruncateToInt32.h"

using VK50::TVec2;

namespace {

TVec2 Lerp(const TVec2& a, const TVec2& b, float u) { return TVec2(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u); }

float Distance(const TVec2& a, const TVec2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Samples are counted rather than summed, so that every step size gives its
// exact number of samples below 1.
template <typename Visit>
void ForEachSample(float dT, Visit&& visit) {
  for (std::int64_t k = 0;; ++k) {
    // k times dT is worked in double, so no rounding builds up from repeated adding: a dT of 0.25
    // visits 0, 0.25, 0.5 and 0.75, then stops at 1.
    const float u = static_cast<float>(static_cast<double>(k) * dT);
    if (u >= 1.0f) break;
    visit(u);
  }
}

}  // namespace

float CheckedSplineStep(double step, float fallback, const char* key) {
  // A zero, negative, NaN or infinite step is rejected; with a step of 0 the sampling loop would
  // never reach 1.
  if (std::isfinite(step) && step >= kMinSplineStep) return static_cast<float>(step);
  VK50::Log(VK50::FormatString("Warning: TSplineEditor: %s = %f is unusable, using %f", VK50::TString(key), step,
                               static_cast<double>(fallback)));
  return fallback;
}

float SplineSegmentLength(const TSpline& spline, int segment, float dT) {
  // Segment i runs from point i to point i+1, so the last valid index is the point count minus 2.
  if (segment < 0 || static_cast<std::size_t>(segment) + 1 >= spline.points.size()) return 0;
  float length = 0;
  bool first = true;
  TVec2 previous;
  ForEachSample(dT, [&](float u) {
    const TVec2 at = SplineCurvePoint(spline, segment, u);
    // The first sample has no predecessor and adds no length.
    if (!first) length += Distance(previous, at);
    first = false;
    previous = at;
  });
  return length;
}

void ComputeSplineTimes(TSpline& spline, float dT) {
  spline.maxTime = 0;
  spline.length = 0;
  if (spline.points.size() < 2) return;
  spline.points[0].speed = 0;
  spline.points[0].time = 0;
  float v = 0;
  for (std::size_t i = 0; i + 1 < spline.points.size(); ++i) {
    const float length = SplineSegmentLength(spline, static_cast<int>(i), dT);
    spline.length += length;
    const float a = spline.points[i].acceleration;
    TSplinePoint& next = spline.points[i + 1];
    next.speed = 0;
    next.time = 0;
    // After an unreachable segment, every later point keeps the speed 0 and time 0 just set.
    if (spline.maxTime >= kSplineInfiniteTime) continue;
    if (a == 0) {
      if (v == 0) {
        spline.maxTime = kSplineInfiniteTime;
        continue;
      }
      // With no acceleration the segment is run at the constant speed v.
      spline.maxTime += length / v;
    } else {
      // Solves length = v t + a t²/2 for t. For example v 0, a 2 and length 4 give d 16 and t 2,
      // and v becomes 4 for the next segment.
      const float d = v * v + 2 * a * length;
      const float t = d < 0 ? -1.0f : (std::sqrt(d) - v) / a;
      if (t < 0) {
        spline.maxTime = kSplineInfiniteTime;
        continue;
      }
      spline.maxTime += t;
      v += a * t;
    }
    // Values beyond float range are as unreachable as a stop.
    if (!std::isfinite(spline.maxTime) || !std::isfinite(v)) {
      spline.maxTime = kSplineInfiniteTime;
      continue;
    }
    next.speed = v;
    next.time = spline.maxTime;
  }
}

bool SplitSplineSegment(const TSpline& spline, int segment, float u, TVec2& r0, TVec2& r1) {
  TVec2 c[4];
  if (!SplineSegmentControls(spline, segment, c)) return false;
  const TVec2 q0 = Lerp(c[0], c[1], u);
  const TVec2 q1 = Lerp(c[1], c[2], u);
  // Two de Casteljau levels at u: r0 and r1 are the points between which the curve point at u
  // lies, and they become its incoming and outgoing handles.
  r0 = Lerp(q0, q1, u);
  r1 = Lerp(q1, Lerp(c[2], c[3], u), u);
  return true;
}

TSplineInsertion FindSplineInsertPoint(const TSpline& spline, int mouseX, int mouseY, float dT) {
  TSplineInsertion found;
  TVec2 c[4];
  if (spline.points.size() < 2 || !SplineSegmentControls(spline, 0, c)) return found;
  const TVec2 mouse(static_cast<float>(mouseX), static_cast<float>(mouseY));
  // First candidate: point 0 itself, its handle a tenth along segment 0.
  const TVec2 handle(0.729f * c[0].x + 0.243f * c[1].x + 0.027f * c[2].x + 0.001f * c[3].x,
                     0.729f * c[0].y + 0.243f * c[1].y + 0.027f * c[2].y + 0.001f * c[3].y);
  TSplinePoint& point = found.point;
  point = TSplinePoint();
  point.x = spline.points[0].x;
  point.y = spline.points[0].y;
  point.vx1 = VK50::TruncateToInt32(handle.x);
  point.vy1 = VK50::TruncateToInt32(handle.y);
  // The outgoing handle mirrors the incoming one through point 0; the four weights above sum to 1.
  point.vx2 = VK50::TruncateToInt32(2 * c[0].x - handle.x);
  point.vy2 = VK50::TruncateToInt32(2 * c[0].y - handle.y);
  found.valid = true;
  // Point 0 sets the first best distance, so a sample has to be strictly nearer to replace it.
  float best = Distance(mouse, c[0]);
  for (std::size_t i = 0; i + 1 < spline.points.size(); ++i) {
    const int segment = static_cast<int>(i);
    ForEachSample(dT, [&](float u) {
      const TVec2 at = SplineCurvePoint(spline, segment, u);
      const float distance = Distance(mouse, at);
      // The negated test also rejects a NaN distance.
      if (!(distance < best)) return;
      best = distance;
      TVec2 r0, r1;
      SplitSplineSegment(spline, segment, u, r0, r1);
      point.x = VK50::TruncateToInt32(at.x);
      point.y = VK50::TruncateToInt32(at.y);
      point.vx1 = VK50::TruncateToInt32(r0.x);
      point.vy1 = VK50::TruncateToInt32(r0.y);
      point.vx2 = VK50::TruncateToInt32(r1.x);
      point.vy2 = VK50::TruncateToInt32(r1.y);
      found.segment = segment;
    });
  }
  return found;
}
