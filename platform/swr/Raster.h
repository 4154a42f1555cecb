// Internals of the software rasterizer shared by its source files: the
// per-draw context resolved from the public state, vertex records, and the
// pixel arithmetic (sampling, texture stage, alpha test, blending).
//
// Arithmetic rule, stated once: every stage works on 8-bit channel values
// and rounds its result to the nearest integer. A product of two channels is
// x*y/255 rounded; a blend is (s*fs op d*fd)/255 rounded then clamped to
// 0..255. Denominators are odd, so exact halves never occur and the integer
// forms below equal float math with round-to-nearest. Bilinear filtering uses
// 8-bit sub-texel weights and rounds halves up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/posix/TruncateToInteger.h"
#include "platform/swr/swr.h"

namespace swr::detail {

// Clip-space vertex; colour channels are 0..255 floats.
struct ClipVertex {
  float x, y, z, w;
  float r, g, b, a;
  float u, v;
};

// Window-space vertex after the divide: pixel coordinates, depth, 1/w.
struct ScreenVertex {
  float x, y, z, rhw;
  float r, g, b, a;
  float u, v;
};

enum class BlendKind : uint8_t {
  Copy,      // blending off, or One / Zero Add on every channel
  Alpha,     // SrcAlpha / InvSrcAlpha Add on colour
  Additive,  // SrcAlpha / One Add on colour and alpha
  General,
};

// What the Alpha kind does to the alpha channel.
enum class AlphaRule : uint8_t {
  Same,   // alpha blended with the colour factors
  Keep,   // Zero / One: destination alpha kept
  Sum,    // One / One: alpha added, clamped
};

// Texture stage output of one channel group.
enum class Source : uint8_t { Diffuse, Texture, Modulate, DiffuseSquared, TextureSquared };

// What the stage's constant factor does to one channel group of every
// vertex colour before the draw: nothing, take its place, or multiply it.
// The factor is the same for the whole draw, so folding it into the vertices
// gives the per-pixel result (a constant colour interpolates to itself) and
// the pixel kernels keep reading "diffuse" only.
enum class FactorUse : uint8_t { None, Replace, Multiply };

// Working memory of the span loops. Each thread that draws owns one, so a
// context carries no hidden per-thread state; the vectors grow to the widest
// span drawn (bounded by the target width), the row vectors to the tallest
// rectangle (bounded by its height), and are reused.
struct Scratch {
  std::vector<uint32_t> buf;
  std::vector<uint8_t> live;
  std::vector<int> colA, colB;
  std::vector<uint32_t> colW;
  std::vector<int> rowA, rowB;  // texel rows of a rectangle's pixel rows
  std::vector<uint32_t> rowW;
  // Two texel rows of a rectangle blended across its columns (BlendTexelRowAvx2).
  std::vector<uint64_t> across[2];

  // Makes every vector hold at least n entries; never shrinks them. The one
  // whose size is checked grows last: when an allocation throws, the next
  // call grows them all again instead of trusting the ones left short.
  void Grow(int n) {
    const size_t size = static_cast<size_t>(n);
    if (buf.size() >= size) return;
    live.resize(size);
    colA.resize(size);
    colB.resize(size);
    colW.resize(size);
    across[0].resize(size);
    across[1].resize(size);
    buf.resize(size);
  }
  // Makes the row vectors hold at least n entries; never shrinks them (rowA,
  // checked, last).
  void GrowRows(int n) {
    const size_t size = static_cast<size_t>(n);
    if (rowA.size() >= size) return;
    rowB.resize(size);
    rowW.resize(size);
    rowA.resize(size);
  }
};

struct DrawContext {
  Scratch* scratch = nullptr;  // set by whoever runs the draw
  uint32_t* color = nullptr;
  int colorPitch = 0;
  float* depth = nullptr;
  int depthPitch = 0;
  // Pixels that may be written: half-open, already inside every target.
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

  bool textured = false;  // a stage argument reads the texture
  const uint32_t* tex = nullptr;
  int texWidth = 0, texHeight = 0, texPitch = 0;
  bool texOpaque = false;  // every texel's alpha is 255 (the texture's own hint)
  Filter minFilter = Filter::Point, magFilter = Filter::Point;
  Address addressU = Address::Wrap, addressV = Address::Wrap;
  Source colorSource = Source::Diffuse;
  Source alphaSource = Source::Diffuse;
  FactorUse factorColor = FactorUse::None;  // red, green and blue
  FactorUse factorAlpha = FactorUse::None;
  uint32_t factor = 0xffffffffu;

  bool UsesFactor() const { return factorColor != FactorUse::None || factorAlpha != FactorUse::None; }

  bool alphaTest = false;
  Compare alphaFunc = Compare::Always;
  int alphaRef = 0;

  bool zTest = false;
  bool zWrite = false;
  Compare zFunc = Compare::LessEqual;

  Cull cull = Cull::None;

  BlendKind blend = BlendKind::Copy;
  AlphaRule alphaRule = AlphaRule::Same;
  Blend srcBlend = Blend::One, dstBlend = Blend::Zero, srcBlendAlpha = Blend::One, dstBlendAlpha = Blend::Zero;
  BlendOp blendOp = BlendOp::Add, blendOpAlpha = BlendOp::Add;
  uint32_t blendFactor = 0xffffffffu;
  uint32_t writeMask = 0xffffffffu;  // channel bytes that may change

  uint64_t pixels = 0;

  bool Empty() const { return clipLeft >= clipRight || clipTop >= clipBottom; }
  // Dead pixels handed to BlendSpan as 0 leave the target unchanged.
  bool ZeroIsNoOp() const { return blend == BlendKind::Alpha || blend == BlendKind::Additive; }
};

// round(x / 255) for 0 <= x <= 255 * 255.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// round(x / 255) for any x >= 0 (blend sums can reach 2 * 255 * 255).
inline uint32_t Div255Wide(uint32_t x) { return (2 * x + 255) / 510; }

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

inline uint32_t MulColor(uint32_t x, uint32_t y) {
  uint32_t a = Div255((x >> 24) * (y >> 24));
  uint32_t r = Div255((x >> 16 & 255) * (y >> 16 & 255));
  uint32_t g = Div255((x >> 8 & 255) * (y >> 8 & 255));
  uint32_t b = Div255((x & 255) * (y & 255));
  return Pack(a, r, g, b);
}

inline uint32_t SourceValue(Source s, uint32_t diffuse, uint32_t texel) {
  switch (s) {
    case Source::Diffuse: return diffuse;
    case Source::Texture: return texel;
    case Source::Modulate: return MulColor(texel, diffuse);
    case Source::DiffuseSquared: return MulColor(diffuse, diffuse);
    case Source::TextureSquared: return MulColor(texel, texel);
  }
  return diffuse;
}

// Texture stage 0: colour channels from one source, alpha from another.
inline uint32_t StageOutput(const DrawContext& c, uint32_t diffuse, uint32_t texel) {
  if (c.colorSource == c.alphaSource) return SourceValue(c.colorSource, diffuse, texel);
  uint32_t rgb = SourceValue(c.colorSource, diffuse, texel);
  uint32_t a = SourceValue(c.alphaSource, diffuse, texel);
  return (rgb & 0x00ffffffu) | (a & 0xff000000u);
}

template <typename T>
inline bool Passes(Compare f, T value, T reference) {
  switch (f) {
    case Compare::Never: return false;
    case Compare::Less: return value < reference;
    case Compare::Equal: return value == reference;
    case Compare::LessEqual: return value <= reference;
    case Compare::Greater: return value > reference;
    case Compare::NotEqual: return value != reference;
    case Compare::GreaterEqual: return value >= reference;
    case Compare::Always: return true;
  }
  return true;
}

// Texel index i folded into 0..n-1 by the address mode.
inline int AddressTexel(int i, int n, Address mode) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
  switch (mode) {
    case Address::Clamp: return i < 0 ? 0 : n - 1;
    case Address::Wrap: {
      int m = i % n;
      return m < 0 ? m + n : m;
    }
    case Address::Mirror: {
      int period = 2 * n;
      int m = i % period;
      if (m < 0) m += period;
      return m < n ? m : period - 1 - m;
    }
  }
  return 0;
}

// Texel-space coordinate made safe to convert: NaN and far values would make
// the integer conversion undefined. Beyond 2^22 texels a float no longer
// resolves texel centres, so the clamp loses nothing.
inline float SafeCoord(float t) {
  constexpr float kLimit = 4194304.0f;
  if (!(t > -kLimit)) return -kLimit;
  if (!(t < kLimit)) return kLimit;
  return t;
}

inline int FloorInt(float f) {
  int i = platform_posix::TruncateToInt32(f);
  return i - (f < static_cast<float>(i));
}

// tu, tv are in texel units (u * width, v * height).
inline uint32_t SamplePoint(const DrawContext& c, float tu, float tv) {
  int x = AddressTexel(FloorInt(SafeCoord(tu)), c.texWidth, c.addressU);
  int y = AddressTexel(FloorInt(SafeCoord(tv)), c.texHeight, c.addressV);
  return c.tex[static_cast<size_t>(y) * c.texPitch + x];
}

// Splits a texel-space coordinate into the left texel and an 8-bit weight of
// the right one; texel centres sit at i + 0.5.
inline void LinearSplit(float t, int& i0, uint32_t& w) {
  float f = SafeCoord(t) - 0.5f;
  i0 = FloorInt(f);
  w = platform_posix::TruncateToInteger<uint32_t>((f - static_cast<float>(i0)) * 256.0f + 0.5f);
  if (w >= 256) {
    ++i0;
    w = 0;
  }
}

// Four 8-bit channels in the four 16-bit lanes of a 64-bit word, and back.
inline uint64_t SpreadChannels(uint32_t t) {
  uint64_t x = t;
  x = (x | x << 16) & 0x0000ffff0000ffffull;
  return (x | x << 8) & 0x00ff00ff00ff00ffull;
}

inline uint32_t GatherChannels(uint64_t x) {
  x &= 0x00ff00ff00ff00ffull;
  x = (x | x >> 8) & 0x0000ffff0000ffffull;
  return static_cast<uint32_t>(x | x >> 16);
}

// Bilinear blend with 8-bit weights of the right (wx) and lower (wy) texels:
// round-half-up of sum(texel * weight) / 65536, all four channels at once.
// The horizontal sums fit a 16-bit lane; the vertical step is split into
// high and low bytes so no lane overflows, with the same exact result.
inline uint32_t Bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t wx, uint32_t wy) {
  constexpr uint64_t kLanes = 0x00ff00ff00ff00ffull;
  const uint64_t h0 = SpreadChannels(t00) * (256 - wx) + SpreadChannels(t10) * wx;
  const uint64_t h1 = SpreadChannels(t01) * (256 - wx) + SpreadChannels(t11) * wx;
  const uint64_t high = (h0 >> 8 & kLanes) * (256 - wy) + (h1 >> 8 & kLanes) * wy;
  const uint64_t low = (h0 & kLanes) * (256 - wy) + (h1 & kLanes) * wy;
  return GatherChannels((high + (low >> 8 & kLanes) + 0x0080008000800080ull) >> 8);
}

// Bilinear sample with clamp addressing on both axes.
inline uint32_t SampleLinearClamp(const DrawContext& c, float tu, float tv) {
  int x0, y0;
  uint32_t wx, wy;
  LinearSplit(tu, x0, wx);
  LinearSplit(tv, y0, wy);
  const int maxX = c.texWidth - 1, maxY = c.texHeight - 1;
  const int xa = x0 < 0 ? 0 : x0 > maxX ? maxX : x0, xb = x0 + 1 < 0 ? 0 : x0 + 1 > maxX ? maxX : x0 + 1;
  const int ya = y0 < 0 ? 0 : y0 > maxY ? maxY : y0, yb = y0 + 1 < 0 ? 0 : y0 + 1 > maxY ? maxY : y0 + 1;
  const uint32_t* ra = c.tex + static_cast<size_t>(ya) * c.texPitch;
  const uint32_t* rb = c.tex + static_cast<size_t>(yb) * c.texPitch;
  return Bilerp(ra[xa], ra[xb], rb[xa], rb[xb], wx, wy);
}

inline uint32_t SampleLinear(const DrawContext& c, float tu, float tv) {
  int x0, y0;
  uint32_t wx, wy;
  LinearSplit(tu, x0, wx);
  LinearSplit(tv, y0, wy);
  int xa = AddressTexel(x0, c.texWidth, c.addressU), xb = AddressTexel(x0 + 1, c.texWidth, c.addressU);
  int ya = AddressTexel(y0, c.texHeight, c.addressV), yb = AddressTexel(y0 + 1, c.texHeight, c.addressV);
  const uint32_t* ra = c.tex + static_cast<size_t>(ya) * c.texPitch;
  const uint32_t* rb = c.tex + static_cast<size_t>(yb) * c.texPitch;
  if (wx == 0 && wy == 0) return ra[xa];
  return Bilerp(ra[xa], ra[xb], rb[xa], rb[xb], wx, wy);
}

// Whether the alpha test can remove a pixel that blending with a zero source
// would not already leave unchanged.
inline bool AlphaTestNeeded(const DrawContext& c) {
  if (!c.alphaTest || c.alphaFunc == Compare::Always) return false;
  if (!c.ZeroIsNoOp() || c.zWrite) return true;
  // Only alpha 0 fails: those pixels blend as no-ops anyway.
  return !((c.alphaFunc == Compare::GreaterEqual && c.alphaRef <= 1) ||
           ((c.alphaFunc == Compare::Greater || c.alphaFunc == Compare::NotEqual) && c.alphaRef == 0));
}

// True when the stage hands the texel through unchanged for this diffuse.
inline bool StagePassesTexel(const DrawContext& c, uint32_t diffuse) {
  auto passes = [&](Source s, uint32_t channelMask) {
    return s == Source::Texture || (s == Source::Modulate && (diffuse & channelMask) == channelMask);
  };
  return passes(c.colorSource, 0x00ffffffu) && passes(c.alphaSource, 0xff000000u);
}

inline bool SameColor(const ScreenVertex& a, const ScreenVertex& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Window positions the fixed-point rasterizers can hold (NaN fails too).
inline bool Drawable(const ScreenVertex& v) {
  constexpr float kLimit = 1 << 20;
  return v.x > -kLimit && v.x < kLimit && v.y > -kLimit && v.y < kLimit;
}

inline uint32_t ToChannel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return platform_posix::TruncateToInteger<uint32_t>(v + 0.5f);
}

// Blends n source pixels onto dst. live (may be null: all live) marks pixels
// that passed every test; when ctx.ZeroIsNoOp() callers may instead zero the
// dead source pixels and pass null. Counts the pixels handed in.
void BlendSpan(DrawContext& ctx, uint32_t* dst, const uint32_t* src, const uint8_t* live, int n);

// out[i] = src[i] x color per channel (MulColor); out may equal src.
void ModulateSpan(uint32_t* out, const uint32_t* src, uint32_t color, int n);

// One blended pixel by the general rule (every factor and op).
uint32_t BlendGeneral(const DrawContext& ctx, uint32_t s, uint32_t d);

// Primitive rasterizers; vertices are in window space.
void DrawTriangle(DrawContext& ctx, const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2);
// Axis-aligned quad given as opposite corners a (top-left in the quad's own
// order, any) and c plus the other two corners; returns false when the quad
// does not qualify, drawing nothing.
bool DrawAlignedQuad(DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                     const ScreenVertex& d);
// DrawAlignedQuad for a quad IsAlignedQuad has accepted.
void DrawQualifiedQuad(DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                       const ScreenVertex& d);
// Where a qualified quad lands: its corners a and c snapped to sub-pixels,
// and the pixels [x0, x1) x [y0, y1) it covers inside the context's clip.
struct PlacedQuad {
  int64_t XA, XC, YA, YC;
  int x0, x1, y0, y1;
};
// Places a qualified quad; false when it covers no pixel (degenerate, culled
// or clipped away).
bool PlaceQuad(const DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
               const ScreenVertex& d, PlacedQuad& placed);
// Draws the rows [placed.y0, placed.y1) of a placed quad with corners a and
// c: a placement whose rows are narrowed to a band draws exactly that band's
// pixels of the whole quad.
void DrawPlacedQuad(DrawContext& ctx, const PlacedQuad& placed, const ScreenVertex& a, const ScreenVertex& c);
// Whether a qualified quad replaces every pixel it covers with a value that
// does not depend on the target (no depth test, every channel written, no
// texel dropped by the alpha test, copied or alpha-blended at alpha 255);
// `covered` is then the rectangle it writes, clipped (the placement's). Work
// under it that nothing reads before the quad is drawn cannot show.
bool QuadOverwrites(const DrawContext& ctx, const ScreenVertex& a, const PlacedQuad& placed, Rect& covered);
// Whether DrawAlignedQuad takes the quad (it draws nothing when false).
bool IsAlignedQuad(const DrawContext& ctx, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                   const ScreenVertex& d);
void DrawLine(DrawContext& ctx, const ScreenVertex& v0, const ScreenVertex& v1);
void DrawPoint(DrawContext& ctx, const ScreenVertex& v);

// Fills [left, right) x [top, bottom) of the colour (ClearColor) and/or depth
// (ClearDepth) target, clipped to each target.
void ClearRect(const ColorTarget& color, const DepthTarget& depth, unsigned flags, uint32_t value, float z,
               int left, int top, int right, int bottom);

// Shades one pixel of a line or point and blends it.
void ShadePixel(DrawContext& ctx, int x, int y, float z, uint32_t diffuse, float tu, float tv, bool minify);

}  // namespace swr::detail
