/*
 * Keeps the four layer lists in step with the child list. AddChild and RemoveChild first run the
 * base operation and then update the layers. SelectLayer hides every direct child with a
 * TWindowClearFlags walk, then sets the visible flag on each member of the chosen layer.
 */
#include "core/gui/TLayeredWindow.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TWindowManager.h"

namespace VK50 {

TWindow* LayeredWindow() { return new TLayeredWindow; }

TLayeredWindow::TLayeredWindow() { SetZoomableChildren(true); }

bool TLayeredWindow::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&LayeredWindow) || TWindow::IsA(identity);
}

bool TLayeredWindow::AddChild(TWindow* child, bool activate) {
  if (!TWindow::AddChild(child, activate)) return false;
  // With the current layer at -1 the child joins all four lists, otherwise only the current one;
  // removing it first keeps a re-added child from being listed twice.
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (mCurrentLayer != -1 && layer != mCurrentLayer) continue;
    RemoveWindowFrom(mLayers[layer], child);
    mLayers[layer].PushFront(child);
  }
  return true;
}

bool TLayeredWindow::RemoveChild(TWindow* child) {
  bool removed = TWindow::RemoveChild(child);
  // Each layer is cleared even when the base removal failed, so the result is true if any step
  // removed the child.
  for (auto& layer : mLayers) removed = RemoveWindowFrom(layer, child) || removed;
  return removed;
}

bool TLayeredWindow::IsInLayer(const TWindow* child, int layer) const {
  if (layer < 0 || layer >= kLayerCount) return false;
  TQvIterator<TWindow*> it(mLayers[layer].Begin());
  for (; it.Value() != nullptr; it.Next())
    if (*it.Value() == child) return true;
  return false;
}

void TLayeredWindow::SelectLayer(int layer) {
  if (layer == mCurrentLayer) return;
  if (layer < -1 || layer >= kLayerCount) {
    Log(FormatString("TLayeredWindow::SelectLayer[%s]: no layer %d", GetName(), layer));
    return;
  }
  mCurrentLayer = layer;
  // The mask is every bit but kWindowVisible; not recursive, so only direct children lose
  // visibility.
  TWindowClearFlags hide(~static_cast<std::uint32_t>(kWindowVisible), false);
  VisitChildren(hide, false);
  TQvIterator<TWindow*> it(mLayers[layer == -1 ? 0 : layer].Begin());
  for (; it.Value() != nullptr; it.Next()) (*it.Value())->SetFlags((*it.Value())->GetFlags() | kWindowVisible);
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
}

bool TWindowClearFlags::Visit(TWindow* window) {
  window->SetFlags(window->GetFlags() & mMask);
  if (mRecursive) window->VisitChildren(*this, false);
  return true;
}

}  // namespace VK50
