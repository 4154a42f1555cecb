#include "game/items/TGameItem.h"

#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TTexture.h"
#include "core/script/TScript.h"
#include "game/core/GameWindowLookup.h"
#include "game/core/TGame.h"

using VK50::TString;
using VK50::TTypeIdentity;
using VK50::TWindow;

VK50_NO_ICF TWindow* GameItem() { return new TGameItem; }

TGameItem::TGameItem() = default;

TGameItem::~TGameItem() = default;

bool TGameItem::IsA(TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&GameItem) || TWindowRGBA::IsA(identity);
}

TGameItem* TGameItem::Cast(TWindow* window) {
  return CastGameWindow<TGameItem>(window, VK50::TypeIdentityOf(&GameItem));
}

void TGameItem::Init(VK50::TWindowStyle& style) {
  TWindowRGBA::Init(style);
  LoadShapes(style);
  mImageName = style.GetString("image", TString());
  mHudImageName = style.GetString("hudimage", TString());
  mAnimationName = style.GetString("animation", TString());
  mDragItemName = style.GetString("dragItemName", TString());
  mOnClick = style.GetString("OnClick", TString());
  mOnLocate = style.GetString("OnLocate", TString());
}

void TGameItem::Draw() {
  TWindowRGBA::Draw();
  if (IsHitShapeDebugOn()) DrawShapes();
}

void TGameItem::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  RememberInitialState();
}

void TGameItem::ApplyState(std::uint32_t bits, int mode) {
  if (mode == 1) {
    mState |= bits;
    if ((bits & itGoEliminate) != 0) mEliminating = true;
  } else if (mode == 0) {
    mState &= ~bits;
    if ((bits & itGoEliminate) != 0) mEliminating = false;
  }
}

bool TGameItem::RunOnClick() {
  if (!mOnClick.HasText()) return false;
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  if (script == nullptr) return false;
  // The names go in as values, never as Lua source.
  script->SetGlobalString("thisItem", GetName());
  script->SetGlobalString("capturedItem", TString());
  VK50::DoLuaString(script, mOnClick.Data());
  return true;
}

void TGameItem::LoadImage() {
  ++mImageLoads;
  mTexture = mImageName.HasText() ? VK50::TTexture::GetTexture(mImageName) : nullptr;
}

void TGameItem::RememberInitialState() {
  mInitialState = mState;
  mInitialImage = mImageName;
  mInitialWidth = GetWidth();
  mInitialHeight = GetHeight();
}

void TGameItem::RestoreInitialState() {
  mState = mInitialState;
  mImageName = mInitialImage;
  SetSize(mInitialWidth, mInitialHeight);
  LoadImage();
}

void TGameItem::StartMoveTo(float x, float y, float) {
  const VK50::TRect rect = GetRect();
  const float cx = static_cast<float>(rect.left + rect.right) / 2;
  const float cy = static_cast<float>(rect.top + rect.bottom) / 2;
  if (cx == x && cy == y) return;
  mMoving = true;
}

TGameItem* FindGameItemByName(const TString& name) {
  TWindow* root = TGame::Get();
  if (root == nullptr) root = GetRootWindow();
  return TGameItem::Cast(FindWindowInGame(root, name));
}

bool IsItemState(const TString& name, std::uint32_t bits) {
  TGameItem* item = FindGameItemByName(name);
  return item != nullptr && item->HasState(bits);
}

bool IsItemCountMax(const TString& name) {
  TGameItem* item = FindGameItemByName(name);
  return item != nullptr && item->GetCount() >= item->GetMaxCount();
}
