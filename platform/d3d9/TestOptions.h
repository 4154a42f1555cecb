// Process-wide test options read by the layer (set through test_api.h):
// forced failures, the hardware transform-and-lighting capability, the
// pitch padding of new resources and the drawing threads of new devices. Atomics: any thread may read them.
#pragma once

#include "platform/d3d9/test_api.h"

namespace d3d9 {

// True when a forced failure of this call is pending; uses it up.
bool ConsumeForcedFailure(d3d9test::FailingCall call);
bool HasHardwareTransformAndLight();
int TexturePitchPadding();
// Drawing threads a new device hands its rasterizer; 0 is its default.
int RasterizerThreads();

}  // namespace d3d9
