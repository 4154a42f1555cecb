// The geometry builder of the inking pass: for one mesh and one view it
// finds the edges where the surface turns from facing the camera to facing
// away, and turns each silhouette segment into a screen-space band of the
// outline width (two triangles of format-2 vertices, already in viewport
// pixels: x right, y down, z the projected depth).
//
// A vertex faces the camera by the sign of (position - camera) · normal
// over the distance (the normal as stored). A triangle edge crosses the
// silhouette where the facing values of its ends differ in sign (one >= 0,
// the other < 0); a triangle with two crossings adds one segment.
//
// Rules: main thread only. The outline vertices live in process-wide
// scratch storage shared by every silhouette: they stay valid until the
// next Build and until FreeScratch. The storage only grows (by 1.5 times).
#pragma once

#include <cstdint>

#include "core/foundation/TColor.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TVec.h"
#include "core/render/TVertexList.h"

namespace VK50 {

class TSilhouette {
 public:
  // worldView: world × view (the camera is its inverse's origin);
  // projection: the base projection; the viewport size in pixels.
  TSilhouette(const TColor& color, float width, const TMat4& worldView, const TMat4& projection, float viewportWidth,
              float viewportHeight);
  virtual ~TSilhouette() = default;
  TSilhouette(const TSilhouette&) = delete;
  TSilhouette& operator=(const TSilhouette&) = delete;

  // vertices: vertexCount format-0 vertices; indices: indexCount 16-bit
  // indices, or null for a plain triangle list. Answers the number of
  // outline vertices (a multiple of 6). Triangles naming a vertex past the
  // vertex count are skipped; a trailing part triangle is ignored.
  int Build(const void* vertices, const std::uint16_t* indices, int vertexCount, int indexCount);
  // The outline vertices of the last Build.
  static TVertex2d* GetVertices();
  // Releases the scratch storage (the application's teardown).
  static void FreeScratch();

 private:
  // The band of the segment pq as the vertices k to k + 5.
  void AddSegmentQuad(const TVec3& p, const TVec3& q, int k);
  TVec3 ToScreen(const TVec3& p) const;

  float mWidth;
  TMat4 mWorldView;
  TMat4 mTransform;
  std::uint32_t mColor;
  float mViewportWidth;
  float mViewportHeight;
};

}  // namespace VK50
