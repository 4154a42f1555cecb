/*
 * Implements drag-to-scroll. TScrollDrag turns press, move and release into a target fraction, and
 * Step eases the shown position towards that target over time. TScroller moves its children into a
 * content window in PostChildrenInit and starts a 10 ms update timer. On each Update it steps the
 * drag with the window's time and shifts the content by the resulting fraction of the range.
 */
#include "core/gui/TScroller.h"

#include <algorithm>

#include "core/foundation/PlatformTime.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"

namespace VK50 {

namespace {

// Both target and position stay within -0.25..1.25 of the range.
constexpr float kOvershoot = 0.25f;
// Easing speed: the share of the way covered per second (before the clamp).
constexpr float kEaseRate = 5.0f;
constexpr std::int32_t kUpdatePeriodMs = 10;

float ClampOvershoot(float value) { return std::clamp(value, -kOvershoot, 1.0f + kOvershoot); }

}  // namespace

// The target snaps to the shown position, so an easing still in progress stops where the user
// grabbed it.
bool TScrollDrag::Press(const TPoint& point) {
  if (!mScrollable) return false;
  mLastPoint = mPressPoint = point;
  mTarget = mPosition;
  mDragState = kPressed;
  return true;
}

// Moving the pointer forward pulls the target back, so the content follows the pointer. With a
// range of 400 px, a move of +40 px shifts the target by -0.1.
bool TScrollDrag::Move(const TPoint& point, bool horizontal, float range) {
  if (!mScrollable) return false;
  if (mDragState == kPressed) mDragState = kDragging;
  if (mDragState == kDragging) {
    const float moved = static_cast<float>(horizontal ? point.x - mLastPoint.x : point.y - mLastPoint.y);
    // Without a range in pixels there is nothing to drag along.
    if (range > 0) mTarget = ClampOvershoot(mTarget - moved / range);
    mLastPoint = point;
  }
  return true;
}

bool TScrollDrag::Release(const TPoint& point) {
  mDragState = kIdle;
  mLastPoint = point;
  return mScrollable;
}

// Elapsed time is clamped to 0..1 s. For example, 20 ms gives k = 0.1: a target of 1.2 springs to
// 1.18, and a position of 1.0 moves to 1.018. Any gap of 200 ms or more gives k = 1, so a target
// past an end jumps exactly to 0 or 1.
bool TScrollDrag::Step(std::int32_t now) {
  const float dt = std::clamp(static_cast<float>(now - mLastUpdate) / 1000.0f, 0.0f, 1.0f);
  mLastUpdate = now;
  // A target beyond an end keeps springing back even where the position has
  // caught up with it, so that the motion always ends inside the range.
  const bool beyondEnd = mTarget < 0 || mTarget > 1;
  if (!mScrollable || (mPosition == mTarget && !beyondEnd)) return false;
  const float k = std::clamp(dt * kEaseRate, 0.0f, 1.0f);
  if (mTarget < 0) {
    mTarget = (1 - k) * mTarget;
  } else if (mTarget > 1) {
    mTarget = (1 - k) * mTarget + k;
  }
  mPosition = ClampOvershoot((1 - k) * mPosition + k * mTarget);
  return true;
}

void TScrollDrag::Reset() {
  mPosition = mTarget = 0;
  mDragState = kIdle;
}

std::int32_t WindowTime(TWindow* window) {
  TWindowAnim* anim = window->GetAnim();
  return anim != nullptr ? anim->GetCurrentTime() : static_cast<std::int32_t>(GetPlatformTime());
}

std::int32_t StartScrollTimer(TWindow* window) {
  TWindowAnim* anim = window->GetAnim();
  if (anim == nullptr) return static_cast<std::int32_t>(GetPlatformTime());
  anim->Schedule(kUpdatePeriodMs);
  return anim->GetCurrentTime();
}

TWindow* Scroller() { return new TScroller; }

// The content window exists from construction, so AddChild and RemoveChild can always use it.
TScroller::TScroller() : mContent(new TWindow) {
  SetClipping(true);
  mContent->SetClipping(true);
}

TScroller::~TScroller() {
  // Once a child the content window goes with the children.
  if (mContent->GetParent() == nullptr) delete mContent;
}

bool TScroller::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&Scroller) || TWindow::IsA(identity);
}

// Content is measured before the children move. The content window is added last because AddChild
// only starts redirecting once the content window's parent is the scroller; until then,
// script-built children land on the scroller itself.
void TScroller::PostChildrenInit(TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  mOrientation = style.GetBool("horizontal", false) ? kHorizontal : kVertical;
  RecalcContent();
  GetChildWindowsSpider children;
  VisitChildren(children, false);
  for (TWindow* child : children.GetWindows()) {
    if (child == mContent) continue;
    RemoveChild(child);
    mContent->AddChild(child, true);
  }
  AddChild(mContent, false);
  mDrag.SetLastUpdate(StartScrollTimer(this));
}

bool TScroller::AddChild(TWindow* child, bool activate) {
  if (child == nullptr) return false;
  child->SetClipping(true);
  if (child != mContent && mContent->GetParent() == this) return mContent->AddChild(child, activate);
  return TWindow::AddChild(child, activate);
}

bool TScroller::RemoveChild(TWindow* child) {
  if (child != nullptr && child->GetParent() == this) return TWindow::RemoveChild(child);
  return mContent->RemoveChild(child);
}

// With a scroller 200 high and children reaching 500, the content becomes 500 high and scrollable,
// with a range of 300.
void TScroller::RecalcContent() {
  GetLargest largest(GetWidth(), GetHeight());
  VisitChildren(largest, false);
  mContentWidth = largest.GetRight();
  mContentHeight = largest.GetBottom();
  mDrag.SetScrollable(IsHorizontal() ? mContentWidth > GetWidth() : mContentHeight > GetHeight());
  mContent->SetSize(mContentWidth, mContentHeight);
  mDrag.Reset();
  Scroll(0, 0);
}

// With content 500 high, a height of 200 and vertical 0.5, the content sits at y = -150. An
// overshoot of -0.25 on that range of 300 moves it down by 75.
void TScroller::Scroll(float vertical, float horizontal) {
  if (IsHorizontal()) {
    vertical = 0;
  } else {
    horizontal = 0;
  }
  const auto left = TruncateToInt32(static_cast<float>(mContentWidth - GetWidth()) * horizontal);
  const auto top = TruncateToInt32(static_cast<float>(mContentHeight - GetHeight()) * vertical);
  mContent->SetPosition(-left, -top);
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
}

// Never negative, because the content is at least the scroller's size. It is zero when nothing
// scrolls, and Move then leaves the target alone.
float TScroller::Range() const {
  return static_cast<float>(IsHorizontal() ? mContentWidth - GetWidth() : mContentHeight - GetHeight());
}

bool TScroller::Update() {
  if (mDrag.Step(WindowTime(this))) {
    if (IsHorizontal()) {
      Scroll(0, mDrag.GetPosition());
    } else {
      Scroll(mDrag.GetPosition(), 0);
    }
  }
  return true;
}

bool TScroller::OnMouseDown(const TPoint& point) {
  if (!mDrag.Press(point)) return false;
  SetMouseTracking(true);
  return true;
}

bool TScroller::OnMouseMove(const TPoint& point) { return mDrag.Move(point, IsHorizontal(), Range()); }

bool TScroller::OnMouseUp(const TPoint& point) {
  SetMouseTracking(false);
  return mDrag.Release(point);
}

// Keeps the target, so a target past an end still springs back during later updates.
bool TScroller::OnMouseLeave() {
  mDrag.Cancel();
  return true;
}

}  // namespace VK50
