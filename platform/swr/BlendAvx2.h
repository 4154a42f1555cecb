// Wide blend loops (and the texture stage's modulate) for processors with AVX2. Callers check HasAvx2() first;
// each loop handles whole groups of eight pixels and returns how many it did.
#pragma once

#include <cstdint>

#include "platform/swr/Raster.h"

namespace swr::detail {

bool HasAvx2();
int BlendAlphaAvx2(uint32_t* dst, const uint32_t* src, int n, AlphaRule rule, uint32_t mask);
int BlendAddAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t mask);
// out[i] = MulColor(src[i], color); out may equal src.
int ModulateAvx2(uint32_t* out, const uint32_t* src, uint32_t color, int n);
// out[i] = MulColor(x[i], y[i]); out may equal x or y.
int ModulatePairsAvx2(uint32_t* out, const uint32_t* x, const uint32_t* y, int n);

}  // namespace swr::detail
