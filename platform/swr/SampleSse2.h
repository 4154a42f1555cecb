// SSE2 forms of the bilinear loops, for processors without AVX2: texel
// positions and addresses as the scalar code computes them, the filtering of
// four pixels at once with the arithmetic of Bilerp, lane for lane.
//
// Each loop handles whole groups of four and returns how many it did; the
// caller finishes the rest with the scalar code. Without SSE2 they do none.
#pragma once

#include <cstdint>

#include "platform/swr/Raster.h"

namespace swr::detail {

// As SampleLinearAvx2 (SampleAvx2.h).
int SampleLinearSse2(const DrawContext& c, float u0, float udx, float v0, float vdx, uint32_t* out, int n);

// As BilerpColumnsAvx2 (SampleAvx2.h).
int BilerpColumnsSse2(const uint32_t* rowA, const uint32_t* rowB, const int* colA, const int* colB,
                      const uint32_t* colW, uint32_t wy, uint32_t* out, int n);

}  // namespace swr::detail
