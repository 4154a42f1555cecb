/*
 * Creates, initialises, draws and handles presses for the fetch window. The image is looked up
 * once, after the children are made. A press while the game holds an item is handed to
 * PutCapturedItemToWindow.
 */
#include "game/items/TGameFetchWindow.h"

#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TTexture.h"
#include "game/base/TGameBase.h"

VK50_NO_ICF VK50::TWindow* GameFetchWindow() { return new TGameFetchWindow; }

bool TGameFetchWindow::IsA(VK50::TTypeIdentity identity) const {
  // The factory function's address serves as this kind's type identity.
  return identity == VK50::TypeIdentityOf(&GameFetchWindow) || TWindow::IsA(identity);
}

void TGameFetchWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  mImageName = style.GetString("image", VK50::TString());
  mImage = mImageName.HasText() ? VK50::TTexture::GetTexture(mImageName) : nullptr;
  // Both an empty name and a lookup that returns null fall back to the placeholder.
  if (mImage == nullptr) mImage = VK50::TTexture::GetTexture(kPlaceholderImage);
}

void TGameFetchWindow::Draw() {
  if (mImage != nullptr) {
    // Only the tint's alpha reaches the draw colour.
    VK50::TDraw2d::GetInstance().DrawImage(GetLocalRect(), mImage, VK50::TColor(1, 1, 1, mTint.a));
  }
}

bool TGameFetchWindow::OnMouseDown(const VK50::TPoint&) {
  TGameBase* game = TGameBase::Get();
  if (TGameItem* held = game != nullptr ? game->GetCapturedItem() : nullptr) {
    return game->PutCapturedItemToWindow(held, this);
  }
  // With no held item (or no game) the press is still reported as handled.
  return true;
}
