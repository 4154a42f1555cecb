/*
 * Implements the Direct3D 9 test helpers: TestDevice creates a windowed HAL device on an A8R8G8B8
 * back buffer and reports failures through gtest instead of throwing, while the free functions
 * build the identity and half-pixel ortho matrices, a two-triangle quad, fill a texture row by
 * row, and set fixed-function state for 2D drawing. Setup2d leaves stage 0 diffuse-only, so
 * ModulateTextureByDiffuse has to be called after it when a texture should show.
 */
#include "D3dTestSupport.h"

#include <cstring>

#include <gtest/gtest.h>

namespace d3d9testing {

// Options are reset before the thread count is set, so settings from an earlier test cannot carry
// over. On failure the error is recorded with ADD_FAILURE and the constructor returns, leaving
// mDevice null.
TestDevice::TestDevice(UINT width, UINT height, bool depth, int threads) : mDepth(depth) {
  d3d9test::ResetTestOptions();
  d3d9test::SetRasterizerThreads(threads);
  mD3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!mD3d) {
    ADD_FAILURE() << "Direct3DCreate9 failed";
    return;
  }
  D3DPRESENT_PARAMETERS pp = Params(width, height);
  const HRESULT hr = mD3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &mDevice);
  if (FAILED(hr)) ADD_FAILURE() << "CreateDevice failed: " << std::hex << hr;
}

// The device is released before the Direct3D object that created it, and the options are reset
// again for the next test.
TestDevice::~TestDevice() {
  if (mDevice) mDevice->Release();
  if (mD3d) mD3d->Release();
  d3d9test::ResetTestOptions();
}

D3DPRESENT_PARAMETERS TestDevice::Params(UINT width, UINT height) const {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_A8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  // A depth buffer is only requested when mDepth is set; its format is D24S8.
  pp.EnableAutoDepthStencil = mDepth ? TRUE : FALSE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// For width 16: l + r = 17 and l - r = -16, so _11 = 0.125 and _41 = -1.0625. x = 0.5 maps to -1
// and x = 16.5 maps to 1, so whole-number coordinates fall on pixel edges. _22 is negative because
// y points down.
D3DMATRIX HalfPixelOrtho(float width, float height) {
  const float l = 0.5f, r = width + 0.5f, t = 0.5f, b = height + 0.5f, zn = 0.0f, zf = 1.0f;
  D3DMATRIX m{};
  m._11 = 2.0f / (r - l);
  m._22 = 2.0f / (t - b);
  m._33 = 1.0f / (zf - zn);
  m._41 = (l + r) / (l - r);
  m._42 = (t + b) / (b - t);
  m._43 = zn / (zn - zf);
  m._44 = 1.0f;
  return m;
}

// Six vertices make two triangles that share the diagonal from (x0, y0) to (x1, y1). z = 0.5 lies
// inside the 0 to 1 depth range.
std::vector<ColorVertex> Quad(float x0, float y0, float x1, float y1, DWORD color) {
  return {
      {x0, y0, 0.5f, color, 0.0f, 0.0f}, {x1, y0, 0.5f, color, 1.0f, 0.0f}, {x1, y1, 0.5f, color, 1.0f, 1.0f},
      {x0, y0, 0.5f, color, 0.0f, 0.0f}, {x1, y1, 0.5f, color, 1.0f, 1.0f}, {x0, y1, 0.5f, color, 0.0f, 1.0f},
  };
}

// Copies row by row because the locked Pitch can be wider than width * 4; pixels must hold width *
// height entries. If the lock fails, the ASSERT returns before anything is written.
void Fill(IDirect3DTexture9* texture, const std::vector<std::uint32_t>& pixels, int width, int height) {
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<char*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch,
                pixels.data() + static_cast<std::ptrdiff_t>(y) * width, static_cast<std::size_t>(width) * 4);
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
}

void Setup2d(IDirect3DDevice9* device, float width, float height) {
  const D3DMATRIX identity = IdentityMatrix();
  const D3DMATRIX ortho = HalfPixelOrtho(width, height);
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTransform(D3DTS_VIEW, &identity);
  device->SetTransform(D3DTS_PROJECTION, &ortho);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // With culling off and depth testing disabled, the winding and z of Quad's triangles make no
  // difference.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  // The vertex format matches the ColorVertex layout.
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
}

void ModulateTextureByDiffuse(IDirect3DDevice9* device) {
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

}  // namespace d3d9testing
