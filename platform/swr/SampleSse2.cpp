/*
 * Bilinear filtering four pixels at a time with SSE2 integer arithmetic. Each entry point fetches
 * four texel quads and their weights with scalar code into small arrays. Bilerp4 then widens the
 * bytes to 16-bit lanes and BilerpHalf blends across, then down, before packing back to bytes.
 * Without SSE2 both return 0.
 */
#include "platform/swr/SampleSse2.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace swr::detail {
namespace {

// Blends two pixels held as eight 16-bit channel lanes. h0 and h1 are the horizontal blends, at
// most 255 * 256. The vertical blend splits them into high and low bytes so every product fits a
// lane, then rounds high + low / 256 with 0x80 before the last shift by 8.
__m128i BilerpHalf(__m128i a, __m128i b, __m128i c, __m128i d, __m128i wx, __m128i wy) {
  const __m128i c256 = _mm_set1_epi16(256);
  const __m128i lanes = _mm_set1_epi16(0x00ff);
  const __m128i iwx = _mm_sub_epi16(c256, wx), iwy = _mm_sub_epi16(c256, wy);
  const __m128i h0 = _mm_add_epi16(_mm_mullo_epi16(a, iwx), _mm_mullo_epi16(b, wx));
  const __m128i h1 = _mm_add_epi16(_mm_mullo_epi16(c, iwx), _mm_mullo_epi16(d, wx));
  const __m128i high =
      _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(h0, 8), iwy), _mm_mullo_epi16(_mm_srli_epi16(h1, 8), wy));
  const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(h0, lanes), iwy),
                                    _mm_mullo_epi16(_mm_and_si128(h1, lanes), wy));
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(high, _mm_srli_epi16(low, 8)), _mm_set1_epi16(0x80)), 8);
}

// Bilerp of four pixels; sums stay below 65536 in every 16-bit lane.
__m128i Bilerp4(__m128i t00, __m128i t10, __m128i t01, __m128i t11, __m128i wx, __m128i wy) {
  const __m128i zero = _mm_setzero_si128();
  // Copies each weight into both 16-bit halves of its 32-bit lane, so unpacking lane pairs gives
  // one copy per channel. This needs every weight below 65536.
  const __m128i wx2 = _mm_or_si128(wx, _mm_slli_epi32(wx, 16)), wy2 = _mm_or_si128(wy, _mm_slli_epi32(wy, 16));
  const __m128i lo = BilerpHalf(_mm_unpacklo_epi8(t00, zero), _mm_unpacklo_epi8(t10, zero),
                                _mm_unpacklo_epi8(t01, zero), _mm_unpacklo_epi8(t11, zero),
                                _mm_unpacklo_epi32(wx2, wx2), _mm_unpacklo_epi32(wy2, wy2));
  const __m128i hi = BilerpHalf(_mm_unpackhi_epi8(t00, zero), _mm_unpackhi_epi8(t10, zero),
                                _mm_unpackhi_epi8(t01, zero), _mm_unpackhi_epi8(t11, zero),
                                _mm_unpackhi_epi32(wx2, wx2), _mm_unpackhi_epi32(wy2, wy2));
  // Every channel is at most 255, so the saturating pack only narrows pixels 0 and 1 (lo) and 2
  // and 3 (hi) back to bytes.
  return _mm_packus_epi16(lo, hi);
}

__m128i Four(const uint32_t* v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)); }

}  // namespace

int SampleLinearSse2(const DrawContext& c, float u0, float udx, float v0, float vdx, uint32_t* out, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    // Fetched pixel by pixel because addressing folds each coordinate separately. With n = 10 this
    // fills out[0..7] and returns 8.
    alignas(16) uint32_t t00[4], t10[4], t01[4], t11[4], wx[4], wy[4];
    for (int j = 0; j < 4; ++j) {
      const float fi = static_cast<float>(i + j);
      int x0, y0;
      LinearSplit(u0 + udx * fi, x0, wx[j]);
      LinearSplit(v0 + vdx * fi, y0, wy[j]);
      const int xa = AddressTexel(x0, c.texWidth, c.addressU), xb = AddressTexel(x0 + 1, c.texWidth, c.addressU);
      // The size_t cast keeps the row times pitch product from overflowing int.
      const uint32_t* ra = c.tex + static_cast<size_t>(AddressTexel(y0, c.texHeight, c.addressV)) * c.texPitch;
      const uint32_t* rb = c.tex + static_cast<size_t>(AddressTexel(y0 + 1, c.texHeight, c.addressV)) * c.texPitch;
      t00[j] = ra[xa];
      t10[j] = ra[xb];
      t01[j] = rb[xa];
      t11[j] = rb[xb];
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     Bilerp4(Four(t00), Four(t10), Four(t01), Four(t11), Four(wx), Four(wy)));
  }
  return i;
}

int BilerpColumnsSse2(const uint32_t* rowA, const uint32_t* rowB, const int* colA, const int* colB,
                      const uint32_t* colW, uint32_t wy, uint32_t* out, int n) {
  // One vertical weight serves the whole row, while colW + k is loaded directly as the four
  // horizontal weights.
  const __m128i vwy = _mm_set1_epi32(static_cast<int>(wy));
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    alignas(16) uint32_t t00[4], t10[4], t01[4], t11[4];
    for (int j = 0; j < 4; ++j) {
      t00[j] = rowA[colA[k + j]];
      t10[j] = rowA[colB[k + j]];
      t01[j] = rowB[colA[k + j]];
      t11[j] = rowB[colB[k + j]];
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     Bilerp4(Four(t00), Four(t10), Four(t01), Four(t11), Four(colW + k), vwy));
  }
  return k;
}

}  // namespace swr::detail

#else

namespace swr::detail {
// The caller then draws every pixel with the scalar code.
int SampleLinearSse2(const DrawContext&, float, float, float, float, uint32_t*, int) { return 0; }
int BilerpColumnsSse2(const uint32_t*, const uint32_t*, const int*, const int*, const uint32_t*, uint32_t, uint32_t*,
                      int) {
  return 0;
}
}  // namespace swr::detail

#endif
