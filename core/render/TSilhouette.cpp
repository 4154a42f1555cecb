/*
 * Uses two file-wide scratch vectors shared by every TSilhouette: sFacing holds one facing value
 * per mesh vertex and sOutline holds the band vertices. Build fills sFacing for the whole mesh,
 * then walks the triangles, finds the two points where the facing value crosses zero, and hands
 * each pair to AddSegmentQuad. AddSegmentQuad projects both ends through ToScreen and writes six
 * vertices into sOutline at the running offset. GetVertices exposes that storage to the caller
 * until the next Build.
 */
#include "core/render/TSilhouette.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace VK50 {

namespace {

// Main thread only, like every inking draw.
std::vector<float> sFacing;
std::vector<TVertex2d> sOutline;

// The outline's first allocation, in vertices; later growth goes by 1.5 times the need.
constexpr std::size_t kFirstOutlineCapacity = 50;

// Grows only when too small, to 1.5 times the need: 100 vertices gives room for 150. The old
// values are dropped before resizing, which is harmless because Build rewrites every entry it
// reads.
void EnsureFacing(int vertexCount) {
  const auto needed = static_cast<std::size_t>(vertexCount);
  if (needed <= sFacing.size()) return;
  std::vector<float>().swap(sFacing);
  sFacing.resize(needed * 3 / 2);
}

// Grows when the need reaches the size, not only when it passes it: size 50 and need 50 gives 75.
// Because resize keeps existing entries, bands already written by the same Build survive the
// growth.
void EnsureOutline(std::size_t needed) {
  if (sOutline.empty()) sOutline.resize(kFirstOutlineCapacity);
  if (needed >= sOutline.size()) sOutline.resize(needed * 3 / 2);
}

// Copies the i-th vertex out of the untyped buffer with memcpy, so the buffer needs no particular
// alignment.
TVertex3d ReadVertex(const void* vertices, int i) {
  TVertex3d v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(vertices) + static_cast<std::size_t>(i) * sizeof(TVertex3d),
              sizeof v);
  return v;
}

}  // namespace

TSilhouette::TSilhouette(const TColor& color, float width, const TMat4& worldView, const TMat4& projection,
                         float viewportWidth, float viewportHeight)
    : mWidth(width),
      mWorldView(worldView),
      mTransform(TMat4::Multiply(worldView, projection)),
      mColor(ColorToPacked(color)),
      mViewportWidth(viewportWidth),
      mViewportHeight(viewportHeight) {}

TVertex2d* TSilhouette::GetVertices() { return sOutline.data(); }

void TSilhouette::FreeScratch() {
  std::vector<float>().swap(sFacing);
  std::vector<TVertex2d>().swap(sOutline);
}

int TSilhouette::Build(const void* vertices, const std::uint16_t* indices, int vertexCount, int indexCount) {
  if (vertexCount <= 0 || !vertices) return 0;
  EnsureFacing(vertexCount);
  // The camera position in the mesh's own space: the origin of the inverted world-view matrix.
  const TVec3 camera = TMat4::Invert(mWorldView).TransformPoint(TVec3(0, 0, 0));
  for (int i = 0; i < vertexCount; ++i) {
    const TVertex3d v = ReadVertex(vertices, i);
    const TVec3 toVertex = TVec3(v.x, v.y, v.z) - camera;
    sFacing[i] = TVec3::Dot(toVertex, TVec3(v.nx, v.ny, v.nz)) / toVertex.Length();
  }
  // Without indices, each run of three consecutive vertices is one triangle.
  const int entries = indices ? indexCount : vertexCount;
  int outline = 0;
  for (int t = 0; t + 3 <= entries; t += 3) {
    int corner[3];
    bool inside = true;
    for (int c = 0; c < 3; ++c) {
      corner[c] = indices ? indices[t + c] : t + c;
      inside = inside && corner[c] < vertexCount;
    }
    if (!inside) continue;
    TVec3 crossing[2];
    int crossings = 0;
    for (int e = 0; e < 3; ++e) {
      const int a = corner[e], b = corner[(e + 1) % 3];
      const float fa = sFacing[a], fb = sFacing[b];
      // Skips edges whose ends share a sign; a zero value counts as facing the camera.
      if ((fa >= 0) == (fb >= 0)) continue;
      const TVertex3d va = ReadVertex(vertices, a), vb = ReadVertex(vertices, b);
      // The crossing lies where the facing value, taken as linear along the edge, reaches zero: fa
      // = 0.2 and fb = -0.6 give sum 0.8 and the point a × 0.75 + b × 0.25.
      const float sum = std::fabs(fa) + std::fabs(fb);
      crossing[crossings++] =
          TVec3(va.x, va.y, va.z) * (std::fabs(fb) / sum) + TVec3(vb.x, vb.y, vb.z) * (std::fabs(fa) / sum);
    }
    // Three values around a triangle change sign an even number of times, so this drops only
    // triangles with no crossing.
    if (crossings != 2) continue;
    AddSegmentQuad(crossing[0], crossing[1], outline);
    outline += 6;
  }
  return outline;
}

// Divides by w, then maps x from -1..1 to 0..width and y from 1..-1 to 0..height, so NDC (-1, 1)
// is the top-left pixel.
TVec3 TSilhouette::ToScreen(const TVec3& p) const {
  const TVec4 h = mTransform.Transform(TVec4(p.x, p.y, p.z, 1.0f));
  const float x = h.x / h.w, y = h.y / h.w, z = h.z / h.w;
  return TVec3((x + 1.0f) * 0.5f * mViewportWidth, (1.0f - y) * 0.5f * mViewportHeight, z);
}

void TSilhouette::AddSegmentQuad(const TVec3& p, const TVec3& q, int k) {
  EnsureOutline(static_cast<std::size_t>(k) + 6);
  const TVec3 sp = ToScreen(p), sq = ToScreen(q);
  TVec2 d(sq.x - sp.x, sq.y - sp.y);
  d.Normalize();
  // n is perpendicular to the screen direction and half the outline width long, so the band is
  // centred on the segment.
  const TVec3 n = TVec3(-d.y, d.x, 0) * (mWidth * 0.5f);
  // Two triangles: (sp-n, sp+n, sq+n) and (sq+n, sq-n, sp-n).
  const TVec3 band[6] = {sp - n, sp + n, sq + n, sq + n, sq - n, sp - n};
  for (int i = 0; i < 6; ++i) sOutline[k + i] = TVertex2d{band[i].x, band[i].y, band[i].z, mColor, 0, 0};
}

}  // namespace VK50
