// Reads arbitrary bytes as a spline file and, when they are accepted, walks
// the path at its start, inside and past its end and chooses the frames;
// writes what it read and reads that back, which must give the same
// integers and the same document again (floats keep six decimals, so the
// written form is a fixed point of write and read); then times the spline
// and finds an insertion point as the editor does.
// The reader must refuse damage without crashing; the walk must end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quiet_log.h"

#include "game/items/SplineFile.h"
#include "game/items/SplinePath.h"
#include "tools/splines/SplineTiming.h"

namespace {

void CheckRoundTrip(const TSpline& spline) {
  const std::string written = WriteSplineXml(spline);
  TSpline again;
  if (!ReadSplineXml(written.data(), written.size(), "fuzz", again)) __builtin_trap();
  if (again.points.size() != spline.points.size() || again.anchorX != spline.anchorX ||
      again.anchorY != spline.anchorY) {
    __builtin_trap();
  }
  for (std::size_t i = 0; i < spline.points.size(); ++i) {
    const TSplinePoint& a = spline.points[i];
    const TSplinePoint& b = again.points[i];
    if (a.type != b.type || a.x != b.x || a.y != b.y || a.vx1 != b.vx1 || a.vy1 != b.vy1 || a.vx2 != b.vx2 ||
        a.vy2 != b.vy2 || a.nextFrame != b.nextFrame || a.morphTime != b.morphTime ||
        a.angleMorphTime != b.angleMorphTime) {
      __builtin_trap();
    }
  }
  if (WriteSplineXml(again) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  TSpline spline;
  if (!ReadSplineXml(reinterpret_cast<const char*>(data), size, "fuzz", spline)) return 0;
  for (const float t : {0.0f, 0.5f, spline.maxTime * 0.5f, spline.maxTime, spline.maxTime + 1}) {
    TSplineState state;
    EvaluateSpline(spline, t, state);
    ChooseSplineFrame(spline, t, state.segment);
  }
  CheckRoundTrip(spline);
  ComputeSplineTimes(spline, 0.05f);
  FindSplineInsertPoint(spline, 100, 100, 0.05f);
  return 0;
}
