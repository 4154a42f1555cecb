/*
 * Counts missed clicks and, on the fifth, shows an image over the play area for a timed moment.
 * The window's alpha is the shown flag. OnClick counts only while the alpha is 0. ShowOverlay sets
 * it to 1, resets the own timer and schedules the 20 ms task. Update then holds the overlay for
 * two seconds, fades it, and ends the task once it is hidden.
 */
#include "game/ui/TLockScreen.h"

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TTexture.h"
#include "game/ui/UiDraw.h"

using VK50::TString;

namespace {

constexpr std::int32_t kAnimPeriodMs = 20;

}  // namespace

// The factory's address is the type identity that IsA and Cast compare against.
VK50_NO_ICF VK50::TWindow* LockScreen() { return new TLockScreen; }

TLockScreen::TLockScreen() {
  // Alpha 0: the window starts hidden.
  SetColor(VK50::TColor(1, 1, 1, 0));
  SetOwnTimer(true);
}

TLockScreen::~TLockScreen() = default;

bool TLockScreen::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindowRGBA::IsA(identity);
}

TLockScreen* TLockScreen::Cast(VK50::TWindow* window) {
  return VK50::CastByIdentity<TLockScreen>(window, TypeIdentity());
}

TLockScreen* TLockScreen::Find() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr || manager->GetScreen() == nullptr) return nullptr;
  return Cast(VK50::TWindow::FindChild(manager->GetScreen(), "LockScreen", -1));
}

void TLockScreen::Init(VK50::TWindowStyle& style) {
  TWindowRGBA::Init(style);
  SetName("LockScreen");
  mOnActive = style.GetString("OnActive", TString());
  mImage = style.GetString("image", TString());
  mTexture = mImage.HasText() ? VK50::TTexture::GetTexture(mImage) : nullptr;
  mClicks = 0;
}

void TLockScreen::PostChildrenInit(VK50::TWindowStyle& style) {
  // The GUI library names a window from its description after Init: the
  // fixed name is given again here.
  SetName("LockScreen");
  TWindowRGBA::PostChildrenInit(style);
  // A description's "alpha" (1 by default) would show the overlay for good:
  // its task never starts, so it would swallow every click.
  SetAlpha(0);
}

void TLockScreen::OnClick(const VK50::TPoint& point) {
  if (IsShown()) return;
  mClickPoint = point;
  ++mClicks;
  if (mClicks >= kClicksToShow) ShowOverlay();
  // The counter restarts only once the overlay is up.
  if (IsShown()) mClicks = 0;
}

void TLockScreen::ShowOverlay() {
  if (IsShown()) return;
  mShownTime = 0;
  SetAlpha(1);
  ResetOwnTimer();
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kAnimPeriodMs);
  if (!mOnActive.HasText()) return;
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) script->RunString(mOnActive);
}

bool TLockScreen::Update() {
  TWindowRGBA::Update();
  if (!IsShown()) return true;
  mShownTime += GetLastElapsed();
  // Example: 2.25 s shown gives c = 0.25, then 0.5 after the division, so alpha is 0.5; past 2.5 s
  // the overlay is hidden.
  float c = mShownTime - kShowSeconds;
  if (c < 0) {
    SetAlpha(1);
    return true;
  }
  c /= kFadeSeconds;
  if (c <= 1) {
    SetAlpha(1 - c);
    return true;
  }
  // A fade that is still attached keeps the task; otherwise it ends here.
  if (GetFade() == nullptr) {
    DetachAnim();
    ResetOwnTimer();
  }
  SetAlpha(0);
  return true;
}

void TLockScreen::Draw() {
  const float alpha = GetEffectiveAlpha();
  if (mTexture == nullptr || alpha == 0) return;
  const VK50::TRect r = GetScreenRect();
  // A click at x 100 on a 400-wide texture gives u from 0.25 to 1.25 across the window, shifting
  // the image by the click.
  const float u = 0.5f - static_cast<float>(mClickPoint.x) / static_cast<float>(mTexture->GetWidth());
  const float v = 0.5f - static_cast<float>(mClickPoint.y) / static_cast<float>(mTexture->GetHeight());
  DrawImageInWindow(r, r, mTexture, VK50::TColor(1, 1, 1, alpha), u, v, u + 1, v + 1);
}

bool TLockScreen::OnMouseDown(const VK50::TPoint&) { return IsShown(); }
