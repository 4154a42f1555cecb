/*
 * Implements the base window: a tree of children, a global name index for lookups, and conversion
 * between local, parent and screen coordinates with zoom transforms. It also handles flags and
 * their cover state in the modal window, child ordering, the per-window animation task, and the
 * layout codes of description tables. A tree revision counter grows on every add, remove and
 * name-index change, so TKeptChildLookup knows when its cached search is stale. Each window enters
 * the name index when constructed, re-enters it under a new name on SetName and leaves it when
 * destroyed. Init runs the first layout pass before the children exist, and PostChildrenInit runs
 * the second one after them.
 */
#include "core/gui/TWindow.h"

#include <algorithm>
#include <limits>
#include <map>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/gui/TKeptChildLookup.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowSpider.h"
#include "core/gui/TWindowStyle.h"
#include "core/gui/TZoomController.h"

namespace VK50 {

namespace {

// Name to window, ordered by case-sensitive byte comparison; among equal
// names, in the order they were entered.
std::multimap<TString, TWindow*>& NameIndex() {
  // A function-local static, so it is built on first use, before any window constructor enters it.
  static std::multimap<TString, TWindow*> index;
  return index;
}

// Serial of the next window; its low byte is also copied into the top byte of that window's flags.
std::int32_t sNextSerial = 0;
// Compared by TKeptChildLookup with its stored value; any difference forces a new search.
std::uint64_t sTreeRevision = 0;

void MarkLayoutChanged() {
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
}

// Saturates instead of wrapping, e.g. 2147483647 + 10 gives 2147483647.
std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The point moved by (dx, dy), limited to the 32-bit range.
TPoint Offset(const TPoint& point, std::int64_t dx, std::int64_t dy) {
  return {Clamp32(point.x + dx), Clamp32(point.y + dy)};
}

bool ContainsRect(const TRect& outer, const TRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// Parent steps from the window up to the root, or -1 when the root is not
// the window or one of its ancestors.
int DepthUnder(const TWindow* window, const TWindow* root) {
  // E.g. a window whose grandparent is the root gives 2, and the root itself gives 0.
  int depth = 0;
  for (const TWindow* w = window; w != nullptr; w = w->GetParent(), ++depth)
    if (w == root) return depth;
  return -1;
}

// A negative maxDepth means no limit; a depth of -1 (not under the root) never passes.
bool WithinDepth(int depth, int maxDepth) { return depth >= 0 && (maxDepth < 0 || depth <= maxDepth); }

// Whether the window covers its modal window's whole rectangle.
bool CoversModal(const TWindow* window, const TModalWindow* modal) {
  return (window->GetFlags() & kWindowCovers) != 0 &&
         ContainsRect(window->GetVisibleScreenRect(), modal->GetScreenRect());
}

// Drops the window and its descendants from the modal window's covering
// children: a detached subtree no longer covers it, and its windows would
// otherwise stay recorded (keeping 0x1000 set) after they are deleted.
void ForgetCovering(TModalWindow* modal, TWindow* window) {
  modal->SetCoveringChild(window, false);
  TQvIterator<TWindow*> it(window->GetChildren().Begin());
  for (; it.Value() != nullptr; it.Next()) ForgetCovering(modal, *it.Value());
}

// True when applying the setting would change nothing: the mode already matches it, or the mode is
// fixed not zoomable, which refuses every change.
bool IsNoZoomChange(std::int32_t mode, bool zoomable) {
  return (mode == kZoomZoomable && zoomable) || (mode == kZoomNotZoomable && !zoomable) ||
         mode == kZoomFixedNotZoomable;
}

}  // namespace

// Its address is TWindow's type identity in IsA.
TWindow* Window() { return new TWindow; }

// Erases only the first node that holds the window; false when the window is not in the list.
bool RemoveWindowFrom(TQvLinkList<TWindow*>& list, const TWindow* window) {
  TQvIterator<TWindow*> it(list.Begin());
  for (; it.Value() != nullptr; it.Next()) {
    if (*it.Value() == window) {
      list.Erase(*it);
      return true;
    }
  }
  return false;
}

// The serial's low byte goes into flag bits 24 to 31 before the serial advances. The window enters
// the name index under its empty name at once, so SetName can move it later.
TWindow::TWindow()
    : mFlags(kWindowEnabled | kWindowVisible | (static_cast<std::uint32_t>(sNextSerial & 0xff) << 24)),
      mSerialId(sNextSerial++) {
  EnterNameIndex();
}

// The animation task stays in its modal window's task list, which deletes it; here only the links
// between the task and the window are cut, so the task stops calling Update.
TWindow::~TWindow() {
  LeaveNameIndex();
  if (mAnim != nullptr) {
    mAnim->mWindow = nullptr;
    mAnim = nullptr;
  }
  MarkLayoutChanged();
  // Dropped from the covering children before the subtree goes, so the modal window keeps no
  // pointer to this window.
  if (TModalWindow* modal = GetModalWindow()) modal->SetCoveringChild(this, false);
  // Each child is unlinked from both lists before it is deleted, so the lists never hold a deleted
  // window.
  while (!mChildren.IsEmpty()) {
    TWindow* child = mChildren.Front();
    mChildren.PopFront();
    mListedChildren.erase(child);
    delete child;
  }
  if (TWindowManager* manager = TWindowManager::Get()) manager->OnWindowDestroyed(this);
}

TString TWindow::GetClassName() const { return "TWindow"; }

bool TWindow::IsA(TTypeIdentity identity) const { return identity == TypeIdentityOf(&Window); }

// Calls TWindow's IsA directly rather than the override, so only the base identity matches.
bool TWindow::IsKindOf(TTypeIdentity identity) const { return TWindow::IsA(identity); }

bool TWindow::Activate() { return true; }

// Clears the init-pending flag, takes the name and runs the first layout pass; "clipping" keeps
// the current value when it is absent.
void TWindow::Init(TWindowStyle& style) {
  SetFlags(mFlags & ~kWindowInitPending);
  SetName(style.GetString("name", TString()));
  Relayout(style, false);
  mClipping = style.GetBool("clipping", mClipping);
  if (!style.GetBool("visible", true)) SetFlags(mFlags & ~kWindowVisible);
}

void TWindow::PostChildrenInit(TWindowStyle& style) {
  // Logs when the post-init pending flag is already clear, but still goes on.
  if ((mFlags & kWindowPostInitPending) == 0)
    Log(FormatString("TWindow[%p:%s:%s]::PostChildrenInit()", static_cast<const void*>(this), GetClassName(),
                     mName));
  SetFlags(mFlags & ~kWindowPostInitPending);
  if (style.GetBool("fit", false)) FitToChildren();
  Relayout(style, true);
  mZoomableChildren = style.GetBool("zoomable_childs", mZoomableChildren);
  // Children are told only when the mode really changes. A false "zoomable" then fixes the mode at
  // kZoomFixedNotZoomable, so later SetZoomable calls do nothing.
  if (style.Has("zoomable")) {
    const bool zoomable = style.GetBool("zoomable", false);
    if (!IsNoZoomChange(mZoomMode, zoomable)) {
      mZoomMode = zoomable ? kZoomZoomable : kZoomNotZoomable;
      if (mZoomableChildren) {
        TSetZoomableSpider spider(zoomable, false);
        VisitChildren(spider, false);
      }
    }
    if (!zoomable) mZoomMode = kZoomFixedNotZoomable;
  }
}

void TWindow::Draw() {}

void TWindow::DrawAfterChildren() {}

// A child already in mListedChildren is not linked again, but it still has its size reapplied and
// Activate called. New children go to the head of the list.
bool TWindow::AddChild(TWindow* child, bool activate) {
  if (child == nullptr) return false;
  ++sTreeRevision;
  if (mListedChildren.insert(child).second) {
    mChildren.PushFront(child);
    child->mParent = this;
  }
  // Reapplying the size marks the layout changed and refreshes the child's cover state now that it
  // has a parent.
  child->SetSize(child->GetWidth(), child->GetHeight());
  // On a failed Activate the child is unlinked and destroyed, so the caller's pointer must not be
  // used after a false result.
  if (activate && !child->Activate()) {
    child->mParent = nullptr;
    // A child added just now stands at the front: found at once.
    RemoveWindowFrom(mChildren, child);
    mListedChildren.erase(child);
    if (TWindowManager* manager = TWindowManager::Get()) {
      manager->SafeDestroyWindow(child);
    } else {
      // Without a manager there is no deferred deletion to queue it for.
      delete child;
    }
    return false;
  }
  return true;
}

// The set gives the quick answer, and the list walk finds the node to erase. The child is not
// deleted; the caller owns it afterwards.
bool TWindow::RemoveChild(TWindow* child) {
  if (mListedChildren.count(child) == 0) return false;
  TQvIterator<TWindow*> it(mChildren.Begin());
  for (; it.Value() != nullptr; it.Next())
    if (*it.Value() == child) break;
  if (it.Value() == nullptr) return false;
  ++sTreeRevision;
  MarkLayoutChanged();
  // This must run before the parent link is cut, because GetModalWindow walks up through mParent.
  // Covering is forgotten for the whole subtree.
  if (TModalWindow* modal = child->GetModalWindow()) {
    modal->UntrackWindow(child);
    ForgetCovering(modal, child);
  }
  child->mParent = nullptr;
  mChildren.Erase(*it);
  mListedChildren.erase(child);
  return true;
}

void TWindow::OnModalPopped() {}

void TWindow::Scroll(float, float) {}

bool TWindow::OnMessage(TMessage*) { return false; }

bool TWindow::Update() { return false; }

void TWindow::OnAnimCreated() {}

void TWindow::ResetTimer() {}

void TWindow::SetCovered(bool) {}

// Does nothing outside a modal window.
void TWindow::SetMouseTracking(bool on) {
  TModalWindow* modal = GetModalWindow();
  if (modal == nullptr) return;
  if (on) {
    modal->TrackWindow(this);
  } else {
    modal->UntrackWindow(this);
  }
}

bool TWindow::OnMouseDown(const TPoint&) { return false; }

bool TWindow::OnMouseButton(const TPoint&, int) { return false; }

bool TWindow::OnMouseUp(const TPoint&) { return false; }

bool TWindow::OnMouseMove(const TPoint&) { return false; }

bool TWindow::OnMouseLeave() { return false; }

bool TWindow::ExtraInputQuery() { return false; }

bool TWindow::OnChar(const TString&) { return false; }

bool TWindow::OnKeyDown(std::uint8_t, int) { return false; }

bool TWindow::OnKeyUp(std::uint8_t) { return false; }

// Asks the manager's point hook when one is set; false otherwise.
bool TWindow::OnPointerEvent(const TPoint& point) {
  TWindowManager* manager = TWindowManager::Get();
  TWindowManager::TPointHook hook = manager != nullptr ? manager->GetPointHook() : nullptr;
  return hook != nullptr && hook(this, point);
}

void TWindow::OnFocus(TWindow*) {}

void TWindow::OnLoseFocus(TWindow*) {}

bool TWindow::OnGesture(const std::shared_ptr<TGesture>& gesture) {
  // Only gesture kinds 0 and 1 are passed on, to shown children from the list's head. The first
  // child that handles it ends the search.
  if (gesture == nullptr || (gesture->kind != 0 && gesture->kind != 1)) return false;
  TQvIterator<TWindow*> it(mChildren.Begin());
  while (it.Value() != nullptr) {
    TWindow* child = *it.Value();
    // The iterator moves on before the call, so the child may leave the list.
    it.Next();
    if (child->IsShown() && child->OnGesture(gesture)) return true;
  }
  return false;
}

void TWindow::OnFlagsChanged() {}

TZoomController* TWindow::GetZoomController() { return TZoomController::Get(); }

bool TWindow::IsZoomControllerWindow() const { return false; }

std::uint64_t TWindow::GetTreeRevision() { return sTreeRevision; }

// A duplicate entry is skipped. A new entry is placed after the equal names, which keeps their
// entry order for FindChild's tie rule.
void TWindow::EnterNameIndex() {
  ++sTreeRevision;
  auto& index = NameIndex();
  auto range = index.equal_range(mName);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == this) return;
  index.emplace_hint(range.second, mName, this);
}

// Removes every entry of this window under its current name, so it must run before mName changes,
// as it does in SetName.
void TWindow::LeaveNameIndex() {
  ++sTreeRevision;
  auto& index = NameIndex();
  auto range = index.equal_range(mName);
  for (auto it = range.first; it != range.second;) {
    if (it->second == this) {
      it = index.erase(it);
    } else {
      ++it;
    }
  }
}

void TWindow::SetName(const TString& name) {
  LeaveNameIndex();
  mName = name;
  EnterNameIndex();
}

// The serial in hexadecimal, padded with spaces to eight characters, e.g. serial 26 gives "
// 1a".
TString TWindow::GetID() const { return FormatString("%8x", mSerialId); }

// Searches the name index rather than the tree. Each window with the name is measured by walking
// its parents up to the root, and the shallowest one wins. That window is returned only if it lies
// within maxDepth, and the root itself counts at depth 0.
TWindow* TWindow::FindChild(const TWindow* root, const TString& name, int maxDepth) {
  if (root == nullptr) return nullptr;
  TWindow* best = nullptr;
  int bestDepth = std::numeric_limits<int>::max();
  auto range = NameIndex().equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    const int depth = DepthUnder(it->second, root);
    // "<=": among equal depths the one entered last wins.
    if (depth >= 0 && depth <= bestDepth) {
      best = it->second;
      bestDepth = depth;
    }
  }
  return best != nullptr && WithinDepth(bestDepth, maxDepth) ? best : nullptr;
}

TWindow* TKeptChildLookup::Find(const TWindow* root, const TString& name, int maxDepth) {
  const std::uint64_t revision = TWindow::GetTreeRevision();
  // The last result is reused while root, name, depth and tree revision are all unchanged. Moving
  // or resizing does not change the revision.
  if (mValid && root == mRoot && revision == mRevision && maxDepth == mMaxDepth && name == mName) return mFound;
  mFound = TWindow::FindChild(root, name, maxDepth);
  mValid = true;
  mRoot = root;
  mName = name;
  mMaxDepth = maxDepth;
  mRevision = revision;
  return mFound;
}

// The output follows name-index order (entry order), not tree order. It is cleared even when root
// is null.
void TWindow::FindAllByName(const TWindow* root, const TString& name, int maxDepth, TQvList<TWindow*>& out) {
  out.Clear();
  if (root == nullptr) return;
  auto range = NameIndex().equal_range(name);
  for (auto it = range.first; it != range.second; ++it)
    if (WithinDepth(DepthUnder(it->second, root), maxDepth)) out.PushBack(it->second);
}

// Width and height are measured from the current left and top; the far edges saturate at the
// 32-bit limits.
void TWindow::SetSize(std::int32_t width, std::int32_t height) {
  mRight = Clamp32(static_cast<std::int64_t>(mLeft) + width);
  mBottom = Clamp32(static_cast<std::int64_t>(mTop) + height);
  MarkLayoutChanged();
  UpdateCoverState();
}

// Keeps the current size; unlike SetSize, it does not refresh the cover state.
void TWindow::SetPosition(std::int32_t x, std::int32_t y) {
  const std::int64_t width = static_cast<std::int64_t>(mRight) - mLeft;
  const std::int64_t height = static_cast<std::int64_t>(mBottom) - mTop;
  mLeft = x;
  mTop = y;
  mRight = Clamp32(x + width);
  mBottom = Clamp32(y + height);
  MarkLayoutChanged();
}

// Adds up the offsets of all ancestors in 64 bits. No zoom is applied here; see GetDisplayRect.
TRect TWindow::GetScreenRect() const {
  std::int64_t dx = 0, dy = 0;
  for (const TWindow* p = mParent; p != nullptr; p = p->mParent) {
    dx += p->mLeft;
    dy += p->mTop;
  }
  return {Clamp32(mLeft + dx), Clamp32(mTop + dy), Clamp32(mRight + dx), Clamp32(mBottom + dy)};
}

TRect TWindow::GetDisplayRect() const {
  const TRect rect = GetScreenRect();
  if (!IsZoomable()) return rect;
  return const_cast<TWindow*>(this)->GetZoomController()->InverseTransformRect(rect);
}

// Each window is clipped by its parent's visible rectangle up to the nearest modal window, which
// is clipped by the screen instead, and the screen itself is not clipped. Left and top are then
// kept non-negative.
TRect TWindow::GetVisibleScreenRect() const {
  TRect rect = GetScreenRect();
  TWindowManager* manager = TWindowManager::Get();
  const TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  if (this == screen) return rect;
  if (mParent != nullptr && (mFlags & kWindowModal) == 0) {
    rect = TRect::Intersect(rect, mParent->GetVisibleScreenRect());
  } else if (screen != nullptr) {
    rect = TRect::Intersect(rect, screen->GetScreenRect());
  }
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  return rect;
}

// A zoomable window first maps the point into zoomed space and then subtracts its screen origin;
// LocalToScreen applies these steps in reverse order.
TPoint TWindow::ScreenToLocal(const TPoint& point) const {
  TPoint p = point;
  if (IsZoomable()) const_cast<TWindow*>(this)->GetZoomController()->TransformPoint(p, p);
  const TRect screen = GetScreenRect();
  return Offset(p, -static_cast<std::int64_t>(screen.left), -static_cast<std::int64_t>(screen.top));
}

TPoint TWindow::LocalToScreen(const TPoint& point) const {
  const TRect screen = GetScreenRect();
  TPoint p = Offset(point, screen.left, screen.top);
  if (IsZoomable()) const_cast<TWindow*>(this)->GetZoomController()->InverseTransformPoint(p, p);
  return p;
}

// A zoom transform is applied only when this window and its parent differ in zoomability. E.g. a
// zoomable child of a plain parent transforms the point before subtracting its own offset.
TPoint TWindow::ParentToLocal(const TPoint& point) const {
  TPoint p = point;
  const bool parentZoomable = mParent != nullptr && mParent->IsZoomable();
  if (IsZoomable() != parentZoomable) {
    TZoomController* zoom = const_cast<TWindow*>(this)->GetZoomController();
    if (IsZoomable()) {
      zoom->TransformPoint(p, p);
    } else {
      zoom->InverseTransformPoint(p, p);
    }
  }
  return Offset(p, -static_cast<std::int64_t>(mLeft), -static_cast<std::int64_t>(mTop));
}

TPoint TWindow::LocalToParent(const TPoint& point) const {
  TPoint p = Offset(point, mLeft, mTop);
  const bool parentZoomable = mParent != nullptr && mParent->IsZoomable();
  if (IsZoomable() != parentZoomable) {
    TZoomController* zoom = const_cast<TWindow*>(this)->GetZoomController();
    if (IsZoomable()) {
      zoom->InverseTransformPoint(p, p);
    } else {
      zoom->TransformPoint(p, p);
    }
  }
  return p;
}

// The two corners are converted one by one; the result is not normalised.
TRect TWindow::GlobalToLocal(const TRect& rect) const {
  const TPoint a = ScreenToLocal({rect.left, rect.top});
  const TPoint b = ScreenToLocal({rect.right, rect.bottom});
  return {a.x, a.y, b.x, b.y};
}

// Only bits in kWindowChangeableFlags are taken, and an attempt to change a kWindowFixedFlags bit
// is also logged. Afterwards the cover state is recomputed. A window that stops being shown runs
// the leave spider over its children, and handles its own mouse leave if it is tracked.
void TWindow::SetFlags(std::uint32_t flags) {
  const std::uint32_t old = mFlags;
  const bool wasShown = IsShown();
  const std::uint32_t fixed = (old ^ flags) & kWindowFixedFlags;
  if (fixed != 0)
    Log(FormatString("Warning: SetFlags[%p:%s] will ignore your attempt to change these unchangeable flags: %08x",
                     static_cast<const void*>(this), mName, fixed));
  mFlags = (old & ~kWindowChangeableFlags) | (flags & kWindowChangeableFlags);
  if (mFlags != old) OnFlagsChanged();
  if (((mFlags ^ old) & kWindowVisible) != 0) MarkLayoutChanged();
  TModalWindow* modal = GetModalWindow();
  if (modal == nullptr) return;
  modal->SetCoveringChild(this, CoversModal(this, modal));
  if (wasShown && !IsShown()) {
    TLeaveSpider spider(modal);
    VisitChildren(spider, false);
    if (modal->IsTracked(this)) OnMouseLeave();
  }
}

void TWindow::SetFlag(std::uint32_t bits, bool on) { SetFlags(on ? (mFlags | bits) : (mFlags & ~bits)); }

// Needs enabled and visible on itself and on every ancestor up to and including the nearest modal
// window; windows above that modal window do not count.
bool TWindow::IsShown() const {
  for (const TWindow* w = this; w != nullptr; w = w->mParent) {
    if ((w->mFlags & (kWindowEnabled | kWindowVisible)) != (kWindowEnabled | kWindowVisible)) return false;
    if ((w->mFlags & kWindowModal) != 0) break;
  }
  return true;
}

// Starts at the parent, so for a modal window this gives the next modal window above it, not
// itself.
TModalWindow* TWindow::GetModalWindow() const {
  for (const TWindow* p = mParent; p != nullptr; p = p->mParent)
    if ((p->mFlags & kWindowModal) != 0) return dynamic_cast<TModalWindow*>(const_cast<TWindow*>(p));
  return nullptr;
}

void TWindow::UpdateCoverState() {
  TModalWindow* modal = GetModalWindow();
  if (modal != nullptr) modal->SetCoveringChild(this, CoversModal(this, modal));
}

// Mode 0 moves the window to the list's end and 1 to its head; 2 moves it one step toward the head
// and 3 one step toward the end. Any other mode places it before reference, or at the end when
// reference is not a sibling. The early returns mark no layout change.
void TWindow::Reorder(int mode, TWindow* reference) {
  if (mParent == nullptr) return;
  TQvLinkList<TWindow*>& list = mParent->mChildren;
  TQvIterator<TWindow*> it(list.Begin());
  for (; it.Value() != nullptr; it.Next())
    if (*it.Value() == this) break;
  if (it.Value() == nullptr) return;
  switch (mode) {
    case 0:
      list.Erase(*it);
      list.PushBack(this);
      break;
    case 1:
      list.Erase(*it);
      list.PushFront(this);
      break;
    case 2: {
      TQvIterator<TWindow*> previous = it.Clone();
      previous.Previous();
      if (previous.Value() == nullptr) return;
      list.Erase(*it);
      list.Insert(*previous, this);
      break;
    }
    case 3: {
      TQvIterator<TWindow*> after = it.Clone();
      after.Next();
      if (after.Value() == nullptr) return;
      after.Next();
      list.Erase(*it);
      list.Insert(*after, this);
      break;
    }
    default: {
      list.Erase(*it);
      TQvIterator<TWindow*> at(list.Begin());
      for (; at.Value() != nullptr; at.Next())
        if (*at.Value() == reference) break;
      if (at.Value() != nullptr) {
        list.Insert(*at, this);
      } else {
        list.PushBack(this);
      }
      break;
    }
  }
  MarkLayoutChanged();
}

void TWindow::VisitChildren(TWindowSpider& visitor, bool backToFront) {
  // The iterator moves on before the visit, so the visited child may leave
  // the list. Forward iterators step from the last node toward the head too,
  // whose value is null.
  TQvIterator<TWindow*> it(backToFront ? mChildren.End() : mChildren.Begin());
  if (backToFront) it.Previous();
  while (it.Value() != nullptr) {
    TWindow* child = *it.Value();
    if (backToFront) {
      it.Previous();
    } else {
      it.Next();
    }
    // A false answer from the visitor ends the walk.
    if (!visitor.Visit(child)) return;
  }
}

void TWindow::FitToChildren() {
  // GetLargest starts from the current width and height before it visits the children.
  GetLargest largest(GetWidth(), GetHeight());
  VisitChildren(largest, false);
  SetSize(largest.GetRight(), largest.GetBottom());
}

void TWindow::DeleteChildren() {
  ChildrenDelete spider(this, TWindowManager::Get());
  VisitChildren(spider, false);
}

// Returns false when the mode would not change. With convert, the rectangle is mapped into or out
// of zoomed space through the zoom controller. When mZoomableChildren is set, the children are
// given the same setting.
bool TWindow::SetZoomable(bool zoomable, bool convert) {
  if (IsNoZoomChange(mZoomMode, zoomable)) return false;
  if (convert) {
    TZoomController* zoom = GetZoomController();
    const TRect rect = zoomable ? zoom->TransformRect(GetRect()) : zoom->InverseTransformRect(GetRect());
    mLeft = rect.left;
    mTop = rect.top;
    mRight = rect.right;
    mBottom = rect.bottom;
    MarkLayoutChanged();
    UpdateCoverState();
  }
  mZoomMode = zoomable ? kZoomZoomable : kZoomNotZoomable;
  if (mZoomableChildren) {
    TSetZoomableSpider spider(zoomable, convert);
    VisitChildren(spider, false);
  }
  return true;
}

// Made on first use. A modal window hosts its own task; other windows use their modal window's
// clock and task list. The list owns the task, and the task's destructor clears mAnim.
TWindowAnim* TWindow::GetAnim() {
  if (mAnim != nullptr) return mAnim;
  TModalWindow* owner = dynamic_cast<TModalWindow*>(this);
  if (owner == nullptr) owner = GetModalWindow();
  if (owner == nullptr) {
    // No task list would run or delete the task.
    Log(FormatString("TWindow[%p:%s]::GetAnim: the window lies in no modal window; no animation task made",
                     static_cast<const void*>(this), mName));
    return nullptr;
  }
  mAnim = new TWindowAnim(this, owner->GetClock());
  owner->AddTask(mAnim);
  OnAnimCreated();
  return mAnim;
}

// Cuts the link both ways: the task's Animate then answers false, and its destructor leaves this
// window alone. The task itself stays in its list.
void TWindow::DetachAnim() {
  if (mAnim == nullptr) return;
  mAnim->mWindow = nullptr;
  mAnim = nullptr;
}

// Does nothing for a window outside every modal window.
void TWindow::StartTimer(std::int32_t ms) {
  if (TWindowAnim* anim = GetAnim()) anim->Schedule(ms);
}

TWindowAnim::TWindowAnim(TWindow* window, std::shared_ptr<TClock> clock)
    : TAnimTask(std::move(clock)), mWindow(window) {}

TWindowAnim::~TWindowAnim() {
  if (mWindow != nullptr) mWindow->mAnim = nullptr;
}

// False once the window is detached; otherwise the window's Update decides whether the task goes
// on.
bool TWindowAnim::Animate() { return mWindow != nullptr && mWindow->Update(); }

void TWindowAnim::Schedule(std::int32_t ms) {
  mPeriod = ms;
  // The addition is done unsigned, so that wrapping past the 32-bit range is defined.
  std::int32_t due = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetCurrentTime()) + static_cast<std::uint32_t>(ms));
  // -1 means "not scheduled"; a due time falling on it is taken 1 ms later.
  if (due == -1) due = 0;
  mNextDueTime = due;
}

// Layout codes of description tables: per axis a position P and a size S,
// absolute or relative to the parent's extent E (centred around kCenter,
// from the far edge around kMax, stretched to the far edge, or a position
// naming the far edge when S is negative). The arithmetic runs on 64 bits
// and the results are limited to the 32-bit range, so that no description
// value can overflow it.

namespace {

// Position codes from 40000 up to 119999 are centred, and codes from 120000 up are measured from
// the far edge. Size codes from 120000 up stretch the window.
constexpr std::int64_t kCentredFrom = 40000;
constexpr std::int64_t kFarFrom = 120000;

bool IsCentred(std::int64_t p) { return p >= kCentredFrom && p < kFarFrom; }

// The position by the position codes.
std::int64_t ResolvePosition(std::int64_t p, std::int64_t s, std::int64_t extent) {
  if (p < kCentredFrom) return p;
  // E.g. p = kLayoutCenter + 5, s = 100, extent 300 gives (300 - 100) / 2 + 5 = 105.
  if (p < kFarFrom) return (extent - s) / 2 + (p - kLayoutCenter);
  // E.g. p = kLayoutMax - 20 with extent 300 gives 280.
  return extent + (p - kLayoutMax);
}

// The stretch code S (at least kFarFrom): the window runs to the far edge
// with an overrun of S - kMax.
void Stretch(std::int64_t& p, std::int64_t& s, std::int64_t extent) {
  if (p < kCentredFrom) {
    // E.g. p = 10, s = kLayoutMax + 5, extent 300 gives s = 295, so the window ends 5 past the far
    // edge.
    s = s + extent - p - kLayoutMax;
  } else if (p >= kFarFrom) {
    // E.g. p = kLayoutMax - 50, s = kLayoutMax, extent 300 gives p = 250, s = 50.
    p = extent + (p - kLayoutMax);
    s = (s - kLayoutMax) + extent - p;
  } else {
    // Centred at E/2 + d, growing until it meets one edge with an overrun
    // of half the given overrun.
    const std::int64_t d = p - kLayoutCenter;
    const std::int64_t overrun = s - kLayoutMax;
    const std::int64_t half = overrun / 2;
    // E.g. d = 20 with no overrun and extent 300 gives p = 40, s = 260, spanning 40 to 300. With d
    // = 0 and an overrun of 10, it spans -5 to 305.
    if (d >= 0) {
      p = 2 * d - half;
      s = overrun - 2 * d + extent;
    } else {
      p = -half;
      s = overrun + 2 * d + extent;
    }
  }
}

}  // namespace

// First applies the align bits: centre subtracts half the size and far subtracts the whole size.
// Then it applies the parent-relative codes. E.g. centre alignment with p = 100, s = 40 gives p =
// 80. It fails, leaving both values untouched, when an alignment meets a zero size. Without a
// parent only the alignment is applied.
bool TWindow::ResolveAxis(std::int32_t& position, std::int32_t& size, int align, int centreBit, int farBit,
                          bool horizontal) const {
  std::int64_t p = position;
  std::int64_t s = size;
  // A centred position code overrides the alignment bits.
  if (!IsCentred(p)) {
    if ((align & centreBit) != 0) {
      if (s == 0) return false;
      p -= s / 2;
    } else if ((align & farBit) != 0) {
      if (s == 0) return false;
      p -= s;
    }
  }
  if (mParent != nullptr) {
    const std::int64_t extent = horizontal ? mParent->GetWidth() : mParent->GetHeight();
    if (s >= kFarFrom) {
      Stretch(p, s, extent);
    } else if (s >= 0) {
      p = ResolvePosition(p, s, extent);
    } else {
      // E.g. p = 200, s = -50 gives p = 150, s = 50.
      s = -s;
      if (s < kFarFrom) {
        // The given position is the far edge.
        p = ResolvePosition(p, s, extent) - s;
      } else if (p >= kCentredFrom) {
        Stretch(p, s, extent);
      } else {
        // An absolute far edge with the stretch code: the window grows from
        // the near edge to it.
        s = p;
        p = 0;
      }
    }
  }
  position = Clamp32(p);
  size = Clamp32(s);
  return true;
}

// Reads x and w (or y and h) and the align bits; the size defaults to the current extent. An
// absent align reads as -1 and counts as no bits.
void TWindow::ResolveLayout(TWindowStyle& style, bool secondPass, bool horizontal) {
  std::int32_t p = style.GetInt(horizontal ? "x" : "y", 0);
  std::int32_t s = style.GetInt(horizontal ? "w" : "h", horizontal ? GetWidth() : GetHeight());
  std::int32_t align = style.GetInt("align", -1);
  if (align == -1) align = 0;
  const int centreBit = horizontal ? 1 : 4;
  const int farBit = horizontal ? 2 : 8;
  const int axisAlign = align & (centreBit | farBit);

  // A parent with zero extent on this axis cannot resolve relative codes or alignment, so the axis
  // is skipped.
  if (mParent != nullptr && (horizontal ? mParent->GetWidth() : mParent->GetHeight()) == 0 &&
      (s >= kFarFrom || s < 0 || p >= kCentredFrom || axisAlign != 0))
    return;
  // In the first pass a zero size with alignment or a relative position waits for the second pass,
  // after the children and the optional fit.
  if (!secondPass && s == 0 && (axisAlign != 0 || p >= kCentredFrom)) return;
  if (!ResolveAxis(p, s, align, centreBit, farBit, horizontal)) return;

  // Only a window still at 0 on this axis takes the resolved position, and only a zero extent
  // takes the resolved size, so values already set are kept.
  if ((horizontal ? mLeft : mTop) == 0) {
    if (horizontal) {
      SetPosition(p, mTop);
    } else {
      SetPosition(mLeft, p);
    }
  }
  if (horizontal && GetWidth() == 0) SetSize(s, GetHeight());
  if (!horizontal && GetHeight() == 0) SetSize(GetWidth(), s);
}

void TWindow::ResolveLayoutX(TWindowStyle& style, bool secondPass) { ResolveLayout(style, secondPass, true); }

void TWindow::ResolveLayoutY(TWindowStyle& style, bool secondPass) { ResolveLayout(style, secondPass, false); }

// The horizontal axis is resolved before the vertical one.
void TWindow::Relayout(TWindowStyle& style, bool secondPass) {
  ResolveLayoutX(style, secondPass);
  ResolveLayoutY(style, secondPass);
}

}  // namespace VK50
