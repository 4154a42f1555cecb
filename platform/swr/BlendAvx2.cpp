// AVX2 forms of the hot blend and modulate loops, eight pixels at a time. Compiled for
// AVX2 whatever the build flags say and only called after a run-time check;
// the arithmetic is the same as the SSE2 and scalar loops, lane for lane.
#include "platform/swr/BlendAvx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace swr::detail {
namespace {

#define SWR_AVX2 __attribute__((target("avx2")))

// Rounds each unsigned 16-bit lane to x/255, as Div255 does. It holds up to 255*255. For example,
// 65025 plus 128 gives 65153, then 65153 + 254 = 65407, and 65407 >> 8 = 255. The shifts are
// logical, so sums above 32767 stay positive.
SWR_AVX2 inline __m256i Div255x16(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// An unpacked pixel fills four 16-bit lanes in the order B, G, R, A. Selector 0xff copies lane 3
// (alpha) into all four, including alpha itself, so the Same rule blends alpha with alpha as its
// own factor.
SWR_AVX2 inline __m256i BroadcastAlpha(__m256i px16) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xff), 0xff);
}

}  // namespace

bool HasAvx2() {
  // Queried once; the static's initialisation runs only on the first call.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Returns the count handled, a multiple of eight. The caller blends the remaining pixels.
SWR_AVX2 int BlendAlphaAvx2(uint32_t* dst, const uint32_t* src, int n, AlphaRule rule, uint32_t mask) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c255 = _mm256_set1_epi16(255);
  const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i vmask = _mm256_set1_epi32(static_cast<int>(mask));
  // With every channel writable, the merge with the destination can be skipped and opaque groups
  // can be copied straight.
  const bool fullMask = mask == 0xffffffffu;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i sa = _mm256_and_si256(s, alphaBits);
    // When all eight source alphas are zero, every rule leaves the destination as it was, so the
    // group is not touched.
    if (_mm256_testz_si256(sa, sa)) continue;
    __m256i* p = reinterpret_cast<__m256i*>(dst + i);
    // With all eight alphas at 255, the blend gives (s*255 + d*0)/255 = s exactly, so the source
    // is stored unblended.
    if (fullMask && rule == AlphaRule::Same &&
        _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaBits)) == -1) {
      _mm256_storeu_si256(p, s);
      continue;
    }
    const __m256i d = _mm256_loadu_si256(p);
    // AVX2 unpacks within each 128-bit half: lo holds pixels 0,1,4,5 and hi holds 2,3,6,7. packus
    // undoes the same split, so the output order matches the input.
    const __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    const __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    const __m256i alo = BroadcastAlpha(slo), ahi = BroadcastAlpha(shi);
    const __m256i lo =
        _mm256_add_epi16(_mm256_mullo_epi16(slo, alo), _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo)));
    const __m256i hi =
        _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi), _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi)));
    __m256i out = _mm256_packus_epi16(Div255x16(lo), Div255x16(hi));
    if (rule != AlphaRule::Same) {
      // Keep takes the destination alpha. Sum is a saturating byte add, so alphas 200 and 100 give
      // 255. Only the top byte is taken from this value.
      const __m256i alpha = rule == AlphaRule::Keep ? d : _mm256_adds_epu8(s, d);
      out = _mm256_or_si256(_mm256_andnot_si256(alphaBits, out), _mm256_and_si256(alphaBits, alpha));
    }
    // Bits set in mask take the blended value; clear bits keep the destination.
    if (!fullMask) out = _mm256_or_si256(_mm256_and_si256(out, vmask), _mm256_andnot_si256(vmask, d));
    _mm256_storeu_si256(p, out);
  }
  return i;
}

// The source is scaled by its own alpha on all four channels, then added to the destination with
// saturation. A zero-alpha group would add nothing, so it is skipped.
SWR_AVX2 int BlendAddAvx2(uint32_t* dst, const uint32_t* src, int n, uint32_t mask) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i vmask = _mm256_set1_epi32(static_cast<int>(mask));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i sa = _mm256_and_si256(s, alphaBits);
    if (_mm256_testz_si256(sa, sa)) continue;
    __m256i* p = reinterpret_cast<__m256i*>(dst + i);
    const __m256i d = _mm256_loadu_si256(p);
    const __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    const __m256i lo = Div255x16(_mm256_mullo_epi16(slo, BroadcastAlpha(slo)));
    const __m256i hi = Div255x16(_mm256_mullo_epi16(shi, BroadcastAlpha(shi)));
    __m256i out = _mm256_adds_epu8(d, _mm256_packus_epi16(lo, hi));
    out = _mm256_or_si256(_mm256_and_si256(out, vmask), _mm256_andnot_si256(vmask, d));
    _mm256_storeu_si256(p, out);
  }
  return i;
}

SWR_AVX2 int ModulateAvx2(uint32_t* out, const uint32_t* src, uint32_t color, int n) {
  const __m256i zero = _mm256_setzero_si256();
  // Each 128-bit half holds two pixels' worth of the colour's channels widened to 16 bits, so both
  // of its pixels meet the same factors.
  const __m256i k = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), zero);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i lo = Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), k));
    const __m256i hi = Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

SWR_AVX2 int ModulatePairsAvx2(uint32_t* out, const uint32_t* x, const uint32_t* y, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i));
    const __m256i lo = Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)));
    const __m256i hi = Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

}  // namespace swr::detail

#else

namespace swr::detail {
// Without x86, these versions report no AVX2 and handle zero pixels, so callers do all the work in
// their own loops.
bool HasAvx2() { return false; }
int BlendAlphaAvx2(uint32_t*, const uint32_t*, int, AlphaRule, uint32_t) { return 0; }
int BlendAddAvx2(uint32_t*, const uint32_t*, int, uint32_t) { return 0; }
int ModulateAvx2(uint32_t*, const uint32_t*, uint32_t, int) { return 0; }
int ModulatePairsAvx2(uint32_t*, const uint32_t*, const uint32_t*, int) { return 0; }
}  // namespace swr::detail

#endif
