// The window tree's share of drawing, message routing and input dispatch.

#include <vector>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TMessage.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TZoomController.h"
#include "core/render/TRenderer.h"

namespace VK50 {

namespace {

// Copies the children front first into a vector, so that callers can index them by position and
// are not disturbed when handlers change the list.
std::vector<TWindow*> ChildrenOf(const TWindow* window) {
  std::vector<TWindow*> children;
  TQvIterator<TWindow*> it(window->GetChildren().Begin());
  for (; it.Value() != nullptr; it.Next()) children.push_back(*it.Value());
  return children;
}

// The children of every window being drawn on this thread, nested: each
// DrawTree appends its own below the ones of the windows around it and takes
// them off when done, so drawing the tree allocates nothing per window.
thread_local std::vector<TWindow*> tDrawnChildren;

// These are the event types whose x and y carry a point; HandleEvent turns them into OnMouseDown,
// OnMouseButton, OnMouseUp, OnMouseMove and OnPointerEvent.
bool IsPointType(int type) { return (type >= 1 && type <= 4) || type == 6; }

TInputEvent WithPoint(const TInputEvent& event, const TPoint& point) {
  TInputEvent copy = event;
  copy.x = point.x;
  copy.y = point.y;
  return copy;
}

// Grows a side shorter than 42 pixels by half the shortfall on each side.
void GrowToHitSize(std::int32_t& low, std::int32_t& high) {
  // A side from 10 to 20 is 10 long, so grow is 16 and the side becomes -6 to 36, 42 long; an odd
  // shortfall loses a pixel to halving, so 11 grows to 41.
  const std::int32_t size = high - low;
  if (size >= 42) return;
  const std::int32_t grow = (42 - size) / 2;
  low -= grow;
  high += grow;
}

}  // namespace

bool TWindow::DrawTree() {
  // A hidden window returns before anything is pushed; a shown window whose clipped rectangle is
  // empty answers true but draws neither itself nor its children.
  if ((mFlags & kWindowVisible) == 0) return false;
  TRenderer* renderer = TRenderer::GetInstance();
  TRect rect = GetScreenRect();
  if (IsZoomable()) rect = GetZoomController()->InverseTransformRect(rect);
  const TRect clip = TRect::Intersect(rect, renderer->GetClipRect());
  if (clip.right <= clip.left || clip.bottom <= clip.top) return true;

  TWindowManager* manager = TWindowManager::Get();
  const TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  const TRect own = GetScreenRect();
  // The viewport covers the screen window when there is one; the projection offset moves the
  // origin to this window's top-left, so Draw works in local coordinates.
  renderer->PushViewport(screen != nullptr ? screen->GetScreenRect() : own);
  renderer->SetProjectionOffset(TVec3(static_cast<float>(own.left), static_cast<float>(own.top), 0.0f));
  renderer->PushClipRect(clip);
  const bool zoomed = IsZoomable();
  TMat4 zoom;
  if (zoomed) GetZoomController()->GetContentToScreenMatrix(zoom);

  if (zoomed) renderer->SetProjectionMatrix(zoom);
  Draw();
  if (zoomed) renderer->ResetProjectionMatrix();
  // A snapshot: drawing may change the list of children.
  std::vector<TWindow*>& children = tDrawnChildren;
  const std::size_t first = children.size();
  TQvIterator<TWindow*> each(GetChildren().Begin());
  for (; each.Value() != nullptr; each.Next()) children.push_back(*each.Value());
  // The snapshot is read from its end, so the back child is drawn first; nested calls append to
  // and may reallocate the same vector, so entries are read by index; modal children are left to
  // the manager's modal stack.
  for (std::size_t i = children.size(); i-- > first;) {
    TWindow* child = children[i];
    if ((child->GetFlags() & kWindowModal) != 0) continue;
    child->DrawTree();
    // Each child's DrawTree ends by zeroing the offset, so this window's origin is restored before
    // the next child.
    renderer->SetProjectionOffset(TVec3(static_cast<float>(own.left), static_cast<float>(own.top), 0.0f));
  }
  // Drops this window's snapshot and leaves those of the enclosing DrawTree calls untouched.
  children.resize(first);
  if (zoomed) renderer->SetProjectionMatrix(zoom);
  DrawAfterChildren();
  if (zoomed) renderer->ResetProjectionMatrix();

  renderer->PopViewport();
  renderer->SetProjectionOffset(TVec3());
  renderer->PopClipRect();
  return true;
}

// Each window on the way either takes the message or passes it up, and true deletes it; at the
// first modal window the focus child sees a handler view, then OnScriptMessage takes ownership;
// otherwise the message is deleted unhandled.
void TWindow::RouteMessage(TMessage* message) {
  TWindowManager* manager = TWindowManager::Get();
  for (TWindow* w = this; w != nullptr; w = w->GetParent()) {
    if (w->OnMessage(message)) {
      delete message;
      return;
    }
    if ((w->GetFlags() & kWindowModal) != 0) {
      auto* modal = dynamic_cast<TModalWindow*>(w);
      TWindow* focusChild = modal != nullptr ? modal->GetFocusChild() : nullptr;
      if (focusChild != nullptr && focusChild->OnMessage(message->HandlerView())) {
        delete message;
        return;
      }
      if (manager != nullptr) {
        manager->OnScriptMessage(nullptr, message);
      } else {
        delete message;
      }
      return;
    }
  }
  delete message;
}

TWindow* TWindow::SiblingAtPoint(const TPoint& point, const TWindow* after) {
  const std::vector<TWindow*> children = ChildrenOf(this);
  std::size_t i = 0;
  // The search starts just behind after; when after is not a child, it starts past the end and
  // this window is answered.
  if (after != nullptr) {
    while (i < children.size() && children[i] != after) ++i;
    if (i < children.size()) ++i;
  }
  for (; i < children.size(); ++i) {
    TWindow* child = children[i];
    if (!child->IsShown()) continue;
    TPoint p = point;
    // When exactly one of this window and the child is zoomable, the point goes through this
    // window's zoom controller, inversely when this window is the zoomable one.
    if (IsZoomable() && !child->IsZoomable()) {
      GetZoomController()->InverseTransformPoint(p, p);
    } else if (!IsZoomable() && child->IsZoomable()) {
      GetZoomController()->TransformPoint(p, p);
    }
    TRect r = child->GetRect();
    GrowToHitSize(r.left, r.right);
    GrowToHitSize(r.top, r.bottom);
    if (r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom) return child;
  }
  return this;
}

TWindow* TWindow::ChildAtPoint(const TPoint& point) {
  // Each pending-init warning is logged once per window, because the flag is cleared right after
  // logging.
  if ((mFlags & kWindowInitPending) != 0) {
    Log(FormatString("ERROR: %s[%s][%p] being used before TWindow::Init() was called in the base class. Are you "
                     "forgetting to call the base class?",
                     GetClassName(), mName, static_cast<const void*>(this)));
    SetFlags(mFlags & ~kWindowInitPending);
  }
  if ((mFlags & kWindowPostInitPending) != 0) {
    Log(FormatString("ERROR: %s[%s][%p] being used before TWindow::PostChildrenInit() was called in the base "
                     "class. Are you forgetting to call the base class?",
                     GetClassName(), mName, static_cast<const void*>(this)));
    SetFlags(mFlags & ~kWindowPostInitPending);
  }
  TWindow* child = SiblingAtPoint(point, nullptr);
  if (child == this) return this;
  return child->ChildAtPoint(child->ParentToLocal(point));
}

// The handler runs first; a press then moves focus, and a successful focus move counts as handled
// even when the handler declined.
bool TWindow::HandleEvent(const TInputEvent& event, bool keepFocus) {
  TWindowManager* manager = TWindowManager::Get();
  const TPoint point{event.x, event.y};
  bool handled = false;
  switch (event.type) {
    case 1:
      handled = OnMouseDown(point);
      break;
    case 2:
      handled = OnMouseButton(point, event.code);
      break;
    case 3:
      handled = OnMouseUp(point);
      break;
    case 4:
      handled = OnMouseMove(point);
      break;
    case 6:
      handled = OnPointerEvent(point);
      break;
    case 7:
      handled = OnKeyDown(static_cast<std::uint8_t>(event.code), event.modifiers);
      break;
    case 8:
      handled = OnKeyUp(static_cast<std::uint8_t>(event.code));
      break;
    case 9:
      // A pending swallow consumes this character event before any handler sees it.
      if (manager != nullptr && manager->TakeSwallowNextChar()) return true;
      // The host gives the character as its code only.
      handled = OnChar(event.text.ByteLength() != 0 || event.code <= 0
                           ? event.text
                           : TString::FromCodePoint(static_cast<std::uint32_t>(event.code)));
      break;
    case 16:
      handled = OnGesture(event.gesture);
      break;
    default:
      break;
  }
  if (event.type == 1 && !keepFocus && manager != nullptr) {
    TWindow* taker = this;
    while (taker != nullptr && !((taker->GetFlags() & kWindowTakesFocus) != 0 && taker->IsShown()))
      taker = taker->GetParent();
    if (taker != nullptr && taker != manager->GetFocus() && manager->SetFocus(taker)) return true;
  }
  if (handled) return true;
  // A modal window is the boundary: unhandled events never bubble past it.
  if ((mFlags & kWindowModal) != 0) return false;
  TWindow* parent = mParent;
  if (parent == nullptr) return false;
  TInputEvent copy = event;
  if (IsPointType(event.type)) {
    const TPoint p = LocalToParent(point);
    copy.x = p.x;
    copy.y = p.y;
  }
  // Only a child that is not last has siblings further back; a shown one under the point takes the
  // event at its deepest window, with the point passed through screen coordinates, and the parent
  // is skipped.
  if (parent->GetChildren().Back() != this) {
    TWindow* sibling = parent->SiblingAtPoint({copy.x, copy.y}, this);
    if (sibling != parent) {
      const TPoint screen = parent->LocalToScreen({copy.x, copy.y});
      TWindow* deepest = sibling->ChildAtPoint(sibling->ScreenToLocal(screen));
      return deepest->HandleEvent(WithPoint(copy, deepest->ScreenToLocal(screen)), keepFocus);
    }
  }
  return parent->HandleEvent(copy, keepFocus);
}

}  // namespace VK50
