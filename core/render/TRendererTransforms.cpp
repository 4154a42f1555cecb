// The renderer's matrices, projection, viewport and clip stacks, filled
// rectangles and quad builders.
#include <algorithm>

#include "core/foundation/Log.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"

namespace VK50 {

// Flushes first so that vertices already batched are drawn under the old world matrix; clearing
// mWorldIdentity records that the world may no longer be identity.
void TRenderer::SetWorldMatrix(const TMat4& m) {
  Flush();
  GetDisplayHandler()->SetWorldMatrix(m);
  mState->mWorldIdentity = false;
}

void TRenderer::SetViewMatrix(const TMat4& m) {
  Flush();
  GetDisplayHandler()->SetViewMatrix(m);
  mState->mViewIdentity = false;
}

// Like SetViewMatrix, but it builds the view from eye, target and up and also clears
// m2dProjection.
void TRenderer::SetViewLookAt(const TVec3& eye, const TVec3& target, const TVec3& up) {
  Flush();
  TMat4 view;
  view.SetLookAt(eye, target, up);
  GetDisplayHandler()->SetViewMatrix(view);
  mState->mViewIdentity = false;
  mState->m2dProjection = false;
}

TMat4 TRenderer::GetWorldMatrix() const { return GetDisplayHandler()->GetWorldMatrix(); }
TMat4 TRenderer::GetViewMatrix() const { return GetDisplayHandler()->GetViewMatrix(); }

// No flush here: UpdateProjection flushes only when the composed projection differs from the one
// the device holds.
void TRenderer::SetBaseProjection(const TMat4& m) {
  mState->m2dProjection = false;
  mState->mBaseProjection = m;
  UpdateProjection();
}

// Passes mBaseProjection to the handler's SetOrtho with the given depth range; RestoreBaseOrtho
// below does the same with the range 0 to 1.
void TRenderer::SetOrthoProjection(float nearZ, float farZ) {
  mState->m2dProjection = false;
  GetDisplayHandler()->SetOrtho(mState->mBaseProjection, nearZ, farZ);
  UpdateProjection();
}

void TRenderer::RestoreBaseOrtho() {
  mState->m2dProjection = false;
  GetDisplayHandler()->SetOrtho(mState->mBaseProjection, 0, 1);
  UpdateProjection();
}

// An aspect of 0 is taken from the viewport: 800×600 gives 1.333, and a zero height gives 1. A
// viewport reaching past the screen shifts the projection by the overhang over the viewport size:
// left -100 on width 800 gives shift.x -0.125. A right overhang overrides a left one.
void TRenderer::SetPerspective(float nearZ, float farZ, float fov, float aspect) {
  Flush();
  mState->m2dProjection = false;
  const TRect vp = GetDisplayHandler()->GetViewport();
  const float w = static_cast<float>(vp.right - vp.left), h = static_cast<float>(vp.bottom - vp.top);
  if (aspect == 0) aspect = h != 0 ? w / h : 1.0f;
  const int sw = mState->mScreenWidth, sh = mState->mScreenHeight;
  if (vp.left >= 0 && vp.top >= 0 && vp.right <= sw && vp.bottom <= sh) {
    mState->mBaseProjection.SetPerspective(nearZ, farZ, fov, aspect);
  } else {
    TVec2 shift(0, 0);
    if (vp.left < 0) shift.x = static_cast<float>(vp.left) / w;
    if (vp.top < 0) shift.y = static_cast<float>(vp.top) / h;
    if (vp.right > sw) shift.x = static_cast<float>(vp.right - sw) / w;
    if (vp.bottom > sh) shift.y = static_cast<float>(vp.bottom - sh) / h;
    mState->mBaseProjection.SetPerspectiveShifted(shift, nearZ, farZ, fov, aspect);
  }
  UpdateProjection();
}

// The custom matrix goes to ComposeProjection along with the offset and the base while
// mUseCustomProjection is set; ResetProjectionMatrix clears only the flag, so the matrix stays
// stored.
void TRenderer::SetProjectionMatrix(const TMat4& m) {
  mState->mCustomProjection = m;
  mState->mUseCustomProjection = true;
  UpdateProjection();
}

void TRenderer::ResetProjectionMatrix() {
  mState->mUseCustomProjection = false;
  UpdateProjection();
}

void TRenderer::SetProjectionOffset(const TVec3& offset) {
  mState->mProjectionOffset = offset;
  UpdateProjection();
}

void TRenderer::UpdateProjection() {
  TDx9DisplayHandler* handler = GetDisplayHandler();
  TMat4 projection;
  handler->ComposeProjection(mState->mProjectionOffset, mState->mBaseProjection,
                             mState->mUseCustomProjection ? &mState->mCustomProjection : nullptr, projection);
  // The window tree sets each window's offset and viewport again and again
  // to the same values: a projection the device holds already neither
  // flushes the batch nor goes to the device.
  if (handler->IsProjectionSent(projection)) return;
  Flush();
  handler->SetProjectionMatrix(projection);
}

// The stack's top is the current viewport, and an empty stack takes r as its first entry. Only a
// change flushes and clears m2dProjection. The projection offset is always reset to zero and the
// projection is recomposed before the handler receives r.
void TRenderer::SetViewport(const TRect& r) {
  std::vector<TRect>& stack = mState->mViewportStack;
  if (stack.empty()) {
    stack.push_back(r);
    Flush();
    mState->m2dProjection = false;
  } else if (!(stack.back() == r)) {
    Flush();
    stack.back() = r;
    mState->m2dProjection = false;
  }
  mState->mProjectionOffset = TVec3();
  UpdateProjection();
  GetDisplayHandler()->SetViewport(r);
}

// The pushed copy of the device viewport becomes the top, which SetViewport then replaces with r.
// The previous top stays beneath it for PopViewport to restore.
void TRenderer::PushViewport(const TRect& r) {
  mState->mViewportStack.push_back(GetDisplayHandler()->GetViewport());
  SetViewport(r);
}

// The bottom entry is never popped. SetViewport makes the top equal to the entry below it, and
// pop_back then removes the top.
void TRenderer::PopViewport() {
  std::vector<TRect>& stack = mState->mViewportStack;
  if (stack.size() < 2) return;
  SetViewport(stack[stack.size() - 2]);
  stack.pop_back();
}

// Replaces the top the way SetViewport does, but it always clears m2dProjection and always resends
// the top to the handler, even when r is unchanged.
void TRenderer::SetClipRect(const TRect& r) {
  std::vector<TRect>& stack = mState->mClipStack;
  mState->m2dProjection = false;
  if (stack.empty()) {
    Flush();
    stack.push_back(r);
  } else if (!(stack.back() == r)) {
    Flush();
    stack.back() = r;
  }
  GetDisplayHandler()->SetClipRect(stack.back());
}

// Unlike SetClipRect, a push always flushes, even for a rect equal to the top.
void TRenderer::PushClipRect(const TRect& r) {
  Flush();
  mState->mClipStack.push_back(r);
  GetDisplayHandler()->SetClipRect(r);
}

void TRenderer::PopClipRect() {
  std::vector<TRect>& stack = mState->mClipStack;
  if (stack.size() < 2) return;
  Flush();
  stack.pop_back();
  GetDisplayHandler()->SetClipRect(stack.back());
}

TRect TRenderer::GetClipRect() const {
  return mState->mClipStack.empty() ? TRect() : mState->mClipStack.back();
}

// Pops at most one level, then pushes 0,0,1024,768. A stack of size 3 ends at size 3, with the two
// lower entries kept.
void TRenderer::ResetClipStack() {
  if (mState->mClipStack.size() > 1) PopClipRect();
  PushClipRect(TRect(0, 0, 1024, 768));
}

// Flushes so that batched draws reach the target before the clear.
void TRenderer::ClearDepth(float value) {
  Flush();
  GetDisplayHandler()->ClearDepth(value);
}

void TRenderer::ClearColor(const TColor& colour) {
  Flush();
  GetDisplayHandler()->ClearColor(ColorToPacked(colour));
}

namespace {

// Clips r to 0..width x 0..height; false when nothing is left to draw.
bool ClampToArea(TRect& r, int width, int height) {
  // Rejects only rects lying wholly past an edge; one touching an edge, such as left == width,
  // passes and clamps to zero width.
  if (r.left > width || r.top > height || r.right < 0 || r.bottom < 0) return false;
  r.left = std::clamp(r.left, 0, width);
  r.top = std::clamp(r.top, 0, height);
  r.right = std::clamp(r.right, 0, width);
  r.bottom = std::clamp(r.bottom, 0, height);
  return true;
}

}  // namespace

// With no texture, rect is relative to the viewport. Viewport (100,50,900,650) turns rect
// (10,10,50,50) into (110,60,150,100). The result is clipped, moved by the projection offset
// truncated to whole pixels, clipped again, then clamped to the viewport size.
void TRenderer::FillRect(const TRect& rect, const TColor& color, const std::shared_ptr<TTexture>& texture) {
  Flush();
  TDx9DisplayHandler* handler = GetDisplayHandler();
  if (!texture) {
    const TRect vp = handler->GetViewport();
    TRect r(rect.left + vp.left, rect.top + vp.top, rect.right + vp.left, rect.bottom + vp.top);
    r = TRect::Intersect(r, vp);
    const int dx = TruncateToInt32(mState->mProjectionOffset.x), dy = TruncateToInt32(mState->mProjectionOffset.y);
    r = TRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    r = TRect::Intersect(r, vp);
    if (ClampToArea(r, vp.right - vp.left, vp.bottom - vp.top))
      mImpl->FillRect(r.left, r.top, r.right, r.bottom, color, nullptr);
    mState->m2dProjection = false;
    return;
  }
  // For a render target, the viewport and clip are set to the whole texture, and the untextured
  // path runs recursively while the target is bound. Both stacks are popped afterwards, whether or
  // not binding succeeded.
  if (texture->IsRenderTarget()) {
    const TRect whole(0, 0, texture->GetWidth(), texture->GetHeight());
    mState->mViewportStack.push_back(handler->GetViewport());
    SetViewport(whole);
    PushClipRect(whole);
    if (BeginRenderTarget(texture)) {
      FillRect(rect, color, nullptr);
      EndRenderTarget();
    } else {
      Log("Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed");
    }
    PopClipRect();
    PopViewport();
    return;
  }
  // For other textures, rect is in texture pixels, clamped to the texture's size.
  TRect r = rect;
  if (ClampToArea(r, texture->GetWidth(), texture->GetHeight()))
    mImpl->FillRect(r.left, r.top, r.right, r.bottom, color, texture);
  mState->m2dProjection = false;
}

void TRenderer::BuildPlainQuadVertices(TVertex2d* out, const float* corners, const TColor& color, const float* uv,
                                       float alpha) {
  // Copies the corners because BuildQuadVertices writes the transformed corners back; the identity
  // matrix and zero offset leave the values unchanged.
  float copy[8];
  std::copy(corners, corners + 8, copy);
  BuildQuadVertices(out, copy, color, TVec2(0, 0), uv, TMat3(), alpha);
}

// The given alpha replaces the colour's own alpha.
std::uint32_t TRenderer::PackQuadColor(const TColor& color, float alpha) {
  return ColorToPacked(TColor(color.r, color.g, color.b, alpha));
}

// uv is {u0, v0, u1, v1}, and corners 0..3 get (u0,v0), (u1,v0), (u1,v1), (u0,v1). Each corner is
// mapped as x·m[0] + y·m[3] + m[6], y likewise with m[1], m[4], m[7]. The result is stored back
// into corners without the offset; the vertex adds the offset and a fixed z of 0.1.
void TRenderer::BuildQuadVertices(TVertex2d* out, float* corners, const TColor& color, const TVec2& offset,
                                  const float* uv, const TMat3& m, float alpha) {
  const std::uint32_t packed = PackQuadColor(color, alpha);
  const float us[4] = {uv[0], uv[2], uv[2], uv[0]};
  const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
  for (int i = 0; i < 4; ++i) {
    const float x = corners[2 * i], y = corners[2 * i + 1];
    corners[2 * i] = x * m[0] + y * m[3] + m[6];
    corners[2 * i + 1] = x * m[1] + y * m[4] + m[7];
    out[i] = TVertex2d{corners[2 * i] + offset.x, corners[2 * i + 1] + offset.y, 0.1f, packed, us[i], vs[i]};
  }
}

}  // namespace VK50
