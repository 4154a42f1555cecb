// Reads arbitrary bytes as a spline file and, when they are accepted, walks
// the path at its start, inside and past its end and chooses the frames.
// The reader must refuse damage without crashing; the walk must end.
#include <cstddef>
#include <cstdint>

#include "quiet_log.h"

#include "game/items/SplineFile.h"
#include "game/items/SplinePath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  TSpline spline;
  if (!ReadSplineXml(reinterpret_cast<const char*>(data), size, "fuzz", spline)) return 0;
  for (const float t : {0.0f, 0.5f, spline.maxTime * 0.5f, spline.maxTime, spline.maxTime + 1}) {
    TSplineState state;
    EvaluateSpline(spline, t, state);
    ChooseSplineFrame(spline, t, state.segment);
  }
  return 0;
}
