/*
 * Keeps the Direct3D 9 device's fixed-function state for the renderer. Each setter caches its
 * value, skips the device call when nothing changed, and bumps mStateSerial whenever it sends
 * something; the draw cache's quad run compares that serial to decide whether it may continue.
 * Viewport and clip rectangles arrive in view coordinates and are scaled to back-buffer or
 * render-target pixels. The projection sent to the device folds in a correction for viewports
 * clipped to the target. BeginRenderTarget and EndRenderTarget swap the device target, open and
 * close a scene, and push or pop the renderer's viewport and clip. RestoreRenderStates resends the
 * cached states after the device returned to its defaults.
 */
#include "core/render/TDx9DisplayHandler.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "core/render/TDrawCache.h"
#include "core/render/TRenderPlatform.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/render/TVertexList.h"

namespace VK50 {

namespace {

// May return null; callers check it, and DrawList relies on SetVertexFormat having checked.
IDirect3DDevice9* Device() { return GetDx9Device(); }

// Copies the 16 floats in the order TMat4 holds them, without transposing.
D3DMATRIX ToD3d(const TMat4& m) {
  D3DMATRIX d;
  std::memcpy(&d.m[0][0], m.m, sizeof(float) * 16);
  return d;
}

// Without a device the matrix is dropped and the state serial does not change.
void SendTransform(D3DTRANSFORMSTATETYPE kind, const TMat4& m) {
  if (IDirect3DDevice9* device = Device()) {
    const D3DMATRIX d = ToD3d(m);
    device->SetTransform(kind, &d);
  }
}

// When separate is set, srcAlpha and dstAlpha blend the alpha channel on their own.
struct TBlendFactors {
  DWORD src, dst;
  bool separate;
  DWORD srcAlpha, dstAlpha;
};

// Indexed by blend mode 0 to 6. Mode 3's ONE/ONE becomes a subtraction through the BLENDOP that
// SetBlendMode sends; modes 1 and 6 blend alpha separately.
constexpr TBlendFactors kBlendModes[7] = {
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, 0, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, D3DBLEND_ZERO, D3DBLEND_ONE},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, false, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_ONE, false, 0, 0},
    {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, false, 0, 0},
    {D3DBLEND_ONE, D3DBLEND_ZERO, false, 0, 0},
    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, D3DBLEND_ONE, D3DBLEND_ONE},
};

// Any mode other than 1 or 2, including 0 and negative values, clamps.
DWORD AddressMode(int mode) {
  switch (mode) {
    case 1: return D3DTADDRESS_WRAP;
    case 2: return D3DTADDRESS_MIRROR;
    default: return D3DTADDRESS_CLAMP;
  }
}

// The device texture behind a texture (following proxies), or null.
IDirect3DTexture9* DeviceTextureOf(const std::shared_ptr<TTexture>& texture, TDx9TextureData** dataOut = nullptr) {
  // TSurfaceTexture::FromTexture's walk, without taking references: the
  // caller holds the texture, and each proxy its source.
  const TTexture* current = texture.get();
  const TSurfaceTexture* surface = nullptr;
  // Follows proxies for at most 16 levels and stops at the first surface texture; a longer chain
  // gives null.
  for (int depth = 0; current && depth < 16 && !surface; ++depth) {
    if (current->IsA(TSurfaceTexture::TypeIdentity()))
      surface = static_cast<const TSurfaceTexture*>(current);
    else
      current = TProxyTexture::PeekSourceOf(current);
  }
  if (!surface) return nullptr;
  // TDx9TextureData is final: comparing the dynamic type is exact and
  // cheaper than a dynamic_cast on every bind.
  TTextureData* base = surface->GetData();
  // Any other texture-data type yields no device texture.
  auto* data = base && typeid(*base) == typeid(TDx9TextureData) ? static_cast<TDx9TextureData*>(base) : nullptr;
  if (!data) return nullptr;
  if (dataOut) *dataOut = data;
  return data->GetDeviceTexture();
}

}  // namespace

TDx9DisplayHandler::TDx9DisplayHandler() {
  // The render target starts at the view's size, which the clip and viewport below are converted
  // against.
  TRenderView::GetInstance()->GetSize(mRenderTarget.width, mRenderTarget.height);
  RenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  RenderState(D3DRS_LIGHTING, FALSE);
  RenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  RenderState(D3DRS_ALPHAREF, 1);
  RenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  const TRect whole(0, 0, mRenderTarget.width, mRenderTarget.height);
  SetClipRect(whole);
  SetViewport(whole);
  // These setters send only when the value differs from what the member already holds.
  SetAlphaTest(false);
  SetBlendMode(0);
  SetCullMode(D3DCULL_NONE);
  SetDepthTest(false);
  SetDepthWrite(false);
}

TDx9DisplayHandler::~TDx9DisplayHandler() {
  // Ends the scene BeginRenderTarget opened and puts the saved back buffer back before releasing
  // both surfaces.
  if (mRenderTarget.target) {
    if (IDirect3DDevice9* device = Device()) {
      device->EndScene();
      device->SetRenderTarget(0, mRenderTarget.savedBackBuffer);
    }
    ReleaseRenderTargetSurfaces();
  }
  mBoundTexture.reset();
}

void TDx9DisplayHandler::RenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Bumped even without a device, so a run never survives an attempted state change.
  ++mStateSerial;
  if (IDirect3DDevice9* device = Device()) device->SetRenderState(state, value);
}

void TDx9DisplayHandler::SetBlendMode(int mode) {
  if (mode == mBlendMode) return;
  const int old = mBlendMode;
  mBlendMode = mode;
  // Leaving mode 3 restores the ADD blend operation that mode 3 replaced.
  if (old == 3) RenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  // A mode outside 0 to 6 is recorded but sends nothing more.
  if (mode < 0 || mode > 6) return;
  const TBlendFactors& f = kBlendModes[mode];
  if (mode == 3) RenderState(D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT);
  RenderState(D3DRS_SEPARATEALPHABLENDENABLE, f.separate ? TRUE : FALSE);
  RenderState(D3DRS_SRCBLEND, f.src);
  RenderState(D3DRS_DESTBLEND, f.dst);
  if (f.separate) {
    RenderState(D3DRS_SRCBLENDALPHA, f.srcAlpha);
    RenderState(D3DRS_DESTBLENDALPHA, f.dstAlpha);
  }
}

void TDx9DisplayHandler::SetCullMode(int mode) {
  if (mode == mCullMode) return;
  mCullMode = mode;
  // Values 1 to 3 are D3DCULL_NONE, CW and CCW; any other mode is recorded but not sent.
  if (mode >= 1 && mode <= 3) RenderState(D3DRS_CULLMODE, static_cast<DWORD>(mode));
}

void TDx9DisplayHandler::SetDepthTest(bool on) {
  if (on == mDepthTest) return;
  mDepthTest = on;
  RenderState(D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE);
}

void TDx9DisplayHandler::SetDepthWrite(bool on) {
  if (on == mDepthWrite) return;
  mDepthWrite = on;
  RenderState(D3DRS_ZWRITEENABLE, on ? TRUE : FALSE);
}

void TDx9DisplayHandler::SendColorWrite() {
  // 15 enables red, green, blue and alpha (1, 2, 4, 8). Colour off removes 7 and alpha off removes
  // 8, so colour off with alpha on sends 8.
  RenderState(D3DRS_COLORWRITEENABLE, 15u - (mColorWrite ? 0u : 7u) - (mAlphaWrite ? 0u : 8u));
}

void TDx9DisplayHandler::SetColorWrite(bool on) {
  if (on == mColorWrite) return;
  mColorWrite = on;
  SendColorWrite();
}

void TDx9DisplayHandler::SetAlphaWrite(bool on) {
  if (on == mAlphaWrite) return;
  mAlphaWrite = on;
  SendColorWrite();
}

void TDx9DisplayHandler::SetAlphaTest(bool on) {
  // mAlphaTest is 1 for off and 2 for on; 0, set by RestoreRenderStates, matches neither and
  // forces a send.
  const int value = on ? 2 : 1;
  if (value == mAlphaTest) return;
  mAlphaTest = value;
  RenderState(D3DRS_ALPHATESTENABLE, on ? TRUE : FALSE);
}

void TDx9DisplayHandler::SetFilter(int filter) {
  if (filter != 0 && filter != 1) return;
  const DWORD value = filter == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  if (value == mFilterValue) return;
  // Without a device the value is not cached, so the next call tries again.
  if (IDirect3DDevice9* device = Device()) {
    ++mStateSerial;
    mFilterValue = value;
    device->SetSamplerState(0, D3DSAMP_MINFILTER, value);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, value);
  }
}

void TDx9DisplayHandler::SetAddressModes(int u, int v) {
  const DWORD au = AddressMode(u), av = AddressMode(v);
  if (au == mAddressU && av == mAddressV) return;
  // As with the filter, the modes are cached only when they reach a device.
  if (IDirect3DDevice9* device = Device()) {
    ++mStateSerial;
    mAddressU = au;
    mAddressV = av;
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, au);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, av);
  }
}

// bw and bh are the pixel size of the target; lw and lh the logical view size; ox and oy the
// letterbox offset. With a render target all three pairs make an identity conversion.
void TDx9DisplayHandler::ConversionSizes(int& bw, int& bh, int& lw, int& lh, int& ox, int& oy) const {
  bw = mRenderTarget.width;
  bh = mRenderTarget.height;
  // Without a target the back buffer is the view's, whose size changes with
  // the display mode after this handler was made.
  if (!mRenderTarget.target) TRenderView::GetInstance()->GetSize(bw, bh);
  if (mRenderTarget.target) {
    lw = bw;
    lh = bh;
    ox = oy = 0;
  } else {
    GetRenderPlatform().GetViewSize(lw, lh);
    GetRenderPlatform().GetLetterboxOffset(ox, oy);
  }
  // Keeps the divisions below from dividing by zero.
  if (lw <= 0) lw = 1;
  if (lh <= 0) lh = 1;
}

void TDx9DisplayHandler::SetViewport(const TRect& r) {
  int bw, bh, lw, lh, ox, oy;
  ConversionSizes(bw, bh, lw, lh, ox, oy);
  const std::array<int, 6> conversion{bw, bh, lw, lh, ox, oy};
  // The conversion is part of the check because the back buffer's size can change while the
  // rectangle stays the same.
  if (mViewportKnown && r == mViewport && conversion == mViewportConversion) return;
  mViewport = r;
  mViewportKnown = true;
  mViewportConversion = conversion;
  // Scales logical to target pixels in 64 bits. With an 800-wide view on a 1600-wide buffer and no
  // offset, left 100 becomes 200.
  const std::int64_t x = std::int64_t{r.left + ox} * bw / lw;
  const std::int64_t y = std::int64_t{r.top + oy} * bh / lh;
  const std::int64_t w = std::int64_t{r.right - r.left} * bw / lw;
  const std::int64_t h = std::int64_t{r.bottom - r.top} * bh / lh;
  // Clip to the target; the adjustment maps the unclipped viewport's
  // clip space onto the clipped one, so every pixel lands where the
  // unclipped viewport would have put it.
  const std::int64_t cx0 = std::clamp<std::int64_t>(x, 0, bw), cy0 = std::clamp<std::int64_t>(y, 0, bh);
  const std::int64_t cx1 = std::clamp<std::int64_t>(x + w, cx0, bw), cy1 = std::clamp<std::int64_t>(y + h, cy0, bh);
  const std::int64_t cw = cx1 - cx0, ch = cy1 - cy0;
  TMat4 adjust;
  // Example: x = -100 and w = 400 clip to cx0 = 0 and cw = 300, giving scale 400/300 = 1.333 and
  // shift 200/300 - 1 = -0.333. Clip-space -1 then lands at -1.667, which in the 300-wide viewport
  // is pixel -100, as unclipped.
  if ((cx0 != x || cy0 != y || cw != w || ch != h) && cw > 0 && ch > 0 && w > 0 && h > 0) {
    adjust.m[0] = static_cast<float>(w) / static_cast<float>(cw);
    adjust.m[5] = static_cast<float>(h) / static_cast<float>(ch);
    adjust.m[12] = static_cast<float>(2 * (x - cx0) + w) / static_cast<float>(cw) - 1.0f;
    adjust.m[13] = 1.0f - static_cast<float>(2 * (y - cy0) + h) / static_cast<float>(ch);
  }
  if (IDirect3DDevice9* device = Device()) {
    const D3DVIEWPORT9 vp{static_cast<DWORD>(cx0), static_cast<DWORD>(cy0), static_cast<DWORD>(cw),
                          static_cast<DWORD>(ch), 0.0f, 1.0f};
    device->SetViewport(&vp);
  }
  // Resends the projection when a correction applies now or applied before, so an old correction
  // is removed.
  const bool adjusted = !(adjust == TMat4());
  if (adjusted || mViewportAdjusted) {
    mViewportAdjust = adjust;
    mViewportAdjusted = adjusted;
    SendProjection();
  }
}

void TDx9DisplayHandler::SetClipRect(const TRect& r) {
  int bw, bh, lw, lh, ox, oy;
  ConversionSizes(bw, bh, lw, lh, ox, oy);
  const std::array<int, 6> conversion{bw, bh, lw, lh, ox, oy};
  if (mClipKnown && r == mClipRect && conversion == mClipConversion) return;
  mClipRect = r;
  mClipKnown = true;
  mClipConversion = conversion;
  RECT s;
  // Only the right and bottom edges are held within the target and only the left and top at 0 or
  // more.
  s.left = static_cast<LONG>(std::max<std::int64_t>(0, std::int64_t{r.left + ox} * bw / lw));
  s.top = static_cast<LONG>(std::max<std::int64_t>(0, std::int64_t{r.top + oy} * bh / lh));
  s.right = static_cast<LONG>(std::min<std::int64_t>(bw, std::int64_t{r.right + ox} * bw / lw));
  s.bottom = static_cast<LONG>(std::min<std::int64_t>(bh, std::int64_t{r.bottom + oy} * bh / lh));
  if (IDirect3DDevice9* device = Device()) device->SetScissorRect(&s);
}

void TDx9DisplayHandler::SetOrtho(TMat4& m, float nearZ, float farZ) const {
  const float w = static_cast<float>(mViewport.right - mViewport.left);
  const float h = static_cast<float>(mViewport.bottom - mViewport.top);
  // Offsets the viewport's rectangle by half a pixel on each edge, the Direct3D 9 pixel-centre
  // convention.
  m.SetOrtho(0.5f, w + 0.5f, h + 0.5f, 0.5f, nearZ, farZ);
}

void TDx9DisplayHandler::SetOrthoProjection(float nearZ, float farZ) {
  SetOrtho(mProjection, nearZ, farZ);
  SendProjection();
}

void TDx9DisplayHandler::ComposeProjection(const TVec3& offset, const TMat4& base, const TMat4* custom,
                                           TMat4& out) const {
  float w = static_cast<float>(mViewport.right - mViewport.left);
  float h = static_cast<float>(mViewport.bottom - mViewport.top);
  // A zero-sized viewport counts as 1 so the divisions stay finite.
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  TMat4 shift;
  // Converts a pixel offset to clip space at 2/w per pixel, with y negated: on an 800-wide
  // viewport, x 400 shifts by 1.0.
  shift.m[12] = offset.x * 2.0f / w;
  shift.m[13] = -offset.y * 2.0f / h;
  shift.m[14] = offset.z;
  // With a custom matrix the shift is moved by (1, -1), scaled by the custom matrix's diagonal,
  // and moved back with the custom translation converted to clip space the same way.
  if (custom) {
    TMat4 camera;
    camera.m[12] = 1.0f;
    camera.m[13] = -1.0f;
    shift *= camera;
    shift.Scale(custom->m[0], custom->m[5], custom->m[10]);
    TMat4 back;
    back.m[12] = -1.0f + custom->m[12] * 2.0f / w;
    back.m[13] = 1.0f - custom->m[13] * 2.0f / h;
    shift *= back;
  }
  out = TMat4::Multiply(base, shift);
}

bool TDx9DisplayHandler::IsProjectionSent(const TMat4& m) const {
  // Compares against the unadjusted projection. A different device, or the null that
  // ReleaseDeviceBindings leaves, makes this false.
  return mProjectionDevice != nullptr && mProjectionDevice == Device() && m == mProjection;
}

void TDx9DisplayHandler::SendProjection() {
  mProjectionDevice = Device();
  // The viewport correction is applied on top of the caller's projection here only.
  SendTransform(D3DTS_PROJECTION, mViewportAdjusted ? TMat4::Multiply(mProjection, mViewportAdjust) : mProjection);
}

void TDx9DisplayHandler::SetWorldMatrix(const TMat4& m) {
  mWorld = m;
  SendTransform(D3DTS_WORLD, mWorld);
}

void TDx9DisplayHandler::SetViewMatrix(const TMat4& m) {
  mView = m;
  SendTransform(D3DTS_VIEW, mView);
}

void TDx9DisplayHandler::SetProjectionMatrix(const TMat4& m) {
  mProjection = m;
  SendProjection();
}

void TDx9DisplayHandler::ClearDepth(float value) {
  // Turns depth writes on for the clear and restores the previous setting afterwards.
  const bool previous = mDepthWrite;
  SetDepthWrite(true);
  if (IDirect3DDevice9* device = Device()) device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, value, 0);
  SetDepthWrite(previous);
}

void TDx9DisplayHandler::ClearColor(std::uint32_t argb) {
  if (IDirect3DDevice9* device = Device()) device->Clear(0, nullptr, D3DCLEAR_TARGET, argb, 1.0f, 0);
}

void TDx9DisplayHandler::SetTexture(const std::shared_ptr<TTexture>& texture) {
  // The same texture pointer skips everything once the stage's state is known.
  if (mStageKnown && texture == mBoundTexture) return;
  ++mStateSerial;
  IDirect3DDevice9* device = Device();
  IDirect3DTexture9* deviceTexture = DeviceTextureOf(texture);
  if (deviceTexture) {
    // From one texture to another the stage already reads the texture.
    const bool stageTextured = mStageKnown && mBoundTexture && !mFactorArguments;
    mBoundTexture = texture;
    // Without a device the texture is recorded but the stage stays unknown, so the next call sends
    // it all.
    if (!device) return;
    mStageKnown = true;
    mFactorArguments = false;
    device->SetTexture(0, deviceTexture);
    if (stageTextured) return;
    // The colour and the alpha are both texture times vertex colour.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  } else {
    // A texture with no device texture behind it is drawn as untextured, from the vertex colour
    // alone.
    mBoundTexture.reset();
    if (!device) return;
    mStageKnown = true;
    mFactorArguments = false;
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  }
}

void TDx9DisplayHandler::SetTextureFactor(std::uint32_t argb) {
  if (mFactorKnown && argb == mTextureFactor) return;
  // Flushes first so batched draws are sent with the factor in force when they were added.
  if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->Flush();
  mTextureFactor = argb;
  mFactorKnown = true;
  RenderState(D3DRS_TEXTUREFACTOR, argb);
}

void TDx9DisplayHandler::SelectColorSource(int format) {
  // Colour and alpha come from the texture factor only for format 0 with no texture; otherwise
  // from the vertex colour.
  const bool factor = !mBoundTexture && format == 0;
  // Before the stage is known SetTexture has not configured it, so there is nothing to change yet.
  if (factor == mFactorArguments || !mStageKnown) return;
  IDirect3DDevice9* device = Device();
  if (!device) return;
  ++mStateSerial;
  mFactorArguments = factor;
  const DWORD argument = factor ? D3DTA_TFACTOR : D3DTA_DIFFUSE;
  device->SetTextureStageState(0, D3DTSS_COLORARG1, argument);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, argument);
}

void TDx9DisplayHandler::ReleaseRenderTargetSurfaces() {
  ++mStateSerial;
  // 0 matches no filter or address value, so the next SetFilter and SetAddressModes send theirs
  // again.
  mFilterValue = 0;
  mAddressU = 0;
  mAddressV = 0;
  if (mRenderTarget.target) mRenderTarget.target->Release();
  if (mRenderTarget.savedBackBuffer) mRenderTarget.savedBackBuffer->Release();
  mRenderTarget.target = nullptr;
  mRenderTarget.savedBackBuffer = nullptr;
}

bool TDx9DisplayHandler::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
  IDirect3DDevice9* device = Device();
  // Only one render target at a time.
  if (mRenderTarget.target || !texture || !device) return false;
  TDx9TextureData* data = nullptr;
  IDirect3DTexture9* deviceTexture = DeviceTextureOf(texture, &data);
  if (!deviceTexture) return false;
  IDirect3DSurface9* target = nullptr;
  if (FAILED(deviceTexture->GetSurfaceLevel(0, &target))) return false;
  IDirect3DSurface9* saved = nullptr;
  // The saved back buffer is held until EndRenderTarget sets it back and releases it.
  device->GetRenderTarget(0, &saved);
  // On failure every reference taken so far is released, leaving the device as it was.
  if (FAILED(device->SetRenderTarget(0, target))) {
    target->Release();
    if (saved) saved->Release();
    return false;
  }
  if (FAILED(device->BeginScene())) {
    device->SetRenderTarget(0, saved);
    target->Release();
    if (saved) saved->Release();
    return false;
  }
  mRenderTarget.target = target;
  mRenderTarget.savedBackBuffer = saved;
  // The target size now drives ConversionSizes, and the cleared flags force the viewport and clip
  // to be sent under the new conversion.
  mRenderTarget.width = data->GetSurfaceWidth();
  mRenderTarget.height = data->GetSurfaceHeight();
  mViewportKnown = false;
  mClipKnown = false;
  TRenderer* renderer = TRenderer::GetInstance();
  const TRect whole(0, 0, mRenderTarget.width, mRenderTarget.height);
  renderer->PushViewport(whole);
  renderer->Flush();
  renderer->PushClipRect(whole);
  renderer->SetOrthoProjection(0, 1);
  return true;
}

void TDx9DisplayHandler::EndRenderTarget() {
  if (!mRenderTarget.target) return;
  if (IDirect3DDevice9* device = Device()) {
    device->EndScene();
    device->SetRenderTarget(0, mRenderTarget.savedBackBuffer);
  }
  ReleaseRenderTargetSurfaces();
  // The back buffer is current again, so the size is read back from the view.
  TRenderView* view = TRenderView::GetInstance();
  view->OnBackBufferRestored();
  view->GetSize(mRenderTarget.width, mRenderTarget.height);
  mViewportKnown = false;
  mClipKnown = false;
  TRenderer* renderer = TRenderer::GetInstance();
  // Pops in reverse of what BeginRenderTarget pushed.
  renderer->PopViewport();
  renderer->PopClipRect();
  renderer->Flush();
  renderer->RestoreBaseOrtho();
}

void TDx9DisplayHandler::FillRect(int left, int top, int right, int bottom, const TColor& color,
                                  const std::shared_ptr<TTexture>& texture) {
  IDirect3DDevice9* device = Device();
  // Handles only untextured fills; a texture, or no device, does nothing.
  if (texture || !device) return;
  ++mStateSerial;
  // Saves the state this fill overrides so it can be restored afterwards.
  const bool colorWrite = mColorWrite, alphaWrite = mAlphaWrite;
  const int alphaTest = mAlphaTest;
  const TRect viewport = mViewport, clip = mClipRect;
  const TMat4 world = mWorld, view = mView, projection = mProjection;
  const std::shared_ptr<TTexture> bound = mBoundTexture;

  const TRect whole(0, 0, mRenderTarget.width, mRenderTarget.height);
  SetViewport(whole);
  SetClipRect(whole);
  SetWorldMatrix(TMat4());
  SetViewMatrix(TMat4());
  SetOrthoProjection(0, 1);
  SetTexture(nullptr);
  // Any format other than 0 takes the colour from the vertices.
  SelectColorSource(2);
  SetColorWrite(true);
  SetAlphaWrite(true);
  // Blending and alpha testing are off, so the fill replaces the pixels.
  RenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetAlphaTest(false);

  const std::uint32_t packed = ColorToPacked(color);
  const float l = static_cast<float>(left), t = static_cast<float>(top);
  const float r = static_cast<float>(right), b = static_cast<float>(bottom);
  // The rectangle as two triangles, left-top, right-top, right-bottom and left-top, right-bottom,
  // left-bottom, at depth 0.95.
  const TVertex2d quad[6] = {{l, t, 0.95f, packed, 0, 0}, {r, t, 0.95f, packed, 0, 0}, {r, b, 0.95f, packed, 0, 0},
                             {l, t, 0.95f, packed, 0, 0}, {r, b, 0.95f, packed, 0, 0}, {l, b, 0.95f, packed, 0, 0}};
  if (SUCCEEDED(device->SetFVF(VertexFvf(2)))) device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TVertex2d));

  // An unknown alpha-test state (0) is left unknown.
  if (alphaTest != 0) SetAlphaTest(alphaTest == 2);
  RenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  SetColorWrite(colorWrite);
  SetAlphaWrite(alphaWrite);
  SetViewport(viewport);
  SetClipRect(clip);
  SetWorldMatrix(world);
  SetViewMatrix(view);
  // The restored projection matters because SetOrthoProjection replaced mProjection.
  SetProjectionMatrix(projection);
  SetTexture(bound);
}

void TDx9DisplayHandler::EndScene() {
  // Sends the batched draws before the scene closes.
  if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->Flush();
  if (IDirect3DDevice9* device = Device()) device->EndScene();
}

void TDx9DisplayHandler::ReleaseDeviceBindings() {
  ++mStateSerial;
  if (IDirect3DDevice9* device = Device()) device->SetTexture(0, nullptr);
  mBoundTexture.reset();
  // The stage and the projection count as unsent, so the next SetTexture and IsProjectionSent see
  // them that way.
  mStageKnown = false;
  mProjectionDevice = nullptr;
}

void TDx9DisplayHandler::RestoreRenderStates() {
  ++mStateSerial;
  // The sampler states go again with the next pass.
  mFilterValue = 0;
  mAddressU = 0;
  mAddressV = 0;
  RenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  RenderState(D3DRS_LIGHTING, FALSE);
  RenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  RenderState(D3DRS_ALPHAREF, 1);
  RenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

  const TRect viewport = mViewport;
  // Setting a 1×1 rectangle first defeats the unchanged check so the real one is sent again.
  SetViewport(TRect(0, 0, 1, 1));
  SetViewport(viewport);
  TRenderer* renderer = TRenderer::PeekInstance();
  // The clip comes from the renderer, or is empty when no renderer exists.
  const TRect clip = renderer ? renderer->GetClipRect() : TRect();
  SetClipRect(TRect(0, 0, 1, 1));
  SetClipRect(clip);

  const int alphaTest = mAlphaTest, blend = mBlendMode, cull = mCullMode;
  // 0 makes SetAlphaTest send whichever value was cached.
  mAlphaTest = 0;
  if (alphaTest != 0) SetAlphaTest(alphaTest == 2);
  // The device came back with BLENDOP ADD: leaving "unknown" sends no
  // BLENDOP, entering mode 3 sends SUBTRACT.
  mBlendMode = -1;
  SetBlendMode(blend);
  // -1 is no cull mode, so the cached one is sent again.
  mCullMode = -1;
  SetCullMode(cull);
  const bool depthTest = mDepthTest, depthWrite = mDepthWrite;
  // Toggling sends both values and leaves the cached one in place.
  SetDepthTest(!depthTest);
  SetDepthTest(depthTest);
  SetDepthWrite(!depthWrite);
  SetDepthWrite(depthWrite);
  // The device's states and transforms are all back at their defaults.
  SendColorWrite();
  SendTransform(D3DTS_WORLD, mWorld);
  SendTransform(D3DTS_VIEW, mView);
  SendProjection();
  // The stage counts as unknown, so the next SetTexture sets it from scratch.
  mBoundTexture.reset();
  mStageKnown = false;
  mFactorArguments = false;
  // Recorded as known at 0xffffffff, the device's default texture factor after the reset.
  mTextureFactor = 0xffffffffu;
  mFactorKnown = true;
}

bool TDx9DisplayHandler::SetVertexFormat(int format) {
  const std::uint32_t fvf = VertexFvf(format);
  IDirect3DDevice9* device = Device();
  // False for a format with no FVF, without a device, or when SetFVF fails; the draw calls then
  // draw nothing.
  return fvf != 0 && device && SUCCEEDED(device->SetFVF(fvf));
}

void TDx9DisplayHandler::DrawList(const TVertexList& list, int type) {
  if (!SetVertexFormat(list.format)) return;
  SelectColorSource(list.format);
  // Primitive counts below zero are sent as zero.
  Device()->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(DevicePrimitiveType(type)),
                            static_cast<UINT>(std::max(0, PrimitiveCount(type, list.count))), list.data,
                            static_cast<UINT>(VertexStride(list.format)));
}

void TDx9DisplayHandler::DrawIndexedList(int indexCount, int type, const TVertexList& list,
                                         const std::uint16_t* indices) {
  if (!SetVertexFormat(list.format)) return;
  SelectColorSource(list.format);
  // The vertex range starts at 0 and spans the whole list; the primitive count comes from the
  // index count.
  Device()->DrawIndexedPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(DevicePrimitiveType(type)), 0,
                                   static_cast<UINT>(list.count),
                                   static_cast<UINT>(std::max(0, PrimitiveCount(type, indexCount))), indices,
                                   D3DFMT_INDEX16, list.data, static_cast<UINT>(VertexStride(list.format)));
}

}  // namespace VK50
