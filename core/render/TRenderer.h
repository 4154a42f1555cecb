// The renderer facade: the one object through which everything draws. It
// holds the renderer state (matrices, viewport and clip stacks, effects,
// frame statistics, the renderer lock), the draw cache and the
// implementation with its Direct3D 9 display handler.
//
// Frame protocol:
//   BeginDraw (or BeginRenderTarget)  opens a drawing block, takes the lock
//     Begin2d / Begin3d                opens a mode; only inside one may
//       DrawVertices / DrawIndexedVertices  draw
//     End2d / End3d
//   EndDraw (or EndRenderTarget)      closes the block, releases the lock;
//                                     EndDraw presents through the view.
// Calls outside the protocol log their message and return false or do
// nothing. Render targets are drawn outside a BeginDraw block.
//
// Every draw walks the current effect's pass chain: each pass binds its
// texture, applies its states and hands the vertices to the draw cache (or
// draws them itself). The cache is flushed before anything that changes what
// a batched vertex means.
//
// Rules:
// - Main thread, except the lock: the renderer lock (recursive) is held from
//   BeginDraw to EndDraw, from BeginRenderTarget to EndRenderTarget, and by
//   whoever accesses a device texture's pixels; a thread that must wait for
//   the loader lets go of every level (TMutexUnlocker on GetLock()).
// - One instance, made by the first GetInstance and destroyed by
//   DestroyInstance (before the render view is released), which first stops
//   and joins the loader thread: that thread loads textures through the
//   renderer and under its lock.
// - Logical coordinates: the platform's 1024x768 device space; the display
//   handler scales to the back buffer and adds the letterbox offset.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TColor.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/render/TEffect.h"
#include "core/render/TVertexList.h"

namespace VK50 {

class TDrawCache;
class TDx9DisplayHandler;
class TRendererImpl;
class TTextGraphic;
class TTexture;

class TRendererState {
 public:
  static constexpr int kStatFrames = 60;

  TRendererState();
  ~TRendererState();
  TRendererState(const TRendererState&) = delete;
  TRendererState& operator=(const TRendererState&) = delete;

  // The live state, or null.
  static TRendererState* GetInstance();

  std::uint32_t mFrameBytes[kStatFrames] = {};
  std::uint32_t mStatIndex = 0;
  float mFramesPerSecond = 0;
  float mAverageBytes = 0;
  std::uint32_t mLargestBytes = 0;
  std::uint32_t mLastFrameMs = 0;
  std::uint32_t mFrameTimes[kStatFrames] = {};
  std::uint32_t mLastStatRun = 0;
  TString mStatisticsLine;

  bool mOverlayOn = false;
  std::shared_ptr<TTextGraphic> mOverlayText;

  std::shared_ptr<TTexture> mLastTexture;
  std::shared_ptr<TTexture> mBoundTexture;

  std::vector<TRect> mClipStack;
  std::vector<TRect> mViewportStack;

  std::int32_t mScreenWidth = 0;
  std::int32_t mScreenHeight = 0;

  bool mIn2d = false;
  bool mIn3d = false;
  bool mDrawing = false;
  bool mInRenderTarget = false;
  bool mStatisticsOn = true;
  bool mViewIdentity = false;
  bool mWorldIdentity = false;
  bool m2dProjection = false;

  std::vector<TEffectLight> mLights;
  TDrawCache* mDrawCache = nullptr;
  TMutex mLock;

  std::shared_ptr<TEffect> mEffect;
  std::shared_ptr<T2dEffect> mDefaultEffect;

  TVec3 mProjectionOffset;
  TMat4 mCustomProjection;
  TMat4 mBaseProjection;
  bool mUseCustomProjection = false;
};

class TRenderer {
 public:
  static TRenderer* GetInstance();
  // The instance when it exists; never creates it.
  static TRenderer* PeekInstance();
  static bool HasInstance() { return PeekInstance() != nullptr; }
  static void DestroyInstance();

  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  TMutex& GetLock() { return mState->mLock; }
  TRendererState* GetState() const { return mState; }
  TDrawCache* GetDrawCache() const { return mState->mDrawCache; }
  TRendererImpl* GetImpl() const { return mImpl; }
  TDx9DisplayHandler* GetDisplayHandler() const;

  // Frame protocol.
  bool BeginDraw();
  void EndDraw();
  bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
  void EndRenderTarget();
  bool Begin2d();
  void End2d();
  bool Begin3d();
  void End3d();
  void DrawVertices(int type, const TVertexList& list);
  // DrawVertices(6, the quad BuildPlainQuadVertices(corners, color, uv,
  // alpha) makes). When the default 2D effect alone draws it with the
  // texture it holds (loaded and not slow), the quad goes straight into the
  // draw cache's batch: into the run while the effect, its texture and the
  // handler's states stay as the run's first quad left them, else, after
  // the pass is applied as DrawVertices would apply it, as the first quad
  // of a new run.
  void DrawTexturedQuadCorners(const TTexture* texture, const float* corners, const TColor& color, const float* uv,
                               float alpha);
  void DrawIndexedVertices(int type, const TVertexList& list, const std::uint16_t* indices, int indexCount);
  void FillRect(const TRect& r, const TColor& color, const std::shared_ptr<TTexture>& texture);
  void Flush();

  bool IsDrawing() const { return mState->mDrawing || mState->mInRenderTarget; }
  bool IsIn2d() const { return mState->mIn2d; }
  bool IsIn3d() const { return mState->mIn3d; }
  bool IsInRenderTarget() const { return mState->mInRenderTarget; }

  // Effects and textures.
  std::shared_ptr<TEffect> GetEffect() const { return mState->mEffect; }
  std::shared_ptr<T2dEffect> GetDefaultEffect() const { return mState->mDefaultEffect; }
  T2dEffect& GetDefaultEffectRef() const { return *mState->mDefaultEffect; }
  void SetEffect(const std::shared_ptr<TEffect>& effect);
  // The texture draws read for `texture` (its current frame, or null while
  // it loads slowly); the answer stays valid until the next call.
  const std::shared_ptr<TTexture>& BindTexture(const std::shared_ptr<TTexture>& texture);

  // Matrices and projection.
  void SetWorldMatrix(const TMat4& m);
  void SetViewMatrix(const TMat4& m);
  void SetViewLookAt(const TVec3& eye, const TVec3& target, const TVec3& up);
  TMat4 GetWorldMatrix() const;
  TMat4 GetViewMatrix() const;
  TMat4 GetProjectionMatrix() const { return mState->mBaseProjection; }
  void SetBaseProjection(const TMat4& m);
  void SetOrthoProjection(float nearZ, float farZ);
  void SetPerspective(float nearZ, float farZ, float fov, float aspect);
  void SetProjectionMatrix(const TMat4& m);
  void ResetProjectionMatrix();
  bool HasProjectionMatrix() const { return mState->mUseCustomProjection; }
  void SetProjectionOffset(const TVec3& offset);
  TVec3 GetProjectionOffset() const { return mState->mProjectionOffset; }
  void UpdateProjection();
  // After a render target: the base projection becomes the orthographic
  // projection of the restored viewport.
  void RestoreBaseOrtho();

  // Viewport and clip stacks.
  void SetViewport(const TRect& r);
  void PushViewport(const TRect& r);
  void PopViewport();
  void SetClipRect(const TRect& r);
  void PushClipRect(const TRect& r);
  void PopClipRect();
  TRect GetClipRect() const;
  // The display set-up's step: a stack of more than one rectangle loses its
  // top; then the device rectangle (0, 0, 1024, 768) is pushed and applied.
  void ResetClipStack();
  void ClearDepth(float value);
  // Replaces every pixel of the current target's viewport (the back buffer
  // or a render target; within the clip rectangle while clipping is on) by
  // the colour, alpha included: nothing is blended. Queued draws go first.
  void ClearColor(const TColor& colour);

  // Quad builders: four format-2 vertices of a textured quad. corners holds
  // four points (x, y); uv holds uLeft, vTop, uRight, vBottom.
  static void BuildQuadVertices(TVertex2d* out, float* corners, const TColor& color, const TVec2& offset,
                                const float* uv, const TMat3& transform, float alpha);
  static void BuildPlainQuadVertices(TVertex2d* out, const float* corners, const TColor& color, const float* uv,
                                     float alpha);
  // The vertex colour the builders give a quad of this colour and alpha:
  // ColorToPacked, so every channel is held in 0..255 (not a number gives 0).
  static std::uint32_t PackQuadColor(const TColor& color, float alpha);

  // Options: "fps", "initcache", "width", "height"; others go to the
  // implementation, which ignores them. GetOption answers "".
  void SetOption(const TString& name, const TString& value);
  TString GetOption(const TString& name) const;

  // The statistics overlay ("ToggleFps").
  void ToggleFps() { mState->mOverlayOn = !mState->mOverlayOn; }
  float GetFramesPerSecond() const { return mState->mFramesPerSecond; }
  std::uint32_t GetLastFrameMs() const { return mState->mLastFrameMs; }
  // The last composed statistics line (option "fps"); nothing shows it.
  const TString& GetStatisticsLine() const { return mState->mStatisticsLine; }

 private:
  TRenderer();
  ~TRenderer();

  void DrawPasses(int type, const TVertexList& list, const std::uint16_t* indices, int indexCount, bool indexed);
  void UpdateStatistics();
  void DrawOverlay();

  TRendererState* mState;
  TRendererImpl* mImpl;
};

// Opens a 2D block for the life of a drawing routine: the constructor calls
// Begin2d and remembers whether it succeeded; End (or the destructor) calls
// End2d only then. Inside an open 2D block, Begin2d logs and fails and the
// scope leaves the block open.
class T2dDrawScope {
 public:
  T2dDrawScope() : mBegun(TRenderer::GetInstance()->Begin2d()) {}
  ~T2dDrawScope() { End(); }
  T2dDrawScope(const T2dDrawScope&) = delete;
  T2dDrawScope& operator=(const T2dDrawScope&) = delete;

  void End() {
    if (mBegun) TRenderer::GetInstance()->End2d();
    mBegun = false;
  }
  bool IsBegun() const { return mBegun; }

 private:
  bool mBegun;
};

// Text snapping: on device type 3 without the second device flag, the nearest
// whole number moved one step away from zero when odd; otherwise x.
float SnapToDevicePixel(float x);

}  // namespace VK50
