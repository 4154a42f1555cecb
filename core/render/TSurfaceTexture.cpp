/*
 * Wraps one TTextureData as a texture asset: the data object comes from the render view, or a
 * Direct3D 9 one when the view supplies none. Create looks the image file up, reuses a registered
 * texture of that name, or registers a new one and requests its load, and Process later fills the
 * data from the file. Every creation, restore, lock, clear and copy of the data runs under the
 * renderer's mutex. Lock takes that mutex and leaves it held until Unlock or destruction. Drawing
 * goes through the renderer's default 2D effect.
 */
#include "core/render/TSurfaceTexture.h"

#include <algorithm>
#include <cstdint>

#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/ThreadNumber.h"
#include "core/foundation/TThreadRegistry.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/TAssetManager.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextureData.h"
#include "core/render/TProxyTexture.h"

namespace VK50 {

namespace {
// The main thread is the one whose thread number equals the registry's main index.
bool OnMainThread() {
  const TThreadRegistry& threads = TThreadRegistry::Instance();
  return CurrentThreadNumber() == threads.GetMainIndex();
}
}  // namespace

TSurfaceTexture::TSurfaceTexture() {
  mData = TRenderView::GetInstance()->CreateTextureData();
  if (!mData) mData = new TDx9TextureData;
}

// A texture destroyed while locked releases both the pixel lock and the renderer mutex that Lock
// left held. An address-keyed entry is unregistered only when the data has no file name.
TSurfaceTexture::~TSurfaceTexture() {
  if (mData && mData->HasState(TTextureData::kStateLocked)) {
    mData->SetState(TTextureData::kStateLocked, false);
    mData->Unlock();
    TRenderer::GetInstance()->GetLock().Unlock();
  }
  if (mAddressKeyed && (!mData || !mData->GetFileName().HasText()))
    if (TAssetManager* manager = GetAssetManager()) manager->UnregisterAsset(MakeAddressKey());
  delete mData;
}

// The object's address in hex plus ":tex:r", so each live texture has its own key.
TString TSurfaceTexture::MakeAddressKey() const {
  return TString::Printf("%llx:tex:r", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
}

// Passing unregistered = true skips the asset manager entirely. A registered texture without a
// name is keyed by its address and flagged, so that the destructor unregisters it.
std::shared_ptr<TSurfaceTexture> TSurfaceTexture::NewSurfaceTexture(const TString& name, bool unregistered) {
  std::shared_ptr<TSurfaceTexture> texture(new TSurfaceTexture);
  if (!unregistered) {
    if (TAssetManager* manager = GetAssetManager()) {
      if (name.HasText()) {
        manager->RegisterAsset(name, false, texture);
      } else {
        manager->RegisterAsset(texture->MakeAddressKey(), false, texture);
        texture->mAddressKeyed = true;
      }
    }
  }
  return texture;
}

// kind 1 is a render target, 2 dynamic, 3 slow, 4 keeps its pixels, 5 keeps pixels and is dynamic;
// any other value sets none of these. If Create fails under the renderer's mutex, the answer is
// null.
std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateEmpty(int width, int height, bool alpha, int kind,
                                                               bool reg) {
  std::shared_ptr<TSurfaceTexture> texture = NewSurfaceTexture(TString(), !reg);
  TTextureData* data = texture->mData;
  data->SetFlag(TTextureData::kAlpha, alpha);
  switch (kind) {
    case 1: data->SetFlag(TTextureData::kRenderTarget, true); break;
    case 2: data->SetFlag(TTextureData::kDynamic, true); break;
    case 3: data->SetFlag(TTextureData::kSlow, true); break;
    case 4: data->SetFlag(TTextureData::kKeepPixels, true); break;
    case 5:
      data->SetFlag(TTextureData::kKeepPixels, true);
      data->SetFlag(TTextureData::kDynamic, true);
      break;
    default: break;
  }
  data->SetState(TTextureData::kStateMadeEmpty, true);
  {
    TMutexLock lock(TRenderer::GetInstance()->GetLock());
    if (!data->Create(width, height, true)) return nullptr;
  }
  texture->UpdateTexCoordTransform();
  texture->OnLoaded();
  texture->SetLoadState(kLoaded);
  return texture;
}

// Splits off the '?' options and keeps them as a suffix. The stem drops the first of .pvr, .jpg,
// .png, .jp2 found anywhere in the base. A .pvr file always wins, then the name as given if it had
// an extension, then .jpg, .png, .jp2. For example, "a.png?x" checks "a.pvr" first, then "a.png".
// The answer is empty when no file exists.
TString TSurfaceTexture::FindImageFile(const TString& name) {
  const int question = name.FindChar('?');
  const TString base = question < 0 ? name : name.Substring(0, question);
  const TString options = question < 0 ? TString() : name.Substring(question);
  TString stem = base;
  bool hadExtension = false;
  for (const char* extension : {".pvr", ".jpg", ".png", ".jp2"}) {
    const int at = base.Find(extension);
    if (at >= 0) {
      stem = base.Substring(0, at);
      hadExtension = true;
      break;
    }
  }
  if (FileExists(stem + ".pvr")) return stem + ".pvr" + options;
  if (hadExtension && FileExists(base)) return name;
  for (const char* extension : {".jpg", ".png", ".jp2"})
    if (FileExists(stem + extension)) return stem + extension + options;
  return TString();
}

// The name is lowered first, so lookup and registration are case-blind. A registered asset that is
// not a surface texture yields null from FromAsset. A "noqueue" option leaves the texture
// unregistered and unloaded. With wait, a failed load answers null.
std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(const TString& requested, bool wait) {
  TString name = requested;
  name.ToLower();
  if (!FindImageFile(name).HasText()) return nullptr;
  if (std::shared_ptr<TTexture> found = FindTexture(name)) return FromAsset(found);
  const int question = name.FindChar('?');
  const bool noqueue = question >= 0 && name.Find("noqueue", 0, question) >= 0;
  std::shared_ptr<TSurfaceTexture> texture = NewSurfaceTexture(name, noqueue);
  texture->mData->SetFileName(name);
  texture->mData->SetFlag(TTextureData::kAlphaFromFile, true);
  if (!noqueue) texture->RequestLoad(wait);
  if (wait && texture->GetLoadState() == kFailed) return nullptr;
  return texture;
}

// On failure, the tex-coord transform and the OnLoaded step are skipped.
bool TSurfaceTexture::Process() {
  if (!LoadImageFile(mData, mData->GetFileName(), mData->GetMaskName())) return false;
  UpdateTexCoordTransform();
  OnLoaded();
  return true;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::FromAsset(const std::shared_ptr<TAsset>& asset) {
  return AssetCast<TSurfaceTexture>(asset);
}

// The 16-step cap makes a cyclic or overly long proxy chain answer null.
std::shared_ptr<TSurfaceTexture> TSurfaceTexture::FromTexture(const std::shared_ptr<TTexture>& texture) {
  std::shared_ptr<TTexture> current = texture;
  // Proxies may point at proxies; the chain ends at a surface texture.
  for (int depth = 0; current && depth < 16; ++depth) {
    if (std::shared_ptr<TSurfaceTexture> surface = FromAsset(current)) return surface;
    current = TProxyTexture::SourceOf(current);
  }
  return nullptr;
}

// Loads synchronously only when nothing is loaded yet and a shared_ptr owns this object.
void TSurfaceTexture::EnsureLoaded() {
  if (GetLoadState() == kNotLoaded && !weak_from_this().expired()) RequestLoad(true);
}

// Scale 2 with a 256×256 surface and a 128×128 image is not a sub-surface. A 100×60 image on a
// 128×64 surface at scale 1 is one, with scales 0.78125 and 0.9375.
void TSurfaceTexture::UpdateTexCoordTransform() {
  TTextureData& d = *mData;
  // A scale variant ("~x2", "~x05") fills its surface and is drawn whole over
  // its logical size; only an image smaller than its surface is a sub-surface.
  const float scale = d.GetScale();
  if (d.GetWidth() == TruncateToInt32(d.GetSurfaceWidth() / scale) &&
      d.GetHeight() == TruncateToInt32(d.GetSurfaceHeight() / scale)) {
    d.SetFlag(TTextureData::kSubSurface, false);
    return;
  }
  d.SetFlag(TTextureData::kSubSurface, true);
  d.SetTexCoordTransform(0, 0, d.GetWidth() * scale / static_cast<float>(d.GetSurfaceWidth()),
                         d.GetHeight() * scale / static_cast<float>(d.GetSurfaceHeight()));
}

// rotated is always false; the answer is false when the image fills its surface.
bool TSurfaceTexture::GetTexCoordTransform(float& offsetU, float& offsetV, float& scaleU, float& scaleV,
                                           bool& rotated) {
  rotated = false;
  if (!mData || !mData->HasFlag(TTextureData::kSubSurface)) return false;
  mData->GetTexCoordTransform(offsetU, offsetV, scaleU, scaleV);
  return true;
}

void TSurfaceTexture::ReleaseDeviceResources() {
  if (mData) mData->Release();
}

// A file-backed texture that keeps no pixels comes back empty from Restore, so it is marked not
// loaded and queued again for reading.
void TSurfaceTexture::RestoreDeviceResources() {
  if (!mData) return;
  {
    TMutexLock lock(TRenderer::GetInstance()->GetLock());
    mData->Restore();
  }
  if (!mData->HasFlag(TTextureData::kKeepPixels) && mData->GetFileName().HasText()) {
    SetLoadState(kNotLoaded);
    if (TAssetManager* manager = GetAssetManager()) manager->QueueLoad(shared_from_this(), false);
  }
}

// A zero width triggers a synchronous load before answering; GetHeight below does the same for a
// zero height.
int TSurfaceTexture::GetWidth() {
  if (mData && mData->GetWidth() == 0) EnsureLoaded();
  return mData ? mData->GetWidth() : 0;
}

int TSurfaceTexture::GetHeight() {
  if (mData && mData->GetHeight() == 0) EnsureLoaded();
  return mData ? mData->GetHeight() : 0;
}

void TSurfaceTexture::GetSurfaceSize(int& width, int& height) {
  EnsureLoaded();
  width = mData ? mData->GetSurfaceWidth() : 0;
  height = mData ? mData->GetSurfaceHeight() : 0;
}

TString TSurfaceTexture::GetFileName() { return mData ? mData->GetFileName() : TString(); }

bool TSurfaceTexture::IsSlow() {
  EnsureLoaded();
  return mData && mData->HasFlag(TTextureData::kSlow);
}

bool TSurfaceTexture::HasAlpha() {
  EnsureLoaded();
  return mData && mData->HasFlag(TTextureData::kAlpha);
}

bool TSurfaceTexture::IsRenderTarget() { return mData && mData->HasFlag(TTextureData::kRenderTarget); }

bool TSurfaceTexture::IsNoRotate() { return mData && mData->HasState(TTextureData::kStateNoRotate); }

bool TSurfaceTexture::IsLocked() { return mData && mData->HasState(TTextureData::kStateLocked); }

// Draws nothing outside 2D mode or for a slow texture. A blendMode of -1 keeps the effect's mode;
// any other value is used for this draw only and the previous mode is restored.
void TSurfaceTexture::DrawWithParams(const TDrawParams& params) {
  EnsureLoaded();
  TRenderer* renderer = TRenderer::GetInstance();
  if (!mData || !renderer->IsIn2d() || mData->HasFlag(TTextureData::kSlow)) return;
  float corners[8], uv[4];
  const int width = TSurfaceTexture::GetWidth();
  BuildQuadOfSize(params, corners, uv, width, TSurfaceTexture::GetHeight());
  T2dEffect& effect = renderer->GetDefaultEffectRef();
  // Handing the effect the texture it already holds would only churn
  // reference counts.
  if (effect.PeekTexture() != this) effect.SetTexture(std::static_pointer_cast<TTexture>(shared_from_this()));
  const int previous = effect.GetBlendMode();
  if (params.blendMode != -1) effect.SetBlendMode(params.blendMode);
  renderer->DrawTexturedQuadCorners(this, corners, params.color, uv, params.alpha);
  if (params.blendMode != -1) effect.SetBlendMode(previous);
}

// On success the renderer mutex stays held until Unlock. Off the main thread no load is attempted.
// A render target locks only with mode 1.
bool TSurfaceTexture::Lock(std::uint32_t*& pixels, int& pitch, int mode) {
  if (IsLocked()) return false;
  if (OnMainThread()) EnsureLoaded();
  if (!mData || (mData->HasFlag(TTextureData::kRenderTarget) && mode != 1)) return false;
  TMutex& lock = TRenderer::GetInstance()->GetLock();
  lock.Lock();
  const bool locked = mData->Lock(pixels, pitch, mode);
  mData->SetState(TTextureData::kStateLocked, locked);
  if (!locked) lock.Unlock();
  return locked;
}

void TSurfaceTexture::Unlock() {
  if (!IsLocked()) return;
  mData->SetState(TTextureData::kStateLocked, false);
  mData->Unlock();
  TRenderer::GetInstance()->GetLock().Unlock();
}

// An ordinary texture is cleared through its data under the mutex. A render target is filled with
// transparent black over its whole surface instead.
void TSurfaceTexture::Clear() {
  EnsureLoaded();
  if (!mData) return;
  if (!mData->HasFlag(TTextureData::kRenderTarget)) {
    TMutexLock lock(TRenderer::GetInstance()->GetLock());
    mData->Clear();
    return;
  }
  TRenderer::GetInstance()->FillRect(TRect(0, 0, mData->GetSurfaceWidth(), mData->GetSurfaceHeight()),
                                     TColor(0, 0, 0, 0), std::static_pointer_cast<TTexture>(shared_from_this()));
}

// Returns without copying on the main thread while the renderer is drawing. Negative x or y moves
// the source edge instead: x = -5 adds 5 to r.left and sets x to 0. Right and bottom are cut to
// fit the target: with a 64-wide target, x = 10 and r.left = 0, r.right is at most 54.
void TSurfaceTexture::CopyTo(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& destination) {
  EnsureLoaded();
  if (!mData) return;
  TRenderer* renderer = TRenderer::GetInstance();
  TMutexLock lock(renderer->GetLock());
  std::shared_ptr<TSurfaceTexture> target = FromTexture(destination);
  if (OnMainThread() && renderer->IsDrawing()) return;
  if (!target || !target->mData) return;
  const int width = mData->GetWidth(), height = mData->GetHeight();
  TRect r = rect ? TRect(std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, width),
                         std::min(rect->bottom, height))
                 : TRect(0, 0, width, height);
  if (x < 0) {
    r.left -= x;
    x = 0;
  }
  if (y < 0) {
    r.top -= y;
    y = 0;
  }
  r.right = std::min(r.right, r.left + target->mData->GetWidth() - x);
  r.bottom = std::min(r.bottom, r.top + target->mData->GetHeight() - y);
  mData->CopyTo(x, y, &r, target->mData);
}

}  // namespace VK50
