// The editor's geometry and timing as tables: sampled lengths against the
// chord, time tables from rest, the de Casteljau split worked by hand, the
// insertion candidate, and the step values that are replaced.
#include "tools/splines/SplineTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/common/LogCapture.h"

using VK50::TVec2;

namespace {

TSplinePoint Point(int x, int y, int vx1, int vy1, int vx2, int vy2, float acceleration = 0) {
  TSplinePoint point;
  point.x = x;
  point.y = y;
  point.vx1 = vx1;
  point.vy1 = vy1;
  point.vx2 = vx2;
  point.vy2 = vy2;
  point.acceleration = acceleration;
  return point;
}

// Straight right in 300-pixel segments with evenly spaced handles, so that
// B(u) runs at constant speed; one acceleration a point.
TSpline Straight(std::initializer_list<float> accelerations) {
  TSpline spline;
  int x = 0;
  for (const float a : accelerations) {
    spline.points.push_back(Point(x, 0, x - 100, 0, x + 100, 0, a));
    x += 300;
  }
  // The first point leaves along its first handle.
  spline.points[0].vx1 = 100;
  return spline;
}

TEST(SplineTimingTest, AStraightSegmentMeasuresItsChordLessTheLastSample) {
  const TSpline spline = Straight({0, 0});
  for (const float dT : {0.001f, 0.01f, 0.1f}) {
    SCOPED_TRACE(dT);
    const float length = SplineSegmentLength(spline, 0, dT);
    // The piece from the last sample to u = 1 is not counted: at most one
    // step of 300 pixels per unit.
    EXPECT_LT(length, 300.0f);
    EXPECT_NEAR(length, 300.0f, 300.0f * dT + 0.01f);
  }
  EXPECT_EQ(SplineSegmentLength(spline, 1, 0.001f), 0);
  EXPECT_EQ(SplineSegmentLength(spline, -1, 0.001f), 0);
}

TEST(SplineTimingTest, TimeTablesStartAtRest) {
  constexpr float dT = 0.001f;
  const float L = SplineSegmentLength(Straight({0, 0}), 0, dT);
  struct Case {
    const char* what;
    std::initializer_list<float> accelerations;
    float maxTime;
    float speeds[3];
    float times[3];
  };
  const float t1 = std::sqrt(2 * L / 6);  // 0 -> L at 6 px/s²
  const float v1 = 6 * t1;
  const Case cases[] = {
      {"no acceleration from rest never ends", {0, 0}, kSplineInfiniteTime, {0, 0}, {0, 0}},
      {"acceleration from rest", {6, 0}, t1, {0, v1}, {0, t1}},
      {"then constant speed", {6, 0, 0}, t1 + L / v1, {0, v1, v1}, {0, t1, t1 + L / v1}},
      {"a deceleration that stops short", {6, -100, 5}, kSplineInfiniteTime, {0, v1, 0}, {0, t1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSpline spline = Straight(c.accelerations);
    spline.points.back().speed = 99;  // replaced
    ComputeSplineTimes(spline, dT);
    EXPECT_NEAR(spline.length, L * static_cast<float>(spline.points.size() - 1), 0.01f);
    EXPECT_NEAR(spline.maxTime, c.maxTime, 1e-3f * c.maxTime);
    for (std::size_t i = 0; i < spline.points.size() && i < 3; ++i) {
      EXPECT_NEAR(spline.points[i].speed, c.speeds[i], 1e-3f * (1 + c.speeds[i])) << i;
      EXPECT_NEAR(spline.points[i].time, c.times[i], 1e-3f * (1 + c.times[i])) << i;
    }
  }
  // A stop short makes every later point unreachable.
  TSpline stops = Straight({6, -100, 5, 5});
  ComputeSplineTimes(stops, dT);
  EXPECT_EQ(stops.points[3].time, 0);
  EXPECT_EQ(stops.points[3].speed, 0);
}

TEST(SplineTimingTest, OnePointHasNoLengthAndKeepsItsValues) {
  TSpline one = Straight({5});
  one.points[0].speed = 3;
  one.maxTime = 4;
  one.length = 9;
  ComputeSplineTimes(one, 0.001f);
  EXPECT_EQ(one.length, 0);
  EXPECT_EQ(one.maxTime, 0);
  EXPECT_EQ(one.points[0].speed, 3);
}

TEST(SplineTimingTest, SplitHandlesMatchDeCasteljauByHand) {
  TSpline spline;
  // Segment 0: (0,0) leaving towards (0,100), arriving from (100,100) at
  // (100,0). Segment 1 leaves point 1 along its second handle (100,-100).
  spline.points = {Point(0, 0, 0, 100, 50, 50), Point(100, 0, 100, 100, 100, -100), Point(200, 0, 200, -100, 0, 0)};
  struct Case {
    int segment;
    float u;
    TVec2 r0, r1;
  };
  const Case cases[] = {
      {0, 0.5f, TVec2(25, 75), TVec2(75, 75)},
      {0, 0.25f, TVec2(6.25f, 43.75f), TVec2(43.75f, 93.75f)},
      // Q0 = (100,-50), Q1 = (150,-100), Q2 = (200,-50).
      {1, 0.5f, TVec2(125, -75), TVec2(175, -75)},
      {0, 0.0f, TVec2(0, 0), TVec2(0, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.segment << " at " << c.u);
    TVec2 r0, r1;
    ASSERT_TRUE(SplitSplineSegment(spline, c.segment, c.u, r0, r1));
    EXPECT_NEAR(r0.x, c.r0.x, 1e-4f);
    EXPECT_NEAR(r0.y, c.r0.y, 1e-4f);
    EXPECT_NEAR(r1.x, c.r1.x, 1e-4f);
    EXPECT_NEAR(r1.y, c.r1.y, 1e-4f);
  }
  TVec2 untouched(7, 7), other(7, 7);
  EXPECT_FALSE(SplitSplineSegment(spline, 2, 0.5f, untouched, other));
  EXPECT_EQ(untouched, TVec2(7, 7));
}

TEST(SplineTimingTest, TheInsertionCandidateIsTheNearestSampleWithItsSplitHandles) {
  const TSpline spline = Straight({0, 0, 0});
  // Near the middle of segment 0: the split there halves both handle
  // spans (100 -> 100 and 200 around 150).
  TSplineInsertion middle = FindSplineInsertPoint(spline, 150, 10, 0.001f);
  ASSERT_TRUE(middle.valid);
  EXPECT_EQ(middle.segment, 0);
  EXPECT_EQ(middle.point.type, 3);
  EXPECT_NEAR(middle.point.x, 150, 1);
  EXPECT_EQ(middle.point.y, 0);
  EXPECT_NEAR(middle.point.vx1, 100, 1);
  EXPECT_NEAR(middle.point.vx2, 200, 1);
  // On segment 1.
  EXPECT_EQ(FindSplineInsertPoint(spline, 450, -20, 0.001f).segment, 1);
  // On point 0 itself: point 0, its handle a tenth along segment 0 and the
  // mirror of that.
  const TSplineInsertion first = FindSplineInsertPoint(spline, 0, 0, 0.001f);
  EXPECT_EQ(first.segment, 0);
  EXPECT_EQ(first.point.x, 0);
  EXPECT_NEAR(first.point.vx1, 30, 1);  // 0.243·100 + 0.027·200 + 0.001·300
  EXPECT_NEAR(first.point.vx2, -30, 1);
  // Fewer than two points: nothing to insert into.
  EXPECT_FALSE(FindSplineInsertPoint(Straight({0}), 0, 0, 0.001f).valid);
}

TEST(SplineTimingTest, UnusableStepsAreReplacedByTheirDefault) {
  LogCapture log;
  struct Case {
    double step;
    float expected;
  };
  const Case cases[] = {
      {0.5, 0.5f},
      {1e-6, 1e-6f},
      {0, 0.01f},
      {-0.001, 0.01f},
      {1e-9, 0.01f},  // a billion samples a segment
      {std::numeric_limits<double>::quiet_NaN(), 0.01f},
      {std::numeric_limits<double>::infinity(), 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(CheckedSplineStep(c.step, 0.01f, "dTforDraw"), c.expected);
  }
  EXPECT_TRUE(log.Contains("Warning: TSplineEditor: dTforDraw = 0.000000 is unusable, using 0.010000"));
}

}  // namespace
