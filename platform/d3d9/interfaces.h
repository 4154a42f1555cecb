// Direct3D 9 interfaces the engine calls: the factory object, the device,
// textures and surfaces, as abstract classes with COM-style reference counts.
//
// Rules for callers:
// - Objects are never deleted directly; every pointer handed out counts one
//   reference, dropped with Release. A texture's surface shares the
//   texture's count: holding the surface keeps the texture alive.
// - A device and its resources may be used from several threads (the device
//   is always multithreaded); calls are serialised by one device mutex. The
//   pixels of a locked resource belong to the locking thread until UnlockRect.
// - Resources keep their device's internals alive, so they may be released
//   after the device.
#pragma once

#include "platform/d3d9/types.h"

class IDirect3DSurface9;

// Common part of texture objects; SetTexture takes this type.
class IDirect3DBaseTexture9 {
 public:
  virtual DWORD AddRef() = 0;
  virtual DWORD Release() = 0;
  virtual DWORD GetLevelCount() = 0;

 protected:
  virtual ~IDirect3DBaseTexture9() = default;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
 public:
  virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  // The surface is AddRef'd (it shares the texture's reference count).
  virtual HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
  // pRect null locks the whole level. Flags: 0, D3DLOCK_READONLY, or
  // D3DLOCK_DISCARD on dynamic textures. Render targets are not lockable.
  virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect(UINT Level) = 0;
};

class IDirect3DSurface9 {
 public:
  virtual DWORD AddRef() = 0;
  virtual DWORD Release() = 0;
  virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect() = 0;

 protected:
  virtual ~IDirect3DSurface9() = default;
};

class IDirect3DDevice9 {
 public:
  virtual DWORD AddRef() = 0;
  virtual DWORD Release() = 0;

  virtual HRESULT TestCooperativeLevel() = 0;
  // Refused with D3DERR_INVALIDCALL while any D3DPOOL_DEFAULT resource (or an
  // outside reference to the back buffer) is alive. Every state returns to
  // its default afterwards.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
  virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                          const RGNDATA* pDirtyRegion) = 0;

  virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                              IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) = 0;
  // Copies a system-memory surface into a default-pool surface.
  virtual HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) = 0;
  // Copies a render target into a system-memory surface of the same size.
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) = 0;

  // Binding a target resets the viewport and the scissor rectangle to it.
  virtual HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) = 0;
  virtual HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) = 0;

  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Honours the viewport and, when the scissor test is on, the scissor rectangle.
  virtual HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) = 0;

  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
  virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
  virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT SetScissorRect(const RECT* pRect) = 0;
  virtual HRESULT GetScissorRect(RECT* pRect) = 0;
  virtual HRESULT SetFVF(DWORD FVF) = 0;

  // Draws only between BeginScene and EndScene, with FVF 0x112, 0x142 or 0x144.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                  const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                         UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                         const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;

 protected:
  virtual ~IDirect3DDevice9() = default;
};

class IDirect3D9 {
 public:
  virtual DWORD AddRef() = 0;
  virtual DWORD Release() = 0;
  virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
  virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface) = 0;

 protected:
  virtual ~IDirect3D9() = default;
};

// Null unless SDKVersion is D3D_SDK_VERSION (32).
IDirect3D9* Direct3DCreate9(UINT SDKVersion);
