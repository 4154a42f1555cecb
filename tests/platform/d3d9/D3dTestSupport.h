// Test support shared by the Direct3D 9 layer tests: a device on a small back
// buffer, the engine's vertex layouts, the half-pixel ortho projection and
// small pixel utilities.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9.h"
#include "platform/d3d9/test_api.h"

namespace d3d9testing {

// Owns a Direct3D object and a device; resets the test options on both ends.
// `threads` is the device's drawing thread count (0: the default).
class TestDevice {
 public:
  explicit TestDevice(UINT width = 16, UINT height = 16, bool depth = true, int threads = 0);
  ~TestDevice();
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  IDirect3DDevice9* operator->() const { return mDevice; }
  IDirect3DDevice9* get() const { return mDevice; }
  D3DPRESENT_PARAMETERS Params(UINT width, UINT height) const;

 private:
  IDirect3D9* mD3d = nullptr;
  IDirect3DDevice9* mDevice = nullptr;
  bool mDepth;
};

// Layout of FVF 0x142 (XYZ | DIFFUSE | TEX1), 24 bytes.
struct ColorVertex {
  float x, y, z;
  DWORD color;
  float u, v;
};
static_assert(sizeof(ColorVertex) == 24);

// The engine's 2D projection: ortho with left 0.5, right w + 0.5, top 0.5,
// bottom h + 0.5, so vertex coordinates land on pixel edges.
D3DMATRIX HalfPixelOrtho(float width, float height);
D3DMATRIX IdentityMatrix();

// Two triangles covering [x0, x1) x [y0, y1) with uv 0..1.
std::vector<ColorVertex> Quad(float x0, float y0, float x1, float y1, DWORD color);

// Fills a texture of a lockable pool through LockRect.
void Fill(IDirect3DTexture9* texture, const std::vector<std::uint32_t>& pixels, int width, int height);

// World, view identity, half-pixel ortho; untextured diffuse, no blending.
void Setup2d(IDirect3DDevice9* device, float width, float height);

// Stage 0 gives the texture's colour and alpha times the vertex colour's.
void ModulateTextureByDiffuse(IDirect3DDevice9* device);

}  // namespace d3d9testing
