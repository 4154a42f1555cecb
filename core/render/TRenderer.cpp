/*
 * Drives drawing through a shared TRendererState and a TRendererImpl, each also reachable through
 * a global pointer. BeginDraw or BeginRenderTarget takes the recursive renderer lock and sets
 * mDrawing; Begin2d or Begin3d opens a mode inside that block. Draws walk the effect's passes, or
 * take the single-quad fast path, into the draw cache, which is flushed whenever the effect, bound
 * texture or pass changes. EndDraw flushes, updates the frame statistics, draws the optional
 * overlay, ends the scene, releases the lock and presents. BindTexture resolves proxies and
 * animation frames to the texture actually bound.
 */
#include "core/render/TRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "core/foundation/Settings.h"
#include "core/foundation/Log.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TLoader.h"
#include "core/render/TRenderPlatform.h"
#include "core/render/TRenderView.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureTracker.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TextureSeams.h"

namespace VK50 {

namespace {
// Threads that wait for the loader (and assets loading on the loader thread)
// reach the renderer's lock through GetInstance: creation is serialised.
std::atomic<TRenderer*> sRenderer{nullptr};
std::mutex sRendererCreation;
TRendererState* sState = nullptr;
TRendererImpl* sImpl = nullptr;
}  // namespace

// Registers itself as the live state; the destructor clears the global only if no newer state has
// taken its place, and deletes the draw cache the state owns.
TRendererState::TRendererState() { sState = this; }

TRendererState::~TRendererState() {
  delete mDrawCache;
  if (sState == this) sState = nullptr;
}

TRendererState* TRendererState::GetInstance() { return sState; }

// Same registration rule as TRendererState.
TRendererImpl::TRendererImpl() { sImpl = this; }

TRendererImpl::~TRendererImpl() {
  if (sImpl == this) sImpl = nullptr;
}

TRendererImpl* TRendererImpl::GetInstance() { return sImpl; }

// Double-checked creation, as in TDx9View::GetInstance: the mutex is taken only while no renderer
// exists.
TRenderer* TRenderer::GetInstance() {
  if (TRenderer* renderer = sRenderer.load()) return renderer;
  std::lock_guard<std::mutex> lock(sRendererCreation);
  if (!sRenderer.load()) sRenderer = new TRenderer;
  return sRenderer.load();
}

TRenderer* TRenderer::PeekInstance() { return sRenderer.load(); }

void TRenderer::DestroyInstance() {
  if (TRenderer* renderer = sRenderer.load()) {
    if (TLoader* loader = TLoader::GetInstance()) {
      // The loader thread may be loading a texture under the renderer lock:
      // let go of every level this thread holds so it can finish, and wait
      // for it to end before the lock and the device state go.
      TMutexUnlocker unlocker(renderer->GetLock());
      loader->StopAndJoin();
    }
  }
  // Deleted under the creation mutex and then cleared; a GetInstance that reaches its locked
  // branch afterwards makes a new renderer.
  std::lock_guard<std::mutex> lock(sRendererCreation);
  delete sRenderer.load();
  sRenderer = nullptr;
}

// The state is made in the initialiser and the implementation in the body; the draw cache needs
// both, so it comes last.
TRenderer::TRenderer() : mState(new TRendererState), mImpl(nullptr) {
  mImpl = new TRendererImpl;
  mState->mDrawCache = new TDrawCache(mState, mImpl);
  mState->mDefaultEffect = T2dEffect::Create();
}

TRenderer::~TRenderer() {
  // Tracked textures are cleared while the implementation and state still exist; the
  // implementation goes before the state.
  GetTextureTracker()->Clear();
  delete mImpl;
  delete mState;
}

TDx9DisplayHandler* TRenderer::GetDisplayHandler() const { return mImpl->GetHandler(); }

void TRenderer::Flush() { mState->mDrawCache->Flush(); }

bool TRenderer::BeginDraw() {
  TRenderView* view = TRenderView::GetInstance();
  // A pending device reset owns the frame: nothing is drawn until it succeeds.
  if (view->IsResetPending()) return false;
  // The lock is held from here until EndDraw, or dropped at once when there is no device or
  // BeginScene fails, in which case false is returned with mDrawing false.
  GetTextureTracker()->BeginFrame();
  mState->mLock.Lock();
  IDirect3DDevice9* device = GetDx9Device();
  mState->mDrawing = device && SUCCEEDED(device->BeginScene());
  if (!mState->mDrawing) mState->mLock.Unlock();
  return mState->mDrawing;
}

void TRenderer::UpdateStatistics() {
  TRendererState& s = *mState;
  const std::uint32_t now = GetRenderPlatform().GetTime();
  // Frame time is now minus the time one slot back in the 60-slot ring; at index 0 that slot is
  // 59. Unsigned subtraction keeps the difference right across a wrap of the millisecond clock.
  s.mLastFrameMs = now - s.mFrameTimes[(s.mStatIndex + TRendererState::kStatFrames - 1) % TRendererState::kStatFrames];
  s.mFrameTimes[s.mStatIndex] = now;
  s.mFrameBytes[s.mStatIndex] = static_cast<std::uint32_t>(GetTextureTracker()->GetFrameBytes());
  s.mStatIndex = (s.mStatIndex + 1) % TRendererState::kStatFrames;
  // The rest runs once per 60 frames, when the index wraps to 0.
  if (s.mStatIndex != 0) return;
  const std::uint32_t span = now - s.mFrameTimes[0];
  // 60 frames over the milliseconds since slot 0 was stored: a span of 1000 gives 60.0; a zero
  // span keeps the old value.
  if (span != 0) s.mFramesPerSecond = 60000.0f / static_cast<float>(span);
  // The byte figures are recomputed only on a wrap more than 1000 ms after the last run.
  if (now - s.mLastStatRun <= 1000) return;
  std::uint64_t sum = 0;
  std::uint32_t largest = 0;
  for (std::uint32_t bytes : s.mFrameBytes) {
    sum += bytes;
    largest = std::max(largest, bytes);
  }
  // For example, 60 frames of 2048 bytes give an average of 2048.0, shown as 2.0 kB.
  s.mAverageBytes = static_cast<float>(sum) / TRendererState::kStatFrames;
  s.mLargestBytes = largest;
  s.mLastStatRun = now;
  // The line is composed only with option fps on, which is the default; largest >> 10 gives kB and
  // the virtualvram setting divided by 1048576 gives MB.
  if (s.mStatisticsOn) {
    s.mStatisticsLine = TString::Printf(
        "fps: %5.2f | avg thrash: %9.1fkB  max thrash: %dkB @ virtual VRAM capacity %dMb", s.mFramesPerSecond,
        s.mAverageBytes / 1024.0f, static_cast<int>(largest >> 10),
        GetSetting("virtualvram", "").ToInt() / 1048576);
  }
}

void TRenderer::DrawOverlay() {
  TRendererState& s = *mState;
  if (!s.mOverlayOn) return;
  if (!s.mOverlayText)
    s.mOverlayText = TTextGraphic::Create(TString(), 512, 512, 0, TString(),
                                          GetRenderPlatform().GetDeviceType() >= 3 ? 30 : 16, TColor(1, 1, 1, 1));
  s.mOverlayText->SetText(
      TString::Printf("%4.1f FPS   %dms", static_cast<double>(s.mFramesPerSecond), static_cast<int>(s.mLastFrameMs)));
  // Begin2d fails outside a drawing block or inside an open mode; the overlay is then skipped for
  // this frame.
  if (Begin2d()) {
    s.mOverlayText->Draw(0, 0, 512, 1.0f, 1.0f, false);
    End2d();
  }
}

void TRenderer::EndDraw() {
  // The first flush draws the frame's queued vertices ahead of the statistics and the overlay; the
  // second flushes the overlay before EndScene.
  Flush();
  UpdateStatistics();
  DrawOverlay();
  Flush();
  GetDisplayHandler()->EndScene();
  const bool held = mState->mDrawing;
  mState->mDrawing = false;
  // Only a successful BeginDraw took the lock.
  if (held) mState->mLock.Unlock();
  // Present runs after the lock is released, even when BeginDraw failed; with a reset pending the
  // view only retries the reset.
  TRenderView::GetInstance()->Present();
}

bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& texture) {
  Flush();
  // Refused inside a BeginDraw block or an open render target; the Flush above has still run.
  if (mState->mDrawing || mState->mInRenderTarget) return false;
  mState->mLock.Lock();
  // The flag is up while the implementation switches targets and stays up only on success; on
  // failure both flags are false and the lock is dropped.
  mState->mInRenderTarget = true;
  const bool ok = mImpl->BeginRenderTarget(texture);
  mState->mDrawing = ok;
  mState->mInRenderTarget = ok;
  if (!ok) {
    mState->mLock.Unlock();
    return false;
  }
  Flush();
  // A new render target starts with depth cleared to 1.0.
  ClearDepth(1.0f);
  return true;
}

void TRenderer::EndRenderTarget() {
  Flush();
  // Without an open render target no lock is released, though queued vertices were flushed.
  if (!mState->mInRenderTarget) return;
  mImpl->EndRenderTarget();
  mState->mInRenderTarget = false;
  mState->mDrawing = false;
  mState->mLock.Unlock();
}

bool TRenderer::Begin2d() {
  TRendererState& s = *mState;
  if (s.mIn2d) {
    Log("Begin2d called when already in Begin2d state");
    return false;
  }
  if (s.mIn3d) {
    Log("Begin2d called when already in Begin3d state");
    return false;
  }
  if (!s.mDrawing && !s.mInRenderTarget) {
    Log("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  // SetEffect ignores calls while mIn2d is set, so the default effect is installed before the flag
  // goes up.
  SetEffect(s.mDefaultEffect);
  T2dEffect& effect = *s.mDefaultEffect;
  effect.SetColorWrite(true);
  effect.SetAlphaWrite(true);
  effect.SetAddressModes(0, 0);
  effect.SetBlendMode(0);
  effect.SetFilter(1);
  effect.SetDepthTest(false);
  effect.SetDepthWrite(false);
  effect.SetCullMode(1);
  // While the identity flags stay set, repeated 2D blocks skip resetting these matrices; the
  // orthographic projection with near 0 and far 1 is set the same way.
  if (!s.mViewIdentity) {
    SetViewMatrix(TMat4());
    s.mViewIdentity = true;
  }
  if (!s.mWorldIdentity) {
    SetWorldMatrix(TMat4());
    s.mWorldIdentity = true;
  }
  s.mIn2d = true;
  if (!s.m2dProjection) {
    SetOrthoProjection(0, 1);
    s.m2dProjection = true;
  }
  return true;
}

void TRenderer::End2d() {
  TRendererState& s = *mState;
  if (!s.mIn2d) {
    Log("End2d called when not in Begin2d state");
    return;
  }
  // Outside a drawing block End2d only logs, and still closes the mode.
  if (!s.mDrawing && !s.mInRenderTarget) Log("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
  if (!s.mViewIdentity) SetViewMatrix(TMat4());
  if (!s.mWorldIdentity) SetWorldMatrix(TMat4());
  s.mIn2d = false;
}

bool TRenderer::Begin3d() {
  TRendererState& s = *mState;
  if (s.mIn2d) {
    Log("Begin3d called when already in Begin2d state");
    return false;
  }
  if (s.mIn3d) {
    Log("Begin3d called when already in Begin3d state");
    return false;
  }
  if (!s.mDrawing && !s.mInRenderTarget) {
    Log("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  // Unlike Begin2d, 3D always starts from identity view, world and base projection, and leaves the
  // current effect in place.
  SetViewMatrix(TMat4());
  SetWorldMatrix(TMat4());
  SetBaseProjection(TMat4());
  s.mIn3d = true;
  return true;
}

void TRenderer::End3d() {
  TRendererState& s = *mState;
  if (!s.mIn3d) {
    Log("End3d called when not in Begin3d state");
    return;
  }
  if (!s.mDrawing && !s.mInRenderTarget) Log("Calling End3d after EndDraw or EndRenderTarget!");
  SetWorldMatrix(TMat4());
  SetViewMatrix(TMat4());
  s.mIn3d = false;
}

void TRenderer::DrawPasses(int type, const TVertexList& list, const std::uint16_t* indices, int indexCount,
                           bool indexed) {
  TRendererState& s = *mState;
  if (!s.mEffect) return;
  // Vertices already queued were made under the effect's old states, so a changed effect flushes
  // them first.
  if (s.mEffect->CheckChanged()) Flush();
  for (std::shared_ptr<TEffect> pass = s.mEffect; pass;) {
    mImpl->SetTexture(BindTexture(pass->GetTexture()));
    // Apply answers whether the pass can be batched; if so the vertices go to the draw cache, else
    // the pass draws them itself, given indices only for indexed draws.
    if (pass->Apply(mImpl, mState)) {
      if (indexed)
        s.mDrawCache->AddIndexedVertices(list, type, indices, indexCount);
      else
        s.mDrawCache->AddVertices(type, list);
    } else {
      pass->Draw(mState, type, list, indexed ? indices : nullptr, indexed ? indexCount : 0);
    }
    pass = pass->GetNextEffect();
    // Flushed between passes so the next pass's states and texture do not apply to this pass's
    // batched vertices.
    if (pass) Flush();
  }
}

void TRenderer::DrawVertices(int type, const TVertexList& list) {
  if (!mState->mIn2d && !mState->mIn3d) {
    Log("DrawVertices called when not in Begin2d or Begin3d state");
    return;
  }
  DrawPasses(type, list, nullptr, 0, false);
}

void TRenderer::DrawTexturedQuadCorners(const TTexture* texture, const float* corners, const TColor& color,
                                        const float* uv, float alpha) {
  TRendererState& s = *mState;
  TEffect* effect = s.mEffect.get();
  // Only the default effect alone: its pass is TBasicEffect::Apply, which
  // sets nothing but the handler's cached states and always batches.
  const bool plain = s.mIn2d && effect != nullptr && effect == s.mDefaultEffect.get() && !effect->HasNextEffect() &&
                     s.mDefaultEffect->PeekTexture() == texture && texture->GetLoadState() != TAsset::kNotLoaded;
  // Any other case builds the four vertices and draws them through DrawVertices as a type-6 list
  // of format 2, which also applies the mode check.
  if (!plain) {
    TVertex2d quad[4];
    BuildPlainQuadVertices(quad, corners, color, uv, alpha);
    DrawVertices(6, TVertexList(2, quad, 4));
    return;
  }
  // The run stands for the checks a pass would make: it was begun by a quad
  // drawn with this effect and texture, and any change of effect, texture,
  // pass or handler state since ends it (the effect's own change flag, a
  // flush, or the serial).
  TDx9DisplayHandler* handler = mImpl->GetHandler();
  const std::uint32_t packed = PackQuadColor(color, alpha);
  if (!effect->IsChanged() &&
      s.mDrawCache->AddQuadCornersToRun(effect, texture, handler->GetStateSerial(), corners, packed, uv))
    return;
  // DrawPasses with the one pass, the quad going straight into the batch
  // as the first of a run.
  if (effect->CheckChanged()) Flush();
  mImpl->SetTexture(BindTexture(s.mDefaultEffect->HeldTexture()));
  const bool batched = effect->Apply(mImpl, mState);
  // When StartQuadRun does not take the quad, it is built and queued or drawn as one DrawPasses
  // pass would, and BeginQuadRun records the effect, texture and serial that begin the run.
  if (batched && s.mDrawCache->StartQuadRun(effect, texture, handler->GetStateSerial(), corners, packed, uv)) return;
  TVertex2d quad[4];
  BuildPlainQuadVertices(quad, corners, color, uv, alpha);
  const TVertexList list(2, quad, 4);
  if (batched)
    s.mDrawCache->AddVertices(6, list);
  else
    effect->Draw(mState, 6, list, nullptr, 0);
  s.mDrawCache->BeginQuadRun(effect, texture, handler->GetStateSerial());
}

void TRenderer::DrawIndexedVertices(int type, const TVertexList& list, const std::uint16_t* indices,
                                    int indexCount) {
  if (!mState->mIn2d && !mState->mIn3d) {
    Log("DrawIndexedVertices called when not in Begin2d or Begin3d state");
    return;
  }
  DrawPasses(type, list, indices, indexCount, true);
}

void TRenderer::SetEffect(const std::shared_ptr<TEffect>& effect) {
  // Ignored inside a 2D block, which keeps the default effect until End2d.
  if (mState->mIn2d) return;
  if (effect == mState->mEffect) return;
  Flush();
  mState->mEffect = effect;
}

const std::shared_ptr<TTexture>& TRenderer::BindTexture(const std::shared_ptr<TTexture>& texture) {
  static const std::shared_ptr<TTexture> kNone;
  TRendererState& s = *mState;
  TTexture* raw = texture.get();
  if (raw) {
    // An unloaded texture is asked to load; a slow one is treated as no texture for this call.
    if (raw->GetLoadState() == TAsset::kNotLoaded) raw->RequestLoad(true);
    if (raw->IsSlow()) raw = nullptr;
  }
  // The same texture as the last call: no reference is taken or dropped.
  if (raw == s.mLastTexture.get()) return s.mLastTexture;
  const std::shared_ptr<TTexture>& asked = raw ? texture : kNone;
  // A proxy binds its source; an animated texture binds the source of its current frame, which
  // then becomes the answer; any other texture binds itself.
  std::shared_ptr<TTexture> toBind = TProxyTexture::SourceOf(asked);
  std::shared_ptr<TTexture> shown = asked;
  if (!toBind) {
    std::shared_ptr<TTexture> frame;
    if (AnimatedTextureFrame(asked, frame)) {
      toBind = TProxyTexture::SourceOf(frame);
      if (toBind) shown = std::move(frame);
    } else {
      toBind = asked;
    }
  }
  // The cache is flushed only when the texture actually bound changes, so draws that differ only
  // in proxy or frame keep batching together.
  if (toBind != s.mBoundTexture) {
    Flush();
    s.mBoundTexture = std::move(toBind);
  }
  // The returned reference is this member, valid until the next call replaces it.
  s.mLastTexture = std::move(shown);
  return s.mLastTexture;
}

void TRenderer::SetOption(const TString& name, const TString& value) {
  if (name == "fps") {
    // Any nonzero integer turns the statistics line on.
    mState->mStatisticsOn = value.ToInt() != 0;
  } else if (name == "initcache") {
    mState->mDrawCache->AllocateBuffers();
  } else if (name == "width") {
    mState->mScreenWidth = value.ToInt();
  } else if (name == "height") {
    mState->mScreenHeight = value.ToInt();
  } else {
    mImpl->SetOption(name, value);
  }
}

TString TRenderer::GetOption(const TString& name) const { return mImpl->GetOption(name); }

float SnapToDevicePixel(float x) {
  const TRenderPlatform& platform = GetRenderPlatform();
  // Only device type 3 without the device flag snaps. For example, 2.6 rounds to 3, which is odd
  // and becomes 4; -2.6 rounds to -3 and becomes -4; 4.2 rounds to 4 and stays.
  if (platform.GetDeviceType() != 3 || platform.GetDeviceFlag()) return x;
  float r = std::floor(x + 0.5f);
  if (std::fmod(r, 2.0f) != 0) r += r > 0 ? 1.0f : -1.0f;
  return r;
}

}  // namespace VK50
