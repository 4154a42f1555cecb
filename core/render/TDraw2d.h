// TDraw2d: the immediate-mode 2D drawer through which game windows, debug
// overlays and editors draw lines, outlines, filled shapes, images and text
// without building sprites. Every primitive writes its vertices into one
// fixed batch of 1000 format-2 vertices and hands it to the renderer at once;
// nothing is allocated per vertex.
//
// Colours: the untextured primitives take packed 0xAARRGGBB values, the
// rectangle and image functions a TColor, DrawText a packed value whose
// bytes in memory are blue, green, red, alpha. Untextured vertices lie at
// z = 1.
//
// Image settings (DrawImage, DrawTexturedQuad, DrawTexturedMesh) are kept
// between calls, except rotation and scale, which the next image draw uses
// once and resets. relative (the default) moves the destination rectangle to
// the origin and keeps the renderer's viewport and clip; otherwise both are
// set to the full screen first and not restored. The texture coordinates
// run from the origin over 1 x 1, or over 1/divU x 1/divV when the whole
// texture flag is off.
//
// Rules:
// - One process-wide object (GetInstance), main thread only: the batch,
//   the settings and the text graphic are unsynchronised shared state.
//   Settings a caller changes stay changed for the next caller.
// - Everything but FillRect, DrawRect and the image draws (which open their
//   own 2D block when none is open) must be called inside a 2D block; the
//   renderer logs and ignores draws outside one. DrawLineList draws with
//   the effect it is given and belongs in a 3D block.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/render/TVertexList.h"

namespace VK50 {

class T3dEffect;
class TEffect;
class TTextGraphic;
class TTexture;

class TDraw2d {
 public:
  static constexpr int kBatchVertices = 1000;

  static TDraw2d& GetInstance();

  TDraw2d(const TDraw2d&) = delete;
  TDraw2d& operator=(const TDraw2d&) = delete;

  // A 3D effect without texture for callers' 3D line lists.
  const std::shared_ptr<T3dEffect>& GetEffect() const { return mEffect; }

  // Draws the segment as a line list (format 1) after making the effect
  // current.
  void DrawLineList(const TVec3& from, const TVec3& to, std::uint32_t color, const std::shared_ptr<TEffect>& effect);
  void DrawLine(std::uint32_t color, float x1, float y1, float x2, float y2);
  // A triangle fan; nothing for 1000 points or more.
  void FillPolygon(std::uint32_t color, const TVec2* points, int count);
  // The closed outline (the first point again at the end); nothing unless
  // 1 <= count <= 999.
  void DrawPolyline(std::uint32_t color, const TVec2* points, int count);
  // A 16-gon.
  void FillCircle(std::uint32_t color, float x, float y, float radius);
  void DrawCircle(std::uint32_t color, float x, float y, float radius);
  void DrawQuad(std::uint32_t fillColor, std::uint32_t outlineColor, const TVec2 points[4]);
  void DrawDisc(std::uint32_t fillColor, std::uint32_t outlineColor, float x, float y, float radius);
  // Each sets the viewport and clip to the full screen (not restored) and
  // draws in a 2D block of its own.
  void FillRect(const TColor& color, const TRect& rect);
  void DrawRect(const TColor& color, const TRect& rect);

  // Nothing without a texture or with alpha 0.
  void DrawImage(const TRect& destination, const std::shared_ptr<TTexture>& texture, const TColor& color);
  // DrawImage with per-axis scale and skew (radians) instead of the uniform
  // scale.
  void DrawTexturedQuad(const TRect& destination, const std::shared_ptr<TTexture>& texture, const TColor& color,
                        float scaleX, float scaleY, float skewX, float skewY);
  // The caller's vertices, in the destination rectangle's own coordinates,
  // turned about its pivot like an image, as an indexed triangle list;
  // nothing without a texture or vertices or with more than 1000 vertices.
  void DrawTexturedMesh(const std::shared_ptr<TTexture>& texture, const TRect& destination,
                        const TVertex2d* vertices, int vertexCount, const std::uint16_t* indices, int indexCount);
  // The text in an 800-wide, unwrapped box of the given font size.
  void DrawText(float x, float y, const TString& text, int size, std::uint32_t color);

  // Added to the destination's centre to give the pivot of rotation and
  // scale.
  void SetOffset(float x, float y) {
    mOffsetX = x;
    mOffsetY = y;
  }
  void SetRotation(float radians) { mRotation = radians; }
  float GetRotation() const { return mRotation; }
  void SetScale(float scale) { mScale = scale; }
  float GetScale() const { return mScale; }
  void SetRelative(bool relative) { mRelative = relative; }
  bool IsRelative() const { return mRelative; }
  void SetFlips(bool horizontal, bool vertical) {
    mFlipH = horizontal;
    mFlipV = vertical;
  }
  void SetTexOrigin(float u, float v) {
    mTexOriginU = u;
    mTexOriginV = v;
  }
  void SetTexDivisors(float u, float v) {
    mTexDivU = u;
    mTexDivV = v;
  }
  void SetWholeTexture(bool whole) { mWholeTexture = whole; }
  // Each answers the previous value.
  int SetBlendMode(int mode);
  int SetAddressMode(int mode);

  // The drawer's text graphic; null before the first DrawText.
  TTextGraphic* GetTextGraphic() const { return mText.get(); }

 private:
  TDraw2d();
  ~TDraw2d();

  // Writes (x, y, 1, colour) at batch index i.
  void Put(int i, float x, float y, std::uint32_t color);
  // The 16 circle points from batch index 0.
  void PutCircle(float x, float y, float radius, std::uint32_t color);
  // Every untextured primitive: blend mode 0 on the current effect, no
  // texture on the default effect, then the first count batch vertices.
  void PrepareUntextured();
  void DrawBatch(int type, int count);
  // FillRect (fill) and DrawRect: full-screen viewport and clip, then the
  // draw in a 2D block of their own.
  void DrawRectangle(const TColor& color, const TRect& rect, bool fill);
  // The destination as drawn: at the origin when relative, otherwise the
  // viewport and clip go to the full screen.
  TRect PlaceDestination(const TRect& destination);
  TVec2 Pivot(const TRect& placed) const;
  // Rotation (then reset) of the first count batch vertices about the pivot.
  void RotateBatch(const TVec2& pivot, int count);
  void SetUpImageEffect(const std::shared_ptr<TTexture>& texture);
  // DrawImage and DrawTexturedQuad; uniform false: per-axis scale and skew.
  void DrawQuadImage(const TRect& destination, const std::shared_ptr<TTexture>& texture, const TColor& color,
                     bool uniform, float scaleX, float scaleY, float skewX, float skewY);

  std::shared_ptr<T3dEffect> mEffect;
  float mOffsetX = 0, mOffsetY = 0;
  float mRotation = 0;
  float mScale = 1.0f;
  bool mRelative = true;
  bool mFlipV = false;
  bool mFlipH = false;
  float mTexOriginU = 0, mTexOriginV = 0;
  float mTexDivU = 1.0f, mTexDivV = 1.0f;
  int mBlendMode = 0;
  int mAddressMode = 0;
  bool mWholeTexture = true;
  TVertex2d mBatch[kBatchVertices] = {};
  std::shared_ptr<TTextGraphic> mText;
};

}  // namespace VK50
