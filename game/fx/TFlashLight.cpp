/*
 * Draws the flashlight image with its texture offset by a spot point, which can glide with easing,
 * and can brighten the image over time. MoveTo with lock starts a glide from the current spot.
 * StartFade starts the ambient ramp and first swaps the shared texture for a private copy, because
 * Brighten only changes a private copy. Update advances both from their own timers and keeps
 * asking for updates until both finish. Draw sets the drawer's texture origin from the spot and
 * then restores the drawer's defaults.
 */
#include "game/fx/TFlashLight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TTexture.h"
#include "game/base/ItemSetters.h"

using VK50::TWindow;

VK50_NO_ICF TWindow* FlashLight() { return new TFlashLight; }

namespace {

constexpr int kKeptPixelsKind = 4;
constexpr int kLockRead = 1;
constexpr int kLockReadWrite = 3;

}  // namespace

// Adds amount to each of the low three bytes, capped at 255, and keeps the top byte; pitch counts
// 32-bit pixels, not bytes. For example, 0x80F01020 with amount 20 becomes 0x80FF2434.
void BrightenPixels(std::uint32_t* pixels, int width, int height, int pitch, int amount) {
  if (amount <= 0) return;
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = row[x];
      std::uint32_t out = pixel & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int channel = std::min(static_cast<int>((pixel >> shift) & 0xFFu) + amount, 255);
        out |= static_cast<std::uint32_t>(channel) << shift;
      }
      row[x] = out;
    }
  }
}

TFlashLight::TFlashLight() = default;
TFlashLight::~TFlashLight() = default;

bool TFlashLight::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

TFlashLight* TFlashLight::Cast(TWindow* window) { return VK50::CastByIdentity<TFlashLight>(window, TypeIdentity()); }

TFlashLight* TFlashLight::FindSpot() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr || manager->GetScreen() == nullptr) return nullptr;
  // Looks for the spot among the screen's children; Cast gives null when the found window is of
  // another class.
  return Cast(TWindow::FindChild(manager->GetScreen(), "it_flashlight_spot", -1));
}

void TFlashLight::Init(VK50::TWindowStyle& style) {
  TWindow::Init(style);
  SetName(style.GetString("name", "FlashLight"));
  mBlend = style.GetInt("blend", 0);
  mScale = static_cast<float>(style.GetNumber("scale", 1.0));
  mImage = style.GetString("image", VK50::TString());
  mTexture = VK50::TTexture::GetTexture(mImage);
  // Cleared because the freshly fetched texture is the shared one, which Brighten must not change.
  mPrivate = false;
}

void TFlashLight::RestartTimers() {
  // Both timers restart, so the next deltas count from now.
  mAmbientTimer.Restart();
  mMove.timer.Restart();
}

void TFlashLight::Schedule() {
  // With no animation task nothing is scheduled.
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kPeriodMs);
}

void TFlashLight::StartFade(float seconds) {
  // Seconds of 0 make elapsed equal the duration, so Update does no brightening and no copy is
  // made.
  mAmbientElapsed = 0;
  mAmbientDuration = seconds;
  mAmbientTimer.Restart();
  if (seconds > 0) MakePrivateCopy();
  Schedule();
}

void TFlashLight::MoveTo(const VK50::TPoint& point, bool lock) {
  if (lock) {
    // A spot never placed (no pointer has steered it yet, as when Continue
    // opens the scene) glides in from the pointer rather than off screen.
    VK50::TPoint pointer;
    VK50::TWindowManager* manager = VK50::TWindowManager::Get();
    if (!mPlaced && manager != nullptr && manager->GetPointer(pointer)) mSpot = pointer;
    mPlaced = true;
    mMove.start = mSpot;
    mMove.target = point;
    mMove.current = mSpot;
    // The offsets from the start point are kept as doubles; Update scales them by the eased
    // progress.
    mMove.deltaX = static_cast<double>(point.x) - mSpot.x;
    mMove.deltaY = static_cast<double>(point.y) - mSpot.y;
    mMove.progress = 0;
    mMove.elapsed = 0;
    mMove.duration = kMoveSeconds;
    mMove.timer.Restart();
    Schedule();
  }
  // Without lock only the flag is cleared; a glide already under way still runs to its end in
  // Update.
  mLocked = lock;
}

void TFlashLight::MakePrivateCopy() {
  if (mPrivate || mTexture == nullptr) return;
  const int width = mTexture->GetWidth();
  const int height = mTexture->GetHeight();
  // If the creation or either lock fails, the shared texture stays in use and mPrivate stays
  // false.
  std::shared_ptr<VK50::TTexture> copy = VK50::TTexture::CreateTexture(width, height, true, kKeptPixelsKind);
  if (copy == nullptr) return;
  std::uint32_t* source = nullptr;
  std::uint32_t* target = nullptr;
  int sourcePitch = 0;
  int targetPitch = 0;
  if (!mTexture->Lock(source, sourcePitch, kLockRead)) return;
  if (copy->Lock(target, targetPitch, kLockReadWrite)) {
    // Copies row by row because the two pitches may differ; width * 4 bytes is one row of 32-bit
    // pixels.
    for (int y = 0; y < height; ++y)
      std::memcpy(target + static_cast<std::ptrdiff_t>(y) * targetPitch,
                  source + static_cast<std::ptrdiff_t>(y) * sourcePitch, static_cast<std::size_t>(width) * 4);
    copy->Unlock();
    // Both locks are released before mTexture is switched to the copy.
    mTexture->Unlock();
    mTexture = copy;
    mPrivate = true;
    return;
  }
  // The copy could not be locked, so the source is released and the shared texture is kept.
  mTexture->Unlock();
}

void TFlashLight::Brighten(int amount) {
  // Only a private copy is brightened: the shared image stays as loaded.
  if (!mPrivate || mTexture == nullptr || amount <= 0) return;
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!mTexture->Lock(pixels, pitch, kLockReadWrite)) return;
  BrightenPixels(pixels, mTexture->GetWidth(), mTexture->GetHeight(), pitch, amount);
  mTexture->Unlock();
}

bool TFlashLight::Update() {
  if (mAmbientElapsed != mAmbientDuration) {
    // Each delta adds to the elapsed time, capped at the duration so that the ramp ends exactly
    // there.
    const float dt = mAmbientTimer.GetDelta();
    mAmbientElapsed = std::min(mAmbientElapsed + dt, mAmbientDuration);
    // The amount is the delta in 255ths: a 0.02 s step gives 5 (0.02 × 255 = 5.1, truncated). The
    // last step uses its full delta even when the elapsed time was capped.
    Brighten(VK50::TruncateToInt32(dt * 255));
  }
  if (mMove.progress < 1) {
    mMove.elapsed += mMove.timer.GetDelta();
    // Progress is the elapsed time over the duration, capped at 1, which ends the glide.
    mMove.progress = std::min(mMove.elapsed / mMove.duration, 1.0f);
    const float p = mMove.progress;
    // A quadratic ease in and out: p = 0.25 gives 0.125 and p = 0.75 gives 0.875, and both halves
    // meet at 0.5.
    const float eased = p < 0.5f ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p);
    // Each offset is truncated toward zero before ClampedSum adds it to the start.
    mMove.current = {ClampedSum(mMove.start.x, std::trunc(mMove.deltaX * eased)),
                     ClampedSum(mMove.start.y, std::trunc(mMove.deltaY * eased))};
    mSpot = mMove.current;
  }
  // True keeps the window updating while either the ambient ramp or the glide is unfinished.
  return mAmbientElapsed != mAmbientDuration || mMove.progress < 1;
}

void TFlashLight::Draw() {
  if (mTexture == nullptr) return;
  const VK50::TRect rect = GetScreenRect();
  const float tw = static_cast<float>(mTexture->GetWidth());
  const float th = static_cast<float>(mTexture->GetHeight());
  // The spot shifts the texture origin; for example, a spot.x of half of tw × mScale gives u = 0.
  const float u = -(static_cast<float>(mSpot.x) / tw / mScale - 0.5f);
  const float v = -(static_cast<float>(mSpot.y) / th / mScale - 0.5f);
  VK50::TDraw2d& drawer = VK50::TDraw2d::GetInstance();
  drawer.SetTexOrigin(u, v);
  drawer.SetTexDivisors(mScale, mScale);
  drawer.SetBlendMode(mBlend);
  drawer.SetWholeTexture(false);
  drawer.DrawImage(rect, mTexture, VK50::TColor(1, 1, 1, 1));
  // The drawer is a shared instance, so the origin, blend mode, whole-texture flag and divisors go
  // back to 0, 0, true and 1 for later draws.
  drawer.SetTexOrigin(0, 0);
  drawer.SetBlendMode(0);
  drawer.SetWholeTexture(true);
  drawer.SetTexDivisors(1, 1);
}
