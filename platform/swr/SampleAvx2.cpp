#include "platform/swr/SampleAvx2.h"

#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace swr::detail {
namespace {

#define SWR_AVX2 __attribute__((target("avx2")))

// SafeCoord: NaN and values below the limit become -limit (max answers its
// second operand for NaN), values above become +limit.
SWR_AVX2 inline __m256 Safe(__m256 t) {
  const __m256 limit = _mm256_set1_ps(4194304.0f);
  return _mm256_min_ps(_mm256_max_ps(t, _mm256_sub_ps(_mm256_setzero_ps(), limit)), limit);
}

// FloorInt: truncate, then step down where truncation went up.
SWR_AVX2 inline __m256i Floor(__m256 f) {
  const __m256i i = _mm256_cvttps_epi32(f);
  const __m256 below = _mm256_cmp_ps(f, _mm256_cvtepi32_ps(i), _CMP_LT_OQ);
  return _mm256_add_epi32(i, _mm256_castps_si256(below));
}

SWR_AVX2 inline __m256i Clamp(__m256i i, __m256i maxI) {
  return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), maxI);
}

// LinearSplit: the left texel and the 8-bit weight of the right one.
SWR_AVX2 inline void Split(__m256 t, __m256i& i0, __m256i& w) {
  const __m256 f = _mm256_sub_ps(Safe(t), _mm256_set1_ps(0.5f));
  i0 = Floor(f);
  const __m256 frac = _mm256_sub_ps(f, _mm256_cvtepi32_ps(i0));
  w = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(frac, _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f)));
  const __m256i over = _mm256_cmpgt_epi32(w, _mm256_set1_epi32(255));
  i0 = _mm256_sub_epi32(i0, over);
  w = _mm256_andnot_si256(over, w);
}

SWR_AVX2 inline __m256i Gather(const uint32_t* base, __m256i index) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
}

// Texel indices folded into 0..size-1 by the address mode. Clamp stays in
// the registers; the other modes fold only the lanes outside the texture.
SWR_AVX2 inline __m256i Address(__m256i i, int size, swr::Address mode) {
  const __m256i last = _mm256_set1_epi32(size - 1);
  if (mode == swr::Address::Clamp) return Clamp(i, last);
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  const __m256i outside = _mm256_cmpgt_epi32(_mm256_xor_si256(i, flip), _mm256_xor_si256(last, flip));
  if (_mm256_testz_si256(outside, outside)) return i;
  alignas(32) int lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), i);
  for (int& lane : lanes) lane = AddressTexel(lane, size, mode);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

// The two steps of Bilerp on one half of eight pixels, channels widened to
// 16-bit lanes. The horizontal sum a * (256 - wx) + b * wx depends only on
// the texel row and the columns, so a caller may keep it for every pixel row
// that reads that texel row.
SWR_AVX2 inline __m256i BlendAcross(__m256i a, __m256i b, __m256i wx) {
  const __m256i iwx = _mm256_sub_epi16(_mm256_set1_epi16(256), wx);
  return _mm256_add_epi16(_mm256_mullo_epi16(a, iwx), _mm256_mullo_epi16(b, wx));
}

SWR_AVX2 inline __m256i BlendDown(__m256i h0, __m256i h1, __m256i wy) {
  const __m256i lanes = _mm256_set1_epi16(0x00ff);
  const __m256i iwy = _mm256_sub_epi16(_mm256_set1_epi16(256), wy);
  const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(h0, 8), iwy),
                                        _mm256_mullo_epi16(_mm256_srli_epi16(h1, 8), wy));
  const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(h0, lanes), iwy),
                                       _mm256_mullo_epi16(_mm256_and_si256(h1, lanes), wy));
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(high, _mm256_srli_epi16(low, 8)), _mm256_set1_epi16(0x80));
  return _mm256_srli_epi16(sum, 8);
}

SWR_AVX2 inline __m256i BilerpHalf(__m256i a, __m256i b, __m256i c, __m256i d, __m256i wx, __m256i wy) {
  return BlendDown(BlendAcross(a, b, wx), BlendAcross(c, d, wx), wy);
}

// The weight in both 16-bit halves of each 32-bit lane.
SWR_AVX2 inline __m256i Doubled(__m256i w) { return _mm256_or_si256(w, _mm256_slli_epi32(w, 16)); }

// Bilerp of eight pixels; wx and wy are 32-bit weights per pixel. Sums stay
// below 65536 in every 16-bit lane (see Bilerp), so the lanes never carry.
SWR_AVX2 inline __m256i Bilerp8(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i wx, __m256i wy) {
  const __m256i zero = _mm256_setzero_si256();
  // The weight in both 16-bit halves, then per pixel in the order the byte
  // unpacks give: pixels 0, 1 | 4, 5 in the low half, 2, 3 | 6, 7 in the high.
  const __m256i wx2 = Doubled(wx);
  const __m256i wy2 = Doubled(wy);
  const __m256i lo = BilerpHalf(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t10, zero),
                                _mm256_unpacklo_epi8(t01, zero), _mm256_unpacklo_epi8(t11, zero),
                                _mm256_unpacklo_epi32(wx2, wx2), _mm256_unpacklo_epi32(wy2, wy2));
  const __m256i hi = BilerpHalf(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t10, zero),
                                _mm256_unpackhi_epi8(t01, zero), _mm256_unpackhi_epi8(t11, zero),
                                _mm256_unpackhi_epi32(wx2, wx2), _mm256_unpackhi_epi32(wy2, wy2));
  return _mm256_packus_epi16(lo, hi);
}

// Texel positions of pixels i .. i + 7 of the span, as the scalar loop
// computes them: start + step * float(i + lane).
SWR_AVX2 inline __m256 Positions(float start, float step, int i) {
  const __m256 fi = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(i)), _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0));
  return _mm256_add_ps(_mm256_set1_ps(start), _mm256_mul_ps(_mm256_set1_ps(step), fi));
}

// Runs group(i) -> eight samples for every group of the span; the last,
// partial group is computed whole (its extra lanes are addressed like any
// other, so they read inside the texture) and only its first lanes kept.
template <typename Group>
SWR_AVX2 inline int SampleGroups(uint32_t* out, int n, Group group) {
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), group(i));
  if (i < n) {
    alignas(32) uint32_t last[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(last), group(i));
    for (int k = 0; i + k < n; ++k) out[i + k] = last[k];
  }
  return n;
}

}  // namespace

SWR_AVX2 int SamplePointAvx2(const DrawContext& c, float u0, float udx, float v0, float vdx, uint32_t* out, int n) {
  const __m256i pitch = _mm256_set1_epi32(c.texPitch);
  return SampleGroups(out, n, [&](int i) SWR_AVX2 {
    const __m256i tx = Address(Floor(Safe(Positions(u0, udx, i))), c.texWidth, c.addressU);
    const __m256i ty = Address(Floor(Safe(Positions(v0, vdx, i))), c.texHeight, c.addressV);
    return Gather(c.tex, _mm256_add_epi32(_mm256_mullo_epi32(ty, pitch), tx));
  });
}

namespace {

// The smallest of eight lanes, in every lane.
SWR_AVX2 inline __m256i LaneMin(__m256i v) {
  v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
  v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Whether every lane lies in 0..top (unsigned compare).
SWR_AVX2 inline bool AllWithin(__m256i v, int top) {
  return _mm256_testc_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(v, _mm256_set1_epi32(top)), v),
                            _mm256_set1_epi32(-1)) != 0;
}

// Where eight left columns and their right neighbours lie within nine
// columns of a row `width` texels wide: the first of the nine, no further
// right than where nine still fit, with each lane's offset from it in
// `column`; -1 when they are spread wider or the row is narrower.
SWR_AVX2 inline int NineColumns(__m256i left, int width, __m256i& column) {
  const int base = std::min(_mm256_cvtsi256_si32(LaneMin(left)), width - 9);
  column = _mm256_sub_epi32(left, _mm256_set1_epi32(base));
  return base >= 0 && AllWithin(column, 7) ? base : -1;
}

// The four texels of eight bilinear samples whose pairs lie inside the
// texture, within nine columns and three rows of it: fetched with two loads
// and two lane permutes per row instead of four gathers. Answers false, with
// nothing fetched, when the group is spread wider. The texels are those the
// gathers would read, so the samples are the same.
SWR_AVX2 inline bool FetchWindow(const DrawContext& c, __m256i x0, __m256i y0, __m256i& t00, __m256i& t10,
                                 __m256i& t01, __m256i& t11) {
  __m256i column;
  const int base = NineColumns(x0, c.texWidth, column);
  if (base < 0) return false;
  const int top = _mm256_cvtsi256_si32(LaneMin(y0));
  const __m256i row = _mm256_sub_epi32(y0, _mm256_set1_epi32(top));
  if (top < 0 || !AllWithin(row, 1)) return false;
  const bool twoRows = _mm256_testz_si256(row, row) != 0;
  if (top + (twoRows ? 1 : 2) >= c.texHeight) return false;
  const uint32_t* r0 = c.tex + static_cast<size_t>(top) * c.texPitch + base;
  auto left = [&](const uint32_t* r) SWR_AVX2 {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r)), column);
  };
  auto right = [&](const uint32_t* r) SWR_AVX2 {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 1)), column);
  };
  const uint32_t* r1 = r0 + c.texPitch;
  t00 = left(r0);
  t10 = right(r0);
  t01 = left(r1);
  t11 = right(r1);
  if (!twoRows) {
    // Lanes one row down take their upper pair from the middle row and their
    // lower pair from the row below it.
    const __m256i down = _mm256_cmpeq_epi32(row, _mm256_set1_epi32(1));
    const uint32_t* r2 = r1 + c.texPitch;
    t00 = _mm256_blendv_epi8(t00, t01, down);
    t10 = _mm256_blendv_epi8(t10, t11, down);
    t01 = _mm256_blendv_epi8(t01, left(r2), down);
    t11 = _mm256_blendv_epi8(t11, right(r2), down);
  }
  return true;
}

}  // namespace

SWR_AVX2 int SampleLinearAvx2(const DrawContext& c, float u0, float udx, float v0, float vdx, uint32_t* out, int n) {
  const __m256i pitch = _mm256_set1_epi32(c.texPitch);
  const __m256i one = _mm256_set1_epi32(1);
  // Groups of eight can fit the window only when the span steps less than
  // about a texel across and a seventh of one down (NaN steps never try).
  const bool window = c.texWidth >= 9 && std::fabs(udx) <= 1.2f && std::fabs(vdx) <= 0.3f;
  return SampleGroups(out, n, [&](int i) SWR_AVX2 {
    __m256i x0, y0, wx, wy;
    Split(Positions(u0, udx, i), x0, wx);
    Split(Positions(v0, vdx, i), y0, wy);
    __m256i t00, t10, t01, t11;
    if (!window || !FetchWindow(c, x0, y0, t00, t10, t01, t11)) {
      const __m256i xa = Address(x0, c.texWidth, c.addressU);
      const __m256i xb = Address(_mm256_add_epi32(x0, one), c.texWidth, c.addressU);
      const __m256i ra = _mm256_mullo_epi32(Address(y0, c.texHeight, c.addressV), pitch);
      const __m256i rb = _mm256_mullo_epi32(Address(_mm256_add_epi32(y0, one), c.texHeight, c.addressV), pitch);
      t00 = Gather(c.tex, _mm256_add_epi32(ra, xa));
      t10 = Gather(c.tex, _mm256_add_epi32(ra, xb));
      t01 = Gather(c.tex, _mm256_add_epi32(rb, xa));
      t11 = Gather(c.tex, _mm256_add_epi32(rb, xb));
    }
    return Bilerp8(t00, t10, t01, t11, wx, wy);
  });
}

namespace {

// ToChannel: 0 for NaN and v <= 0, 255 from 255 up, else v + 0.5 truncated.
SWR_AVX2 inline __m256i Channel(__m256 v) {
  const __m256i rounded = _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
  const __m256i positive =
      _mm256_and_si256(rounded, _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ)));
  return _mm256_blendv_epi8(positive, _mm256_set1_epi32(255),
                            _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(255.0f), _CMP_GE_OQ)));
}

}  // namespace

SWR_AVX2 int DiffuseSpanAvx2(const float start[4], const float step[4], uint32_t* out, int n) {
  return SampleGroups(out, n, [&](int i) SWR_AVX2 {
    const __m256i a = Channel(Positions(start[0], step[0], i)), r = Channel(Positions(start[1], step[1], i));
    const __m256i g = Channel(Positions(start[2], step[2], i)), b = Channel(Positions(start[3], step[3], i));
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(r, 16)),
                           _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
  });
}

SWR_AVX2 int BilerpColumnsAvx2(const uint32_t* rowA, const uint32_t* rowB, const int* colA, const int* colB,
                               const uint32_t* colW, uint32_t wy, uint32_t* out, int n) {
  const __m256i vwy = _mm256_set1_epi32(static_cast<int>(wy));
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colA + k));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colB + k));
    const __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colW + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        Bilerp8(Gather(rowA, a), Gather(rowA, b), Gather(rowB, a), Gather(rowB, b), wx, vwy));
  }
  return k;
}

SWR_AVX2 int BlendTexelRowAvx2(const uint32_t* row, int width, const int* colA, const int* colB,
                               const uint32_t* colW, uint64_t* out, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colA + k));
    const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colB + k));
    // Pairs of neighbours within nine columns (magnified, away from a
    // folded edge): two loads and two lane permutes instead of gathers.
    __m256i column, a, b;
    const int base = NineColumns(ia, width, column);
    if (base >= 0 &&
        _mm256_testc_si256(_mm256_cmpeq_epi32(ib, _mm256_add_epi32(ia, _mm256_set1_epi32(1))),
                           _mm256_set1_epi32(-1))) {
      a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base)), column);
      b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base + 1)), column);
    } else {
      a = Gather(row, ia);
      b = Gather(row, ib);
    }
    const __m256i wx2 = Doubled(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(colW + k)));
    // Lanes in Bilerp8's order: pixels 0, 1 | 4, 5, then 2, 3 | 6, 7.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        BlendAcross(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                    _mm256_unpacklo_epi32(wx2, wx2)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 4),
                        BlendAcross(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                    _mm256_unpackhi_epi32(wx2, wx2)));
  }
  return k;
}

SWR_AVX2 int BlendRowPairAvx2(const uint64_t* h0, const uint64_t* h1, uint32_t wy, uint32_t* out, int n) {
  const __m256i vwy = _mm256_set1_epi16(static_cast<short>(wy));
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i lo = BlendDown(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0 + k)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + k)), vwy);
    const __m256i hi = BlendDown(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0 + k + 4)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + k + 4)), vwy);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_packus_epi16(lo, hi));
  }
  return k;
}

SWR_AVX2 int GatherColumnsAvx2(const uint32_t* row, const int* col, uint32_t* out, int n) {
  int k = 0;
  for (; k + 8 <= n; k += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        Gather(row, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + k))));
  return k;
}

SWR_AVX2 int TexelColumnsAvx2(double base, double xa, double step, int x0, bool linear, int texWidth, int* colA,
                              int* colB, uint32_t* colW, int n, ColumnFacts& facts) {
  const __m256d vbase = _mm256_set1_pd(base), vxa = _mm256_set1_pd(xa), vstep = _mm256_set1_pd(step);
  const __m256i lanes = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i one = _mm256_set1_epi32(1);
  // Unsigned range check: index <= last as unsigned, through a sign flip.
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  // The last left texel whose pair lies inside; below 0 (a bilinear texture
  // one texel wide) no column is inside.
  const int lastInside = texWidth - (linear ? 2 : 1);
  const __m256i last = _mm256_xor_si256(_mm256_set1_epi32(lastInside), flip);
  __m256i outside = _mm256_setzero_si256(), weights = _mm256_setzero_si256(), steps = _mm256_setzero_si256();
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i px = _mm256_add_epi32(_mm256_set1_epi32(x0 + k), lanes);
    const __m256d lo = _mm256_add_pd(
        vbase, _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(px)), vxa), vstep));
    const __m256d hi = _mm256_add_pd(
        vbase, _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(px, 1)), vxa), vstep));
    const __m256 t = _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
    __m256i i0, w;
    if (linear) {
      Split(t, i0, w);
    } else {
      i0 = Floor(Safe(t));
      w = _mm256_setzero_si256();
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colA + k), i0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colB + k), _mm256_add_epi32(i0, one));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colW + k), w);
    outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(_mm256_xor_si256(i0, flip), last));
    weights = _mm256_or_si256(weights, w);
    // colA[k] - k is the same for every column when they count up by one.
    const __m256i start = _mm256_sub_epi32(i0, _mm256_add_epi32(_mm256_set1_epi32(k), lanes));
    steps = _mm256_or_si256(steps, _mm256_xor_si256(start, _mm256_set1_epi32(colA[0])));
  }
  facts.inside = lastInside >= 0 && _mm256_testz_si256(outside, outside) != 0;
  facts.whole = _mm256_testz_si256(weights, weights) != 0;
  facts.contiguous = _mm256_testz_si256(steps, steps) != 0;
  return k;
}

}  // namespace swr::detail

#else

namespace swr::detail {
int SamplePointAvx2(const DrawContext&, float, float, float, float, uint32_t*, int) { return 0; }
int SampleLinearAvx2(const DrawContext&, float, float, float, float, uint32_t*, int) { return 0; }
int DiffuseSpanAvx2(const float*, const float*, uint32_t*, int) { return 0; }
int BilerpColumnsAvx2(const uint32_t*, const uint32_t*, const int*, const int*, const uint32_t*, uint32_t, uint32_t*,
                      int) {
  return 0;
}
int BlendTexelRowAvx2(const uint32_t*, int, const int*, const int*, const uint32_t*, uint64_t*, int) { return 0; }
int BlendRowPairAvx2(const uint64_t*, const uint64_t*, uint32_t, uint32_t*, int) { return 0; }
int GatherColumnsAvx2(const uint32_t*, const int*, uint32_t*, int) { return 0; }
int TexelColumnsAvx2(double, double, double, int, bool, int, int*, int*, uint32_t*, int, ColumnFacts&) { return 0; }
}  // namespace swr::detail

#endif
