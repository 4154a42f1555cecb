// Rectangle path for unrotated quads with affine, axis-aligned texture
// mapping and one colour: the bulk of every 2D frame (sprites, glyphs,
// particles, fills). It covers exactly the pixels the two triangles would
// (left and top edges in, right and bottom out) and samples the same texel
// positions, but computes texel columns once per quad and rows once per line,
// and blends straight from the texture when the mapping is 1:1.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/swr/BlendAvx2.h"
#include "platform/swr/Raster.h"
#include "platform/swr/SampleAvx2.h"
#include "platform/swr/SampleSse2.h"

namespace swr::detail {
namespace {

constexpr int64_t kSub = 256;
// Texel rows per pixel row up to which DrawPlacedQuad keeps blended rows.
constexpr double kKeepRowsStep = 1.5;

int64_t CeilDiv256(int64_t a) { return a >= 0 ? (a + kSub - 1) / kSub : -((-a) / kSub); }

}  // namespace

bool PlaceQuad(const DrawContext& c, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& cc,
               const ScreenVertex& d, PlacedQuad& q) {
  if (!Drawable(a) || !Drawable(b) || !Drawable(cc) || !Drawable(d)) return false;
  q.XA = std::llrint(static_cast<double>(a.x) * kSub);
  q.XC = std::llrint(static_cast<double>(cc.x) * kSub);
  q.YA = std::llrint(static_cast<double>(a.y) * kSub);
  q.YC = std::llrint(static_cast<double>(cc.y) * kSub);
  const int64_t XB = std::llrint(static_cast<double>(b.x) * kSub), YB = std::llrint(static_cast<double>(b.y) * kSub);
  const int64_t area = (XB - q.XA) * (q.YC - q.YA) - (q.XC - q.XA) * (YB - q.YA);
  if (area == 0) return false;
  if ((c.cull == Cull::Cw && area > 0) || (c.cull == Cull::Ccw && area < 0)) return false;
  q.x0 = static_cast<int>(std::max<int64_t>(c.clipLeft, CeilDiv256(std::min(q.XA, q.XC))));
  q.x1 = static_cast<int>(std::min<int64_t>(c.clipRight, CeilDiv256(std::max(q.XA, q.XC))));
  q.y0 = static_cast<int>(std::max<int64_t>(c.clipTop, CeilDiv256(std::min(q.YA, q.YC))));
  q.y1 = static_cast<int>(std::min<int64_t>(c.clipBottom, CeilDiv256(std::max(q.YA, q.YC))));
  return q.x0 < q.x1 && q.y0 < q.y1;
}

bool IsAlignedQuad(const DrawContext& c, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& cc,
                   const ScreenVertex& d) {
  // Depth needs the per-pixel path; so does perspective.
  if (c.zTest) return false;
  if (!Drawable(a) || !Drawable(b) || !Drawable(cc) || !Drawable(d)) return true;
  if (!(a.rhw == b.rhw && b.rhw == cc.rhw && cc.rhw == d.rhw)) return false;
  if (!(SameColor(a, b) && SameColor(b, cc) && SameColor(cc, d))) return false;
  const bool horizontalFirst = a.y == b.y && b.x == cc.x && cc.y == d.y && d.x == a.x;
  const bool verticalFirst = a.x == b.x && b.y == cc.y && cc.x == d.x && d.y == a.y;
  if (!horizontalFirst && !verticalFirst) return false;
  if (c.textured) {
    const bool aligned = horizontalFirst
                             ? a.v == b.v && cc.v == d.v && b.u == cc.u && d.u == a.u
                             : a.u == b.u && cc.u == d.u && b.v == cc.v && d.v == a.v;
    if (!aligned) return false;
  }
  return true;
}

bool DrawAlignedQuad(DrawContext& c, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& cc,
                     const ScreenVertex& d) {
  if (!IsAlignedQuad(c, a, b, cc, d)) return false;
  DrawQualifiedQuad(c, a, b, cc, d);
  return true;
}

bool QuadOverwrites(const DrawContext& c, const ScreenVertex& a, const PlacedQuad& q, Rect& covered) {
  if (c.zTest || c.writeMask != 0xffffffffu) return false;
  // The alpha every pixel leaves the texture stage with is 255 when each
  // source the alpha reads is: the diffuse alpha, and the texture when one is
  // read (an unbound texture reads as opaque white).
  const bool diffuseOpaque = ToChannel(a.a) == 255;
  const bool textureOpaque = !c.textured || c.texOpaque;
  bool opaque = false;
  switch (c.alphaSource) {
    case Source::Diffuse:
    case Source::DiffuseSquared: opaque = diffuseOpaque; break;
    case Source::Texture:
    case Source::TextureSquared: opaque = textureOpaque; break;
    case Source::Modulate: opaque = diffuseOpaque && textureOpaque; break;
  }
  if (AlphaTestNeeded(c) && !(opaque && Passes(c.alphaFunc, 255, c.alphaRef))) return false;
  // Copying ignores the target; alpha blending of an opaque source gives the
  // source, unless the target's alpha is kept.
  const bool replaces = c.blend == BlendKind::Copy ||
                        (c.blend == BlendKind::Alpha && opaque && c.alphaRule != AlphaRule::Keep);
  if (!replaces) return false;
  covered = {q.x0, q.y0, q.x1, q.y1};
  return true;
}

void DrawQualifiedQuad(DrawContext& c, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& cc,
                       const ScreenVertex& d) {
  PlacedQuad q;
  if (PlaceQuad(c, a, b, cc, d, q)) DrawPlacedQuad(c, q, a, cc);
}

void DrawPlacedQuad(DrawContext& c, const PlacedQuad& q, const ScreenVertex& a, const ScreenVertex& cc) {
  const int64_t XA = q.XA, XC = q.XC, YA = q.YA, YC = q.YC;
  const int x0 = q.x0, x1 = q.x1, y0 = q.y0, y1 = q.y1;
  const int n = x1 - x0;

  const uint32_t diffuse = Pack(ToChannel(a.a), ToChannel(a.r), ToChannel(a.g), ToChannel(a.b));
  Scratch& scratch = *c.scratch;
  std::vector<uint32_t>& buf = scratch.buf;
  std::vector<uint8_t>& live = scratch.live;
  std::vector<int>& colA = scratch.colA;
  std::vector<int>& colB = scratch.colB;
  std::vector<uint32_t>& colW = scratch.colW;
  scratch.Grow(n);
  const bool alphaTest = AlphaTestNeeded(c);

  if (!c.textured) {
    const uint32_t color = StageOutput(c, diffuse, 0xffffffffu);
    if (alphaTest && !Passes(c.alphaFunc, static_cast<int>(color >> 24), c.alphaRef)) return;
    std::fill_n(buf.data(), n, color);
    for (int y = y0; y < y1; ++y) BlendSpan(c, c.color + static_cast<size_t>(y) * c.colorPitch + x0, buf.data(), nullptr, n);
    return;
  }

  // Texel coordinates as exact functions of the pixel: u of x only, v of y only.
  const double xa = static_cast<double>(XA) / kSub, xc = static_cast<double>(XC) / kSub;
  const double ya = static_cast<double>(YA) / kSub, yc = static_cast<double>(YC) / kSub;
  const double W = c.texWidth, H = c.texHeight;
  const double duDx = (static_cast<double>(cc.u) - a.u) * W / (xc - xa);
  const double dvDy = (static_cast<double>(cc.v) - a.v) * H / (yc - ya);
  const bool linear = (std::fabs(duDx * dvDy) > 1.0 ? c.minFilter : c.magFilter) == Filter::Linear;
  auto texU = [&](int px) { return static_cast<float>(a.u * W + (px - xa) * duDx); };
  auto texV = [&](int py) { return static_cast<float>(a.v * H + (py - ya) * dvDy); };

  ColumnFacts facts;
  const int done = HasAvx2() ? TexelColumnsAvx2(a.u * W, xa, duDx, x0, linear, c.texWidth, colA.data(), colB.data(),
                                                colW.data(), n, facts)
                             : 0;
  if (!facts.inside)
    for (int k = 0; k < done; ++k) {
      colA[k] = AddressTexel(colA[k], c.texWidth, c.addressU);
      colB[k] = AddressTexel(colB[k], c.texWidth, c.addressU);
    }
  bool columnsWhole = facts.whole;  // every column lands on a texel centre (or point sampling)
  for (int k = done; k < n; ++k) {
    const float tu = texU(x0 + k);
    if (linear) {
      int i0;
      uint32_t w;
      LinearSplit(tu, i0, w);
      colA[k] = AddressTexel(i0, c.texWidth, c.addressU);
      colB[k] = AddressTexel(i0 + 1, c.texWidth, c.addressU);
      colW[k] = w;
      columnsWhole = columnsWhole && w == 0;
    } else {
      colA[k] = AddressTexel(FloorInt(SafeCoord(tu)), c.texWidth, c.addressU);
      colW[k] = 0;
    }
  }
  bool contiguous = columnsWhole;
  for (int k = facts.inside && facts.contiguous ? std::max(done, 1) : 1; k < n && contiguous; ++k)
    contiguous = colA[k] == colA[0] + k;

  const bool passThrough = StagePassesTexel(c, diffuse);
  const bool modulate = !passThrough && c.colorSource == Source::Modulate && c.alphaSource == Source::Modulate;
  // Texel rows (and weights) of every pixel row, as the columns: with the
  // wide registers where they serve, one row at a time for the rest.
  const int rows = y1 - y0;
  scratch.GrowRows(rows);
  int* rowsA = scratch.rowA.data();
  int* rowsB = scratch.rowB.data();
  uint32_t* rowsW = scratch.rowW.data();
  ColumnFacts rowFacts;
  const int rowsDone =
      HasAvx2() ? TexelColumnsAvx2(a.v * H, ya, dvDy, y0, linear, c.texHeight, rowsA, rowsB, rowsW, rows, rowFacts)
                : 0;
  for (int k = 0; k < rowsDone; ++k) {
    if (!rowFacts.inside) {
      rowsA[k] = AddressTexel(rowsA[k], c.texHeight, c.addressV);
      rowsB[k] = AddressTexel(rowsB[k], c.texHeight, c.addressV);
    }
    if (!linear) rowsB[k] = rowsA[k];
  }
  for (int k = rowsDone; k < rows; ++k) {
    const float tv = texV(y0 + k);
    if (linear) {
      int j0;
      LinearSplit(tv, j0, rowsW[k]);
      rowsA[k] = AddressTexel(j0, c.texHeight, c.addressV);
      rowsB[k] = AddressTexel(j0 + 1, c.texHeight, c.addressV);
    } else {
      rowsA[k] = rowsB[k] = AddressTexel(FloorInt(SafeCoord(tv)), c.texHeight, c.addressV);
      rowsW[k] = 0;
    }
  }

  // Bilinear rows from texel rows blended across once each and kept while
  // the following pixel rows read them, when pixel rows share texel rows
  // (magnified, 1:1 or slightly minified): two gathers per new texel row
  // instead of four per pixel. Beyond about two texel rows a pixel row,
  // nothing would be shared.
  const bool keepRows = HasAvx2() && linear && std::fabs(dvDy) <= kKeepRowsStep;
  // Those rows are made in whole groups of eight: the last group's spare
  // columns repeat the last column, and their pixels are not used.
  const int groups = keepRows ? (n + 7) / 8 * 8 : n;
  if (groups > n) {
    scratch.Grow(groups);
    std::fill(colA.begin() + n, colA.begin() + groups, colA[n - 1]);
    std::fill(colB.begin() + n, colB.begin() + groups, colB[n - 1]);
    std::fill(colW.begin() + n, colW.begin() + groups, colW[n - 1]);
  }
  int keptRow[2] = {-1, -1};
  auto across = [&](int row, int other) -> const uint64_t* {
    for (int s = 0; s < 2; ++s)
      if (keptRow[s] == row) return scratch.across[s].data();
    const int s = keptRow[0] == other ? 1 : 0;
    keptRow[s] = row;
    BlendTexelRowAvx2(c.tex + static_cast<size_t>(row) * c.texPitch, c.texWidth, colA.data(), colB.data(),
                      colW.data(), scratch.across[s].data(), groups);
    return scratch.across[s].data();
  };

  for (int y = y0; y < y1; ++y) {
    const int ra = rowsA[y - y0], rb = rowsB[y - y0];
    const uint32_t wy = rowsW[y - y0];
    const uint32_t* rowA = c.tex + static_cast<size_t>(ra) * c.texPitch;
    const uint32_t* rowB = c.tex + static_cast<size_t>(rb) * c.texPitch;
    const uint32_t* src;
    if (columnsWhole && wy == 0) {
      if (contiguous) {
        src = rowA + colA[0];
      } else {
        int k = HasAvx2() ? GatherColumnsAvx2(rowA, colA.data(), buf.data(), n) : 0;
        for (; k < n; ++k) buf[k] = rowA[colA[k]];
        src = buf.data();
      }
    } else {
      // Bilinear columns; the texel indices here are row offsets, always in range of a gather.
      int k;
      if (keepRows) {
        // A zero weight reads the lower row not at all: the upper stands in.
        const int lower = wy == 0 ? ra : rb;
        const uint64_t* h0 = across(ra, lower);
        const uint64_t* h1 = across(lower, ra);
        k = BlendRowPairAvx2(h0, h1, wy, buf.data(), groups);
      } else {
        k = HasAvx2() ? BilerpColumnsAvx2(rowA, rowB, colA.data(), colB.data(), colW.data(), wy, buf.data(), n)
                      : BilerpColumnsSse2(rowA, rowB, colA.data(), colB.data(), colW.data(), wy, buf.data(), n);
      }
      for (; k < n; ++k)
        buf[k] = (colW[k] | wy) == 0 ? rowA[colA[k]]
                                     : Bilerp(rowA[colA[k]], rowA[colB[k]], rowB[colA[k]], rowB[colB[k]], colW[k], wy);
      src = buf.data();
    }
    if (modulate) {
      ModulateSpan(buf.data(), src, diffuse, n);
      src = buf.data();
    } else if (!passThrough) {
      for (int k = 0; k < n; ++k) buf[k] = StageOutput(c, diffuse, src[k]);
      src = buf.data();
    }
    const uint8_t* mask = nullptr;
    if (alphaTest) {
      if (src != buf.data()) std::copy(src, src + n, buf.begin());
      src = buf.data();
      const bool zeroDead = c.ZeroIsNoOp();
      for (int k = 0; k < n; ++k) {
        live[k] = Passes(c.alphaFunc, static_cast<int>(buf[k] >> 24), c.alphaRef) ? 1 : 0;
        if (zeroDead && !live[k]) buf[k] = 0;
      }
      mask = zeroDead ? nullptr : live.data();
    }
    BlendSpan(c, c.color + static_cast<size_t>(y) * c.colorPitch + x0, src, mask, n);
  }
}

}  // namespace swr::detail
