/*
 * Connects a text window to a TScrollDrag. Mouse presses, moves and releases feed the drag, and
 * the update timer started in Init steps the drag each tick and scrolls the text to its position.
 * SetText measures the new text at scale 1, resets the drag and makes it scrollable only when the
 * text is taller than the window.
 */
#include "core/gui/TTextScroller.h"

#include "core/gui/TWindowManager.h"
#include "core/render/TTextGraphic.h"

namespace VK50 {

TWindow* TextScroller() { return new TTextScroller; }

TTextScroller::TTextScroller() { SetClipping(true); }

bool TTextScroller::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&TextScroller) || TText::IsA(identity);
}

void TTextScroller::Init(TWindowStyle& style) {
  TText::Init(style);
  mDrag.SetLastUpdate(StartScrollTimer(this));
}

void TTextScroller::SetText(const TString& text) {
  TText::SetText(text);
  // With no graphic the measured rectangle is empty, so the text counts as fitting and drags are
  // ignored.
  const TRect measured = mGraphic != nullptr ? mGraphic->GetTextRect(1.0f) : TRect(0, 0, 0, 0);
  mDrag.Reset();
  mDrag.SetScrollable(measured.bottom - measured.top > GetHeight());
  TText::Scroll(0, 0);
}

bool TTextScroller::Update() {
  if (mDrag.Step(WindowTime(this))) TText::Scroll(mDrag.GetPosition(), 0);
  return true;
}

// Mouse tracking is turned on only when the drag accepts the press, so a press on a text that fits
// is passed on.
bool TTextScroller::OnMouseDown(const TPoint& point) {
  if (!mDrag.Press(point)) return false;
  SetMouseTracking(true);
  return true;
}

bool TTextScroller::OnMouseMove(const TPoint& point) {
  // One line of the scroll limit is the font's size in pixels.
  const float lineHeight = mGraphic != nullptr ? static_cast<float>(mGraphic->GetSize()) : 0.0f;
  return mDrag.Move(point, false, static_cast<float>(GetScrollLimit()) * lineHeight);
}

bool TTextScroller::OnMouseUp(const TPoint& point) {
  SetMouseTracking(false);
  return mDrag.Release(point);
}

// Leaving cancels any drag in progress, clears the graphic's hover state and stops tracking.
bool TTextScroller::OnMouseLeave() {
  mDrag.Cancel();
  if (mGraphic != nullptr) mGraphic->UpdateHover(nullptr);
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
  SetMouseTracking(false);
  return true;
}

}  // namespace VK50
