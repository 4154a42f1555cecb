/*
 * Immediate-mode 2D drawing through one shared vertex batch: each primitive writes positions and
 * colours into mBatch with Put or PutCircle, then hands the first count vertices to the renderer.
 * Untextured shapes go through DrawBatch, which first calls PrepareUntextured; image draws place
 * the destination, build a quad or copy a mesh, transform it about a pivot and set up the default
 * effect with the stored texture settings. Rotation and uniform scale are consumed by the draw
 * that uses them, while every other setting persists in the singleton.
 */
#include "core/render/TDraw2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"

namespace VK50 {

namespace {

// The full-screen rectangle is a fixed 1024 x 768, whatever the real display size.
const TRect kFullScreen(0, 0, 1024, 768);
constexpr int kCirclePoints = 16;
// pi/8 as a float; the angles are its running sums.
constexpr float kCircleStep = 0.3926991f;

// Primitive types of the draws.
constexpr int kLineList = 2;
constexpr int kLineStrip = 3;
constexpr int kTriangleList = 4;
constexpr int kTriangleStrip = 5;
constexpr int kTriangleFan = 6;

void SetFullScreen(TRenderer* renderer) {
  renderer->SetViewport(kFullScreen);
  renderer->SetClipRect(kFullScreen);
}

}  // namespace

TDraw2d& TDraw2d::GetInstance() {
  static TDraw2d instance;
  return instance;
}

// The 3D effect is created once with no texture and kept for callers' 3D line lists.
TDraw2d::TDraw2d() : mEffect(T3dEffect::Create()) { mEffect->SetTexture(nullptr); }

TDraw2d::~TDraw2d() = default;

int TDraw2d::SetBlendMode(int mode) { return std::exchange(mBlendMode, mode); }

int TDraw2d::SetAddressMode(int mode) { return std::exchange(mAddressMode, mode); }

// u and v are left as they are, so untextured vertices keep whatever texture coordinates the slot
// last held.
void TDraw2d::Put(int i, float x, float y, std::uint32_t color) {
  mBatch[i].x = x;
  mBatch[i].y = y;
  mBatch[i].z = 1.0f;
  mBatch[i].color = color;
}

void TDraw2d::PutCircle(float x, float y, float radius, std::uint32_t color) {
  float angle = 0;
  // Sixteen steps of pi/8 reach angle 15pi/8; the closing point at 2pi is never written here, so
  // outlines copy index 0 to index 16 themselves.
  for (int i = 0; i < kCirclePoints; ++i) {
    Put(i, std::cos(angle) * radius + x, std::sin(angle) * radius + y, color);
    angle += kCircleStep;
  }
}

void TDraw2d::PrepareUntextured() {
  TRenderer* renderer = TRenderer::GetInstance();
  // Blend mode 0 with its alpha test, as T2dEffect::SetBlendMode sets them.
  if (std::shared_ptr<TEffect> effect = renderer->GetEffect()) {
    effect->SetBlendModeValue(0);
    effect->SetAlphaTest(true);
  }
  renderer->GetDefaultEffect()->SetTexture(nullptr);
}

void TDraw2d::DrawBatch(int type, int count) {
  PrepareUntextured();
  // Vertex format 2, the 2D format that mBatch holds.
  TRenderer::GetInstance()->DrawVertices(type, TVertexList(2, mBatch, count));
}

void TDraw2d::DrawLineList(const TVec3& from, const TVec3& to, std::uint32_t color,
                           const std::shared_ptr<TEffect>& effect) {
  TRenderer* renderer = TRenderer::GetInstance();
  renderer->SetEffect(effect);
  // Only position and colour are replaced; each slot keeps its old u and v.
  mBatch[0] = TVertex2d{from.x, from.y, from.z, color, mBatch[0].u, mBatch[0].v};
  mBatch[1] = TVertex2d{to.x, to.y, to.z, color, mBatch[1].u, mBatch[1].v};
  renderer->DrawVertices(kLineList, TVertexList(1, mBatch, 2));
}

void TDraw2d::DrawLine(std::uint32_t color, float x1, float y1, float x2, float y2) {
  Put(0, x1, y1, color);
  Put(1, x2, y2, color);
  DrawBatch(kLineList, 2);
}

void TDraw2d::FillPolygon(std::uint32_t color, const TVec2* points, int count) {
  // The count must leave room in the batch; a count of 0 draws an empty fan.
  if (count >= kBatchVertices || count < 0 || (count > 0 && !points)) return;
  for (int i = 0; i < count; ++i) Put(i, points[i].x, points[i].y, color);
  DrawBatch(kTriangleFan, count);
}

void TDraw2d::DrawPolyline(std::uint32_t color, const TVec2* points, int count) {
  // The closing copy of the first point needs slot count, so count may be at most 999.
  if (count < 1 || count >= kBatchVertices || !points) return;
  for (int i = 0; i < count; ++i) Put(i, points[i].x, points[i].y, color);
  Put(count, points[0].x, points[0].y, color);
  DrawBatch(kLineStrip, count + 1);
}

void TDraw2d::FillCircle(std::uint32_t color, float x, float y, float radius) {
  PutCircle(x, y, radius, color);
  DrawBatch(kTriangleFan, kCirclePoints);
}

void TDraw2d::DrawCircle(std::uint32_t color, float x, float y, float radius) {
  PutCircle(x, y, radius, color);
  // Slot 16 repeats the first point so the strip closes the outline.
  mBatch[kCirclePoints] = mBatch[0];
  DrawBatch(kLineStrip, kCirclePoints + 1);
}

void TDraw2d::DrawQuad(std::uint32_t fillColor, std::uint32_t outlineColor, const TVec2 points[4]) {
  FillPolygon(fillColor, points, 4);
  DrawPolyline(outlineColor, points, 4);
}

void TDraw2d::DrawDisc(std::uint32_t fillColor, std::uint32_t outlineColor, float x, float y, float radius) {
  FillCircle(fillColor, x, y, radius);
  // FillCircle left the 16 positions in the batch, so only the colours change before the outline
  // is drawn.
  for (int i = 0; i < kCirclePoints; ++i) mBatch[i].color = outlineColor;
  mBatch[kCirclePoints] = mBatch[0];
  DrawBatch(kLineStrip, kCirclePoints + 1);
}

void TDraw2d::FillRect(const TColor& color, const TRect& r) { DrawRectangle(color, r, true); }

void TDraw2d::DrawRect(const TColor& color, const TRect& r) { DrawRectangle(color, r, false); }

void TDraw2d::DrawRectangle(const TColor& color, const TRect& r, bool fill) {
  const std::uint32_t packed = ColorToPacked(color);
  const float left = static_cast<float>(r.left), top = static_cast<float>(r.top);
  const float right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
  // A strip of two triangles, or the closed outline.
  const TVec2 strip[4] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
  const TVec2 outline[5] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
  const TVec2* corners = fill ? strip : outline;
  const int count = fill ? 4 : 5;
  for (int i = 0; i < count; ++i) Put(i, corners[i].x, corners[i].y, packed);
  TRenderer* renderer = TRenderer::GetInstance();
  // The viewport and clip are set before the draw scope opens and are not restored afterwards.
  SetFullScreen(renderer);
  PrepareUntextured();
  T2dDrawScope scope;
  renderer->DrawVertices(fill ? kTriangleStrip : kLineStrip, TVertexList(2, mBatch, count));
}

TRect TDraw2d::PlaceDestination(const TRect& d) {
  // Relative keeps only the size: (100, 50, 300, 150) becomes (0, 0, 200, 100), and the viewport
  // is left alone.
  if (mRelative) return TRect(0, 0, d.right - d.left, d.bottom - d.top);
  SetFullScreen(TRenderer::GetInstance());
  return d;
}

// The centre of the placed rectangle plus the offset: (0, 0, 200, 100) with offset (10, 0) gives
// (110, 50).
TVec2 TDraw2d::Pivot(const TRect& placed) const {
  const float width = static_cast<float>(placed.right - placed.left);
  const float height = static_cast<float>(placed.bottom - placed.top);
  return TVec2(mOffsetX + static_cast<float>(placed.left) + width / 2,
               mOffsetY + static_cast<float>(placed.top) + height / 2);
}

void TDraw2d::RotateBatch(const TVec2& pivot, int count) {
  // Zero means no rotation; after any rotation mRotation goes back to 0, so a rotation applies to
  // one draw only.
  if (mRotation == 0) return;
  const float c = std::cos(mRotation), s = std::sin(mRotation);
  for (int i = 0; i < count; ++i) {
    const float dx = mBatch[i].x - pivot.x, dy = mBatch[i].y - pivot.y;
    mBatch[i].x = pivot.x + dx * c - dy * s;
    mBatch[i].y = pivot.y + dx * s + dy * c;
  }
  mRotation = 0;
}

void TDraw2d::SetUpImageEffect(const std::shared_ptr<TTexture>& texture) {
  T2dEffect& effect = *TRenderer::GetInstance()->GetDefaultEffect();
  effect.SetTexture(texture);
  effect.SetAddressModes(mAddressMode, mAddressMode);
  effect.SetBlendMode(mBlendMode);
  effect.SetFilter(1);
}

void TDraw2d::DrawImage(const TRect& destination, const std::shared_ptr<TTexture>& texture, const TColor& color) {
  DrawQuadImage(destination, texture, color, true, 1, 1, 0, 0);
}

void TDraw2d::DrawTexturedQuad(const TRect& destination, const std::shared_ptr<TTexture>& texture,
                               const TColor& color, float scaleX, float scaleY, float skewX, float skewY) {
  DrawQuadImage(destination, texture, color, false, scaleX, scaleY, skewX, skewY);
}

void TDraw2d::DrawQuadImage(const TRect& destination, const std::shared_ptr<TTexture>& texture, const TColor& color,
                            bool uniform, float scaleX, float scaleY, float skewX, float skewY) {
  if (!texture || color.a == 0) return;
  const TRect d = PlaceDestination(destination);
  T2dDrawScope scope;
  // With the whole-texture flag off and divU 4, origin (0.25, 0) gives u from 0.25 to 0.5.
  const float spanU = mWholeTexture ? 1.0f : 1.0f / mTexDivU;
  const float spanV = mWholeTexture ? 1.0f : 1.0f / mTexDivV;
  const float uv[4] = {mTexOriginU, mTexOriginV, mTexOriginU + spanU, mTexOriginV + spanV};
  const float left = static_cast<float>(d.left), top = static_cast<float>(d.top);
  const float right = static_cast<float>(d.right), bottom = static_cast<float>(d.bottom);
  // Corners run clockwise from the top left, matching the corner order the flips use.
  float corners[8] = {left, top, right, top, right, bottom, left, bottom};
  TRenderer::BuildQuadVertices(mBatch, corners, color, TVec2(0, 0), uv, TMat3(), color.a);
  const TVec2 pivot = Pivot(d);
  // The non-uniform path scales about the pivot, then skews about the centre of the scaled
  // corners' bounding box.
  if (!uniform) {
    if (scaleX != 1 || scaleY != 1) {
      for (int i = 0; i < 4; ++i) {
        mBatch[i].x = pivot.x + scaleX * (mBatch[i].x - pivot.x);
        mBatch[i].y = pivot.y + scaleY * (mBatch[i].y - pivot.y);
      }
    }
    if (skewX != 0 || skewY != 0) {
      float minX = mBatch[0].x, maxX = mBatch[0].x, minY = mBatch[0].y, maxY = mBatch[0].y;
      for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, mBatch[i].x);
        maxX = std::max(maxX, mBatch[i].x);
        minY = std::min(minY, mBatch[i].y);
        maxY = std::max(maxY, mBatch[i].y);
      }
      const TVec2 centre((minX + maxX) / 2, (minY + maxY) / 2);
      // A vertex 10 below the centre moves right by 10 * tan(skewX); a skewX near pi/4 gives a
      // shift of about 10.
      const float t = std::tan(skewX), s = std::tan(skewY);
      for (int i = 0; i < 4; ++i) {
        const float dx = mBatch[i].x - centre.x, dy = mBatch[i].y - centre.y;
        mBatch[i].x = centre.x + dx + dy * t;
        mBatch[i].y = centre.y + dy + dx * s;
      }
    }
  }
  // Rotation follows scale and skew; the uniform scale comes after rotation, about the same pivot.
  RotateBatch(pivot, 4);
  // Only the uniform path reads and resets mScale, so a DrawTexturedQuad leaves it set for the
  // next DrawImage.
  if (uniform && mScale != 1) {
    for (int i = 0; i < 4; ++i) {
      mBatch[i].x = pivot.x + mScale * (mBatch[i].x - pivot.x);
      mBatch[i].y = pivot.y + mScale * (mBatch[i].y - pivot.y);
    }
    mScale = 1;
  }
  // Corners 0 1 2 3 are top-left, top-right, bottom-right, bottom-left.
  if (mFlipH) {
    std::swap(mBatch[0].x, mBatch[1].x);
    std::swap(mBatch[3].x, mBatch[2].x);
  }
  if (mFlipV) {
    std::swap(mBatch[0].y, mBatch[3].y);
    std::swap(mBatch[1].y, mBatch[2].y);
  }
  SetUpImageEffect(texture);
  // A fan of the four corners gives the two triangles of the quad.
  TRenderer::GetInstance()->DrawVertices(kTriangleFan, TVertexList(2, mBatch, 4));
}

void TDraw2d::DrawTexturedMesh(const std::shared_ptr<TTexture>& texture, const TRect& destination,
                               const TVertex2d* vertices, int vertexCount, const std::uint16_t* indices,
                               int indexCount) {
  if (!texture || !vertices || vertexCount <= 0 || vertexCount > kBatchVertices || !indices || indexCount <= 0)
    return;
  const TRect d = PlaceDestination(destination);
  T2dDrawScope scope;
  for (int i = 0; i < vertexCount; ++i) {
    mBatch[i] = vertices[i];
    // Mesh vertices are offset by the placed rectangle's top left, which is (0, 0) in relative
    // mode.
    mBatch[i].x += static_cast<float>(d.left);
    mBatch[i].y += static_cast<float>(d.top);
  }
  RotateBatch(Pivot(d), vertexCount);
  SetUpImageEffect(texture);
  TRenderer::GetInstance()->DrawIndexedVertices(kTriangleList, TVertexList(2, mBatch, vertexCount), indices,
                                                indexCount);
}

void TDraw2d::DrawText(float x, float y, const TString& text, int size, std::uint32_t color) {
  if (!mText) {
    // The text graphic is created once and reused, and every call below overwrites its text, size,
    // flags and colour.
    mText = TTextGraphic::Create(TString(), 800, 15, TTextGraphic::kNoWrap, TString(), 10, TColor(0, 0, 0, 1));
  }
  TColor c;
  // The packed value is read as 0xAARRGGBB: 0x80FF0000 gives red 255 with alpha 128.
  c.SetBytes(static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
             static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 24));
  mText->SetText(text);
  // The box height is the font size plus 5, so size 20 gives 25.
  mText->SetWrapSize(800, size + 5);
  mText->SetFlags(TTextGraphic::kNoWrap);
  mText->SetSize(size);
  mText->SetColor(c);
  mText->Draw(x, y, 800, 1, 1, false);
}

}  // namespace VK50
