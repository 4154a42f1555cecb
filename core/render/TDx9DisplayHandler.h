// The Direct3D 9 side of the renderer. It keeps a shadow copy of every device
// state the engine changes and sends a state only when its value changes; it
// turns logical rectangles (the platform's device space, 1024x768 plus any
// letterbox) into back-buffer pixels for the viewport and the scissor
// rectangle; it binds textures and render targets, fills rectangles, and
// sends every state again after a device reset.
//
// Viewports that reach outside the render target (a window partly off
// screen) are clipped to the target and the projection sent to the device is
// adjusted to match, so the picture is the one the unclipped viewport would
// give; Direct3D 9 itself refuses such viewports.
//
// Blend modes: 0 alpha blend, 1 alpha blend keeping the destination alpha,
// 2 additive, 3 subtractive, 4 multiply, 5 opaque, 6 alpha blend
// accumulating alpha. ALPHABLENDENABLE stays on for every mode.
//
// Rules: main thread, inside the renderer lock. One handler lives with the
// renderer facade; it reaches the device through the render view.
#pragma once

#include <array>
#include <memory>

#include "core/foundation/TColor.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TVec.h"
#include "platform/d3d9.h"

namespace VK50 {

class TTexture;
struct TVertexList;

// The binding of a render target: the target surface (null when none is
// bound), the saved back buffer and the size of the surface being drawn.
struct TDx9RenderTarget {
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* savedBackBuffer = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class TDx9DisplayHandler {
 public:
  TDx9DisplayHandler();
  ~TDx9DisplayHandler();
  TDx9DisplayHandler(const TDx9DisplayHandler&) = delete;
  TDx9DisplayHandler& operator=(const TDx9DisplayHandler&) = delete;

  // Cached state setters.
  void SetBlendMode(int mode);
  void SetCullMode(int mode);
  void SetDepthTest(bool on);
  void SetDepthWrite(bool on);
  void SetColorWrite(bool on);
  void SetAlphaWrite(bool on);
  void SetAlphaTest(bool on);
  int GetBlendMode() const { return mBlendMode; }
  bool GetDepthTest() const { return mDepthTest; }
  bool GetDepthWrite() const { return mDepthWrite; }

  // Sampler 0; sent only on change (a reset or RestoreRenderStates sends
  // them again on the next call). Filter 0 point, 1 linear; address modes
  // 0 clamp, 1 wrap, 2 mirror, anything else clamp.
  void SetFilter(int filter);
  void SetAddressModes(int u, int v);

  // Counts every change this handler sends to the device (states, sampler,
  // texture, stage) and every resend: equal serials mean every cached
  // setter would send nothing, so a pass applied since then can be skipped.
  std::uint32_t GetStateSerial() const { return mStateSerial; }

  // Logical rectangles; sent only on change.
  void SetViewport(const TRect& r);
  void SetClipRect(const TRect& r);
  const TRect& GetViewport() const { return mViewport; }
  const TRect& GetClipRect() const { return mClipRect; }

  // The orthographic projection of the current viewport with the half-pixel
  // offset: left 0.5, right width + 0.5, bottom height + 0.5, top 0.5.
  void SetOrtho(TMat4& m, float nearZ, float farZ) const;
  void SetOrthoProjection(float nearZ, float farZ);
  // base · (offset translation, then the custom 2D camera when given).
  void ComposeProjection(const TVec3& offset, const TMat4& base, const TMat4* custom, TMat4& out) const;

  // Matrices: stored and sent to the device.
  void SetWorldMatrix(const TMat4& m);
  void SetViewMatrix(const TMat4& m);
  void SetProjectionMatrix(const TMat4& m);
  const TMat4& GetWorldMatrix() const { return mWorld; }
  const TMat4& GetViewMatrix() const { return mView; }
  const TMat4& GetProjectionMatrix() const { return mProjection; }
  // Whether the device holds `m` as the projection already (sent by this
  // handler since the last reset), so setting it again would change nothing.
  bool IsProjectionSent(const TMat4& m) const;

  void ClearDepth(float value);
  // The packed colour (0xAARRGGBB) over the viewport of the current target.
  void ClearColor(std::uint32_t argb);

  void SetTexture(const std::shared_ptr<TTexture>& texture);
  const std::shared_ptr<TTexture>& GetBoundTexture() const { return mBoundTexture; }

  // The colour (0xAARRGGBB) that untextured vertices without a colour of
  // their own (format 0) draw in: the device's texture factor, which the
  // stage reads in place of the diffuse colour for such draws. Sent only on
  // change; a change first flushes the draw cache, whose batched vertices
  // were meant with the old colour. Lighting stays off: this is how a 3D
  // effect's material colour reaches the pixels.
  void SetTextureFactor(std::uint32_t argb);

  bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
  void EndRenderTarget();
  bool HasRenderTarget() const { return mRenderTarget.target != nullptr; }
  // Size of the surface being drawn: the target's, else the back buffer's.
  int GetSurfaceWidth() const { return mRenderTarget.width; }
  int GetSurfaceHeight() const { return mRenderTarget.height; }

  // Fills in surface coordinates; only without a texture. Leaves every
  // device state as it found it.
  void FillRect(int left, int top, int right, int bottom, const TColor& color,
                const std::shared_ptr<TTexture>& texture);

  // Flushes the renderer's draw cache, then the device's EndScene.
  void EndScene();

  // Before a device reset: lets go of the bound texture on the device.
  void ReleaseDeviceBindings();
  // After a device reset: every cached state, the viewport, the scissor
  // rectangle and the three transforms sent again.
  void RestoreRenderStates();

  // Immediate draws of the draw cache. False when the format has no
  // Direct3D vertex format (nothing drawn).
  bool SetVertexFormat(int format);
  void DrawList(const TVertexList& list, int type);
  void DrawIndexedList(int indexCount, int type, const TVertexList& list, const std::uint16_t* indices);

  void SetOption(const char*, const char*) {}
  const char* GetOption(const char*) const { return ""; }

 private:
  void RenderState(D3DRENDERSTATETYPE state, DWORD value);
  void SendColorWrite();
  void SendProjection();
  // Back-buffer and logical sizes used for conversions, and the offset.
  void ConversionSizes(int& bw, int& bh, int& lw, int& lh, int& ox, int& oy) const;
  void ReleaseRenderTargetSurfaces();
  // Points stage 0's first arguments at the texture factor for an
  // untextured draw of the format that carries no colour, else back at the
  // diffuse colour; sent only when that choice changes.
  void SelectColorSource(int format);

  TRect mViewport;
  TRect mClipRect;
  TMat4 mWorld, mView, mProjection;
  // The device mProjection was last sent to (null until first sent and
  // after a release of the device's bindings).
  const void* mProjectionDevice = nullptr;
  std::shared_ptr<TTexture> mBoundTexture;
  // False until the texture stage is set up on this device (and again after
  // a reset): the first SetTexture, even of no texture, is then sent.
  bool mStageKnown = false;
  // Unknown until first sent (the device may have served an earlier
  // handler); a reset brings the device's white back.
  std::uint32_t mTextureFactor = 0xffffffffu;
  bool mFactorKnown = false;
  // Whether the stage's first arguments read the factor (untextured only).
  bool mFactorArguments = false;
  TDx9RenderTarget mRenderTarget;
  int mBlendMode = -1;
  int mCullMode = -1;
  bool mDepthTest = true;
  bool mDepthWrite = true;
  bool mColorWrite = true;
  bool mAlphaWrite = true;
  int mAlphaTest = 0;  // 0 unknown, 1 off, 2 on
  // Device values of sampler 0 (D3DTEXF_*, D3DTADDRESS_*); 0 unknown.
  DWORD mFilterValue = 0;
  DWORD mAddressU = 0;
  DWORD mAddressV = 0;
  std::uint32_t mStateSerial = 0;

  bool mViewportKnown = false;
  bool mClipKnown = false;
  // The sizes (ConversionSizes) the sent viewport and clip were converted
  // with: a display change alters them under an unchanged rectangle, which
  // must then be sent again.
  std::array<int, 6> mViewportConversion{};
  std::array<int, 6> mClipConversion{};
  // Applied after the projection when the viewport had to be clipped.
  TMat4 mViewportAdjust;
  bool mViewportAdjusted = false;
};

}  // namespace VK50
