// Test controls of the Direct3D 9 layer: a trace of what reaches a device,
// forced failures, a simulated device loss, capability and pitch options,
// and read-back of any surface. For tests only; the game never calls these.
//
// Rules: the process-wide options (failures, caps, pitch padding) apply to
// objects and calls made after they are set and stay until changed or until
// ResetTestOptions; a test that sets them resets them. Device-specific calls
// take a device made by this layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9.h"

namespace d3d9test {

enum class TraceCall {
  BeginScene,
  EndScene,
  Clear,
  Present,
  Reset,
  SetRenderState,
  SetTextureStageState,
  SetSamplerState,
  SetTexture,
  SetFVF,
  SetTransform,
  SetViewport,
  SetScissorRect,
  SetRenderTarget,
  GetRenderTargetData,
  UpdateSurface,
  DrawPrimitiveUP,
  DrawIndexedPrimitiveUP,
};

// One call that reached the device, in order. For state calls `arg0` is the
// state (or stage, transform, FVF) and `arg1` the value; for draws `arg0` is
// the primitive type and `arg1` the primitive count. `text` spells the call
// out, e.g. "SetRenderState(D3DRS_BLENDOP, 1)"; resources appear as
// "texture#N" / "surface#N" (creation order on the device) or "backbuffer".
struct TraceEntry {
  TraceCall call;
  DWORD arg0 = 0;
  DWORD arg1 = 0;
  HRESULT result = D3D_OK;
  std::string text;
};

void SetTraceEnabled(IDirect3DDevice9* device, bool enabled);
// Returns the entries recorded so far and forgets them.
std::vector<TraceEntry> TakeTrace(IDirect3DDevice9* device);
// Only the text of each entry, for compact comparisons.
std::vector<std::string> TakeTraceText(IDirect3DDevice9* device);

enum class FailingCall {
  Direct3DCreate9,
  CreateDevice,
  CreateTexture,
  CreateOffscreenPlainSurface,
  SetRenderTarget,
  BeginScene,
};

// The next `count` calls of that kind fail (Direct3DCreate9 answers null,
// the others an error code) and change nothing.
void FailNextCalls(FailingCall call, int count);

// TestCooperativeLevel and Present answer D3DERR_DEVICELOST for the next
// `lostCalls` calls of either, then TestCooperativeLevel answers
// D3DERR_DEVICENOTRESET (Present still D3DERR_DEVICELOST) until a Reset
// succeeds. Reset during the lost calls answers D3DERR_DEVICELOST.
void SimulateDeviceLoss(IDirect3DDevice9* device, int lostCalls);

// GetDeviceCaps reports D3DDEVCAPS_HWTRANSFORMANDLIGHT (the default) or not.
void SetHardwareTransformAndLight(bool present);

// Textures and offscreen surfaces created afterwards get rows this many
// pixels longer than their width, so a locked pitch exceeds width x 4.
void SetTexturePitchPadding(int pixels);

// Devices created afterwards draw with this many threads (1: every draw at
// once on the calling thread; above 1: recorded and drawn in tiles); 0 is
// the rasterizer's default (SWR_THREADS when set, else one per core).
void SetRasterizerThreads(int threads);

// Back to defaults: no forced failures, hardware T&L, no padding, default
// drawing threads.
void ResetTestOptions();

// Pixels (0xAARRGGBB, rows packed) of any surface, whatever its pool or
// lock rules: back buffer, render-target level, offscreen surface.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> data;
  std::uint32_t At(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
};
Pixels ReadSurface(IDirect3DSurface9* surface);
Pixels ReadTexture(IDirect3DTexture9* texture);
Pixels ReadBackBuffer(IDirect3DDevice9* device);

// What the device was created or last reset with.
D3DPRESENT_PARAMETERS GetPresentParameters(IDirect3DDevice9* device);
DWORD GetBehaviorFlags(IDirect3DDevice9* device);
// Successful Present calls that put a frame on the screen so far.
int GetPresentCount(IDirect3DDevice9* device);
// Presents that put nothing new on the screen and were left out: the frame
// drew what the window already showed (not counted by GetPresentCount).
int GetKeptFrameCount(IDirect3DDevice9* device);
// Rows of the back buffer the last present drew: its height for a whole
// frame, fewer when only the rows that changed were drawn, 0 for a kept frame.
int GetRedrawnRows(IDirect3DDevice9* device);

}  // namespace d3d9test
