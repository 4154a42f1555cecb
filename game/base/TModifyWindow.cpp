/*
 * Reads the image settings, loads the texture on request with a red fallback, and calls Modify on
 * every update.
 */
#include "game/base/TModifyWindow.h"

#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"

using VK50::TString;

namespace {

// Kind of a texture the renderer can draw into.
constexpr int kRenderTargetKind = 1;

}  // namespace

VK50_NO_ICF VK50::TWindow* ModifyWindow() { return new TModifyWindow; }

TModifyWindow::TModifyWindow() = default;

TModifyWindow::~TModifyWindow() = default;

bool TModifyWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&ModifyWindow) || TWindowRGBA::IsA(identity);
}

void TModifyWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  mImageName = style.GetString("image", TString());
  mSizeFromImage = style.GetBool("sizeFromImage", true);
  // This size may later be replaced by the image's size in LoadImage.
  SetSize(style.GetInt("w", 32), style.GetInt("h", 32));
}

void TModifyWindow::LoadImage() {
  if (!mImageName.HasText() || mTexture != nullptr) return;
  mTexture = VK50::TTexture::GetTexture(mImageName);
  if (mTexture == nullptr) {
    // The fallback takes the window's current size and ignores sizeFromImage; if this creation
    // also fails, mTexture stays null and a later call tries again.
    mTexture = VK50::TTexture::CreateTexture(GetWidth(), GetHeight(), true, kRenderTargetKind);
    if (mTexture != nullptr) {
      VK50::TRenderer::GetInstance()->FillRect(VK50::TRect(0, 0, GetWidth(), GetHeight()),
                                               VK50::TColor(1, 0, 0, 1), mTexture);
    }
    return;
  }
  if (mSizeFromImage) SetSize(mTexture->GetWidth(), mTexture->GetHeight());
}

bool TModifyWindow::Update() {
  TWindowRGBA::Update();
  Modify(HasOwnTimer() ? GetLastElapsed() : GetGameFrameDelta());
  return true;
}

// The base does nothing; subclasses supply the per-frame change.
void TModifyWindow::Modify(float) {}
