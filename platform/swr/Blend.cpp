// Output merger: blending of shaded pixels onto the colour target.
#include <algorithm>
#include <cstring>

#include "platform/swr/BlendAvx2.h"
#include "platform/swr/Raster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define SWR_SSE2 1
#endif

namespace swr::detail {
namespace {

// Gives the blend factor for one 8-bit channel in 0..255, where 255 stands for 1.0. For the alpha
// channel, BlendGeneral passes the alphas as s and d, and SrcAlphaSat gives 255 there.
uint32_t Factor(Blend f, uint32_t s, uint32_t d, uint32_t sa, uint32_t da, uint32_t k, bool alphaChannel) {
  switch (f) {
    case Blend::Zero: return 0;
    case Blend::One: return 255;
    case Blend::SrcColor: return s;
    case Blend::InvSrcColor: return 255 - s;
    case Blend::SrcAlpha: return sa;
    case Blend::InvSrcAlpha: return 255 - sa;
    case Blend::DestAlpha: return da;
    case Blend::InvDestAlpha: return 255 - da;
    case Blend::DestColor: return d;
    case Blend::InvDestColor: return 255 - d;
    case Blend::SrcAlphaSat: return alphaChannel ? 255 : std::min(sa, 255 - da);
    case Blend::BlendFactor: return k;
    case Blend::InvBlendFactor: return 255 - k;
  }
  return 0;
}

// s * fs and d * fd are each at most 255 * 255, so Add needs the wide division and a clamp to 255.
// The subtractions clamp at 0 instead of wrapping.
uint32_t Combine(BlendOp op, uint32_t s, uint32_t fs, uint32_t d, uint32_t fd) {
  switch (op) {
    case BlendOp::Add: return std::min<uint32_t>(255, Div255Wide(s * fs + d * fd));
    case BlendOp::Subtract: {
      uint32_t x = s * fs, y = d * fd;
      return x > y ? Div255Wide(x - y) : 0;
    }
    case BlendOp::RevSubtract: {
      uint32_t x = s * fs, y = d * fd;
      return y > x ? Div255Wide(y - x) : 0;
    }
    case BlendOp::Min: return std::min(s, d);
    case BlendOp::Max: return std::max(s, d);
  }
  return s;
}

// Takes the bits of value where mask is set and keeps old elsewhere. For example, a write mask of
// 0x00ffffff leaves the target's alpha unchanged.
inline uint32_t Masked(uint32_t value, uint32_t old, uint32_t mask) { return (value & mask) | (old & ~mask); }

// Blends one source pixel over the target, with alpha in the top byte. Each colour channel is s *
// a + d * (255 - a) over 255. The rule chooses the alpha: Same blends it like a colour, Keep
// leaves the target's, and any other rule adds the two alphas, clamped to 255.
inline uint32_t AlphaPixel(uint32_t s, uint32_t d, AlphaRule rule) {
  uint32_t a = s >> 24;
  // An opaque source needs no arithmetic. Keep takes its colour with the target's alpha, and the
  // other rules take the source whole.
  if (a == 255) return rule == AlphaRule::Keep ? Masked(s, d, 0x00ffffffu) : s;
  uint32_t ia = 255 - a;
  uint32_t r = Div255((s >> 16 & 255) * a + (d >> 16 & 255) * ia);
  uint32_t g = Div255((s >> 8 & 255) * a + (d >> 8 & 255) * ia);
  uint32_t b = Div255((s & 255) * a + (d & 255) * ia);
  uint32_t da = d >> 24, outA;
  switch (rule) {
    case AlphaRule::Same: outA = Div255(a * a + da * ia); break;
    case AlphaRule::Keep: outA = da; break;
    default: outA = std::min<uint32_t>(255, a + da); break;
  }
  return Pack(outA, r, g, b);
}

// Adds s * a / 255 to each byte of d, the alpha byte included, and clamps each byte at 255. A
// source with alpha 0 adds nothing.
inline uint32_t AddPixel(uint32_t s, uint32_t d) {
  uint32_t a = s >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t v = (d >> shift & 255) + Div255((s >> shift & 255) * a);
    out |= std::min<uint32_t>(v, 255) << shift;
  }
  return out;
}

#if SWR_SSE2
// round(x / 255) on eight 16-bit lanes, x <= 255 * 255.
inline __m128i Div255x8(__m128i x) {
  // Adding 128, then adding x >> 8 before the final shift, rounds the division. 255 * 255 = 65025
  // becomes 65153, plus 254 is 65407, which shifts to 255. 127 gives 0 and 128 gives 1. The sum
  // stays below 65536, so no lane overflows.
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Copies 16-bit lane 3 of each group of four into all four lanes of that group. After unpacking,
// that lane is the pixel's alpha.
inline __m128i BroadcastAlpha(__m128i px16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xff), 0xff);
}

// Four pixels of SrcAlpha / InvSrcAlpha with the alpha rule applied.
inline __m128i Alpha4(__m128i s, __m128i d, AlphaRule rule) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
  __m128i alo = BroadcastAlpha(slo), ahi = BroadcastAlpha(shi);
  // Each sum of products is at most 255 * 255, which fits a 16-bit lane, so Div255x8 can be
  // applied lane by lane.
  __m128i lo = _mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo)));
  __m128i hi = _mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi)));
  __m128i out = _mm_packus_epi16(Div255x8(lo), Div255x8(hi));
  // Same has already blended the alpha lanes as a colour. Keep takes the target's alpha bytes, and
  // the other rule takes the saturating sum of both alphas, matching AlphaPixel.
  if (rule == AlphaRule::Same) return out;
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
  __m128i alpha = rule == AlphaRule::Keep ? d : _mm_adds_epu8(s, d);
  return _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, alpha));
}

inline __m128i Add4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  __m128i lo = Div255x8(_mm_mullo_epi16(slo, BroadcastAlpha(slo)));
  __m128i hi = Div255x8(_mm_mullo_epi16(shi, BroadcastAlpha(shi)));
  // The byte-wise saturating add matches AddPixel's clamp at 255 for every channel.
  return _mm_adds_epu8(d, _mm_packus_epi16(lo, hi));
}
#endif

void BlendAlphaSpan(uint32_t* dst, const uint32_t* src, int n, AlphaRule rule, uint32_t mask) {
  // When AVX2 is available and there are at least eight pixels, its routine's result is taken as
  // the index where the SSE2 and scalar loops carry on.
  int i = n >= 8 && HasAvx2() ? BlendAlphaAvx2(dst, src, n, rule, mask) : 0;
#if SWR_SSE2
  const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const __m128i vmask = _mm_set1_epi32(static_cast<int>(mask));
  const bool fullMask = mask == 0xffffffffu;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i sa = _mm_and_si128(s, alphaBits);
    // Fully transparent runs leave the target alone; opaque runs copy.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, _mm_setzero_si128())) == 0xffff) continue;
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    // Four opaque pixels with a full mask under Same match AlphaPixel returning s, so they are
    // stored as they are. Keep still needs the target's alpha, so it takes the full path.
    if (fullMask && rule == AlphaRule::Same && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaBits)) == 0xffff) {
      _mm_storeu_si128(p, s);
      continue;
    }
    __m128i d = _mm_loadu_si128(p);
    __m128i out = Alpha4(s, d, rule);
    // A partial write mask keeps the target's masked-off bits.
    if (!fullMask) out = _mm_or_si128(_mm_and_si128(out, vmask), _mm_andnot_si128(vmask, d));
    _mm_storeu_si128(p, out);
  }
#endif
  // Handles the pixels the vector loops left, or all of them without SSE2, with the same skip of
  // transparent sources.
  for (; i < n; ++i) {
    uint32_t s = src[i];
    if ((s >> 24) == 0) continue;
    dst[i] = Masked(AlphaPixel(s, dst[i], rule), dst[i], mask);
  }
}

void BlendAddSpan(uint32_t* dst, const uint32_t* src, int n, uint32_t mask) {
  int i = n >= 8 && HasAvx2() ? BlendAddAvx2(dst, src, n, mask) : 0;
#if SWR_SSE2
  const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const __m128i vmask = _mm_set1_epi32(static_cast<int>(mask));
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Four sources with alpha 0 add nothing, so the target is left untouched.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBits), _mm_setzero_si128())) == 0xffff) continue;
    __m128i* p = reinterpret_cast<__m128i*>(dst + i);
    __m128i d = _mm_loadu_si128(p);
    __m128i out = Add4(s, d);
    out = _mm_or_si128(_mm_and_si128(out, vmask), _mm_andnot_si128(vmask, d));
    _mm_storeu_si128(p, out);
  }
#endif
  for (; i < n; ++i) {
    uint32_t s = src[i];
    if ((s >> 24) == 0) continue;
    dst[i] = Masked(AddPixel(s, dst[i]), dst[i], mask);
  }
}

}  // namespace

// Multiplies each channel of src, alpha included, by the matching channel of color over 255. The
// AVX2, SSE2 and MulColor loops split the span as in the blend spans.
void ModulateSpan(uint32_t* out, const uint32_t* src, uint32_t color, int n) {
  int i = n >= 8 && HasAvx2() ? ModulateAvx2(out, src, color, n) : 0;
#if SWR_SSE2
  const __m128i zero = _mm_setzero_si128();
  // Both 64-bit halves hold color widened to 16-bit lanes, so each lane meets the matching channel
  // of the two pixels in that half.
  const __m128i k = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i lo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), k));
    __m128i hi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) out[i] = MulColor(src[i], color);
}

// The three colour channels use srcBlend, dstBlend and blendOp, while alpha uses its own factors
// and op. Each channel takes its own byte of blendFactor.
uint32_t BlendGeneral(const DrawContext& c, uint32_t s, uint32_t d) {
  uint32_t sa = s >> 24, da = d >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sc = s >> shift & 255, dc = d >> shift & 255, k = c.blendFactor >> shift & 255;
    uint32_t fs = Factor(c.srcBlend, sc, dc, sa, da, k, false);
    uint32_t fd = Factor(c.dstBlend, sc, dc, sa, da, k, false);
    out |= Combine(c.blendOp, sc, fs, dc, fd) << shift;
  }
  uint32_t k = c.blendFactor >> 24;
  uint32_t fs = Factor(c.srcBlendAlpha, sa, da, sa, da, k, true);
  uint32_t fd = Factor(c.dstBlendAlpha, sa, da, sa, da, k, true);
  out |= Combine(c.blendOpAlpha, sa, fs, da, fd) << 24;
  return out;
}

void BlendSpan(DrawContext& c, uint32_t* dst, const uint32_t* src, const uint8_t* live, int n) {
  if (n <= 0) return;
  // Counts every pixel passed in, whether live or not.
  c.pixels += static_cast<uint64_t>(n);
  const uint32_t mask = c.writeMask;
  switch (c.blend) {
    case BlendKind::Alpha:
      // With no live mask every pixel is written, so the vector span paths apply. Otherwise only
      // pixels whose live byte is non-zero change.
      if (!live) return BlendAlphaSpan(dst, src, n, c.alphaRule, mask);
      for (int i = 0; i < n; ++i)
        if (live[i]) dst[i] = Masked(AlphaPixel(src[i], dst[i], c.alphaRule), dst[i], mask);
      return;
    case BlendKind::Additive:
      if (!live) return BlendAddSpan(dst, src, n, mask);
      for (int i = 0; i < n; ++i)
        if (live[i]) dst[i] = Masked(AddPixel(src[i], dst[i]), dst[i], mask);
      return;
    case BlendKind::Copy:
      // Copying every pixel under a full mask is a plain memcpy.
      if (!live && mask == 0xffffffffu) {
        std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(uint32_t));
        return;
      }
      for (int i = 0; i < n; ++i)
        if (!live || live[i]) dst[i] = Masked(src[i], dst[i], mask);
      return;
    case BlendKind::General:
      for (int i = 0; i < n; ++i)
        if (!live || live[i]) dst[i] = Masked(BlendGeneral(c, src[i], dst[i]), dst[i], mask);
      return;
  }
}

}  // namespace swr::detail
