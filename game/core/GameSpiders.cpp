/*
 * Visitors over the window tree. Each Visit runs for one window and answers whether the walk goes
 * on; false ends it. The results are kept in the spider's members for the caller to read
 * afterwards.
 */
#include "game/core/GameSpiders.h"

#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "game/core/GameWindowTypes.h"
#include "game/core/TGame.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using VK50::TString;
using VK50::TWindow;

bool SetItemStateSpider::Visit(TWindow* window) {
  // Children are visited first, so matching descendants change before this window's name is
  // compared.
  window->VisitChildren(*this, false);
  if (!(window->GetName() == mName)) return true;
  if (TGameItem* item = TGameItem::Cast(window)) {
    item->ApplyState(mBits, mMode);
  } else if (TGameItemEx* itemEx = TGameItemEx::Cast(window)) {
    if (mMode == 1) {
      // Mode 1 with bits 0 clears the whole state, otherwise it ORs the bits in; any other mode
      // clears them. With state 0b101 and bits 0b010, mode 1 gives 0b111 and mode 0 keeps 0b101.
      itemEx->SetState(mBits == 0 ? 0 : itemEx->GetState() | mBits);
    } else {
      itemEx->SetState(itemEx->GetState() & ~mBits);
    }
  } else if (window->IsA(VK50::TypeIdentityOf(&Window3D))) {
    TWindowRGBA* window3d = TWindowRGBA::Cast(window);
    // For a 3D window only the hidden bit counts: a nonzero mode sets alpha 0 and mode 0 sets
    // alpha 1.
    if (window3d != nullptr && (mBits & itHidden) != 0) window3d->SetAlpha(mMode != 0 ? 0.0f : 1.0f);
  }
  return true;
}

bool CheckOverlapItemSpider::Visit(TWindow* window) {
  // A hidden window's whole subtree is skipped.
  if (!window->IsShown()) return true;
  window->VisitChildren(*this, true);
  if (mFound != nullptr) return false;
  // The walk ends at the layer, once its children were searched.
  if (window->GetName() == TString("WindowLayer")) return false;
  TGameItem* item = TGameItem::Cast(window);
  // The held item is skipped, so it cannot drop onto itself.
  if (item == nullptr || window == mHeld) return true;
  const VK50::TRect screen = window->GetScreenRect();
  // Full-screen items never take a drop.
  if (screen.right - screen.left == 1024 && screen.bottom - screen.top == 768) return true;
  if (!VK50::TRect::Intersects(mRect, screen) || !item->HasState(itAvailable) || !item->HasState(itTrigger)) {
    return true;
  }
  // The click runs on every overlapping available trigger, before the capture check and even when
  // it fails.
  item->RunOnClick();
  if (mGame != nullptr && mGame->TryUseCapturedItem(item)) {
    mFound = item;
    return false;
  }
  // The item-in-use table is called only until it first answers true.
  if (!mInUseTable && mGame != nullptr) mInUseTable = mGame->CallItemInUseTable(item);
  return true;
}

bool GetEnabledChildSpider::Visit(TWindow* window) {
  if (!window->IsShown()) return true;
  // A match at a depth at least the best's replaces it, so among equal depths the later one wins;
  // a matched window's children are not searched.
  if ((mBest == nullptr || mDepth >= mBestDepth) && window->GetName() == mName) {
    mBest = window;
    mBestDepth = mDepth;
    return true;
  }
  // The child spider starts from the best so far, one level deeper.
  GetEnabledChildSpider deeper(mBackToFront, mName, mDepth + 1, mBest, mBestDepth);
  window->VisitChildren(deeper, mBackToFront);
  if (deeper.mBest != mBest && deeper.mBestDepth >= mBestDepth) {
    mBest = deeper.mBest;
    mBestDepth = deeper.mBestDepth;
  }
  return true;
}

bool LoadChildImagesSpider::Visit(TWindow* window) {
  TGameItem* item = TGameItem::Cast(window);
  // A window that is not an item ends the descent, so items below a plain window are not loaded.
  if (item == nullptr) return true;
  item->LoadImage();
  window->VisitChildren(*this, false);
  return true;
}

bool DestroyWindowSpider::Visit(TWindow* window) {
  window->VisitChildren(*this, false);
  // Children are destroyed first; each window is detached from its parent before the manager
  // destroys it, and with no manager it is only detached.
  if (TWindow* parent = window->GetParent()) parent->RemoveChild(window);
  if (mManager != nullptr) mManager->SafeDestroyWindow(window);
  return true;
}
