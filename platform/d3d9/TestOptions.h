// Process-wide test options read by the layer (set through test_api.h):
// forced failures, the hardware transform-and-lighting capability and the
// pitch padding of new resources. Atomics: any thread may read them.
#pragma once

#include "platform/d3d9/test_api.h"

namespace d3d9 {

// True when a forced failure of this call is pending; uses it up.
bool ConsumeForcedFailure(d3d9test::FailingCall call);
bool HasHardwareTransformAndLight();
int TexturePitchPadding();

}  // namespace d3d9
