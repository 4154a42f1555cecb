/*
 * Holds the Visit bodies of the window visitors: each one is handed a single direct child by
 * TWindow::VisitChildren, and every one returns true, so no walk stops early. The zoom, leave and
 * covered visitors reach the whole subtree by visiting the child's children with themselves. The
 * popped visitor does this with a fresh one.
 */
#include "core/gui/TWindowSpider.h"

#include <algorithm>

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"

namespace VK50 {

bool TSetZoomableSpider::Visit(TWindow* window) {
  // A child's subtree is visited only when SetZoomable reports a change for it, so an unchanged
  // window keeps its children as they are.
  if (window->SetZoomable(mZoomable, mConvert)) window->VisitChildren(*this, false);
  return true;
}

bool GetLargest::Visit(TWindow* window) {
  const TRect rect = window->GetRect();
  mRight = std::max(mRight, rect.right);
  mBottom = std::max(mBottom, rect.bottom);
  return true;
}

bool ChildrenDelete::Visit(TWindow* window) {
  mParent->RemoveChild(window);
  if (mManager != nullptr) {
    mManager->SafeDestroyWindow(window);
  } else {
    // Without a manager there is no deferred deletion to wait for.
    delete window;
  }
  return true;
}

bool TLeaveSpider::Visit(TWindow* window) {
  if (mModal->IsTracked(window)) window->OnMouseLeave();
  window->VisitChildren(*this, false);
  return true;
}

bool TWindowAnimationSuspendedSpider::Visit(TWindow* window) {
  window->SetCovered(mCovered);
  window->VisitChildren(*this, false);
  return true;
}

bool TModalPoppedSpider::Visit(TWindow* window) {
  TModalPoppedSpider children;
  window->VisitChildren(children, false);
  window->OnModalPopped();
  return true;
}

}  // namespace VK50
