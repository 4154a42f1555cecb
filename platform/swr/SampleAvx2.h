// AVX2 texel fetch for the span loops, eight pixels at a time. Compiled for
// AVX2 whatever the build flags say and only called after HasAvx2(). Every
// loop repeats the scalar arithmetic operation for operation (the same float
// steps, no fused multiply-add, the same rounding), so its pixels are those
// of SamplePoint / SampleLinearClamp / Bilerp exactly.
//
// Each loop handles whole groups of eight and returns how many it did; the
// caller finishes the rest with the scalar code. The two span samplers also
// do the last, partial group, and so return n.
#pragma once

#include <cstdint>

#include "platform/swr/Raster.h"

namespace swr::detail {

// Whether texel indices of the bound texture fit the 32-bit gather offsets.
inline bool GatherFits(const DrawContext& c) {
  return static_cast<int64_t>(c.texPitch) * c.texHeight <= INT32_MAX;
}

// out[i] = SamplePoint / SampleLinear at texel position (u0 + udx * i,
// v0 + vdx * i), as ShadeSpanFlat computes it, with the context's address
// modes: clamp in the wide registers, wrap and mirror folded one texel at a
// time where a group of eight leaves the texture.
int SamplePointAvx2(const DrawContext& c, float u0, float udx, float v0, float vdx, uint32_t* out, int n);
int SampleLinearAvx2(const DrawContext& c, float u0, float udx, float v0, float vdx, uint32_t* out, int n);

// out[i] = Pack(ToChannel(start[0] + step[0] * i), ... start[3] + step[3] * i):
// a span's interpolated diffuse colour, alpha, red, green, blue in that
// order, as ShadeSpan computes it without perspective. Returns n.
int DiffuseSpanAvx2(const float start[4], const float step[4], uint32_t* out, int n);

// out[k] = Bilerp(rowA[colA[k]], rowA[colB[k]], rowB[colA[k]], rowB[colB[k]], colW[k], wy): the rectangle
// path's bilinear rows, any address mode (folded into the columns already).
int BilerpColumnsAvx2(const uint32_t* rowA, const uint32_t* rowB, const int* colA, const int* colB,
                      const uint32_t* colW, uint32_t wy, uint32_t* out, int n);

// Bilinear rows in two steps, for pixel rows that share texel rows. The
// first blends one texel row across: out[k] holds the four 16-bit channel
// sums row[colA[k]] * (256 - colW[k]) + row[colB[k]] * colW[k] (in the lane
// order of the second step, so only meaningful to it). The second blends two
// such rows down with weight wy: its pixels are those of BilerpColumnsAvx2
// on the same rows, columns and weights. `width` is the row's texel count
// (the columns lie below it); no texel beyond it is read.
int BlendTexelRowAvx2(const uint32_t* row, int width, const int* colA, const int* colB, const uint32_t* colW,
                      uint64_t* out, int n);
int BlendRowPairAvx2(const uint64_t* h0, const uint64_t* h1, uint32_t wy, uint32_t* out, int n);

// out[k] = row[col[k]].
int GatherColumnsAvx2(const uint32_t* row, const int* col, uint32_t* out, int n);

// The rectangle path's texel columns before addressing: for pixel column
// px = x0 + k, the texel position float(base + (px - xa) * step); with
// `linear`, colA[k] / colB[k] = the left / right texel of LinearSplit and
// colW[k] its weight, else colA[k] = FloorInt(SafeCoord(position)). Indices
// may lie outside the texture: the caller folds those by its address mode.
// `facts` tells, for the columns done, whether every index lies inside
// [0, texWidth) (nothing to fold), every weight is zero, and colA counts up
// by one from colA[0].
struct ColumnFacts {
  bool inside = true;
  bool whole = true;
  bool contiguous = true;
};
int TexelColumnsAvx2(double base, double xa, double step, int x0, bool linear, int texWidth, int* colA, int* colB,
                     uint32_t* colW, int n, ColumnFacts& facts);

}  // namespace swr::detail
