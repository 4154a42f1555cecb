// Drag-to-scroll: the user presses and drags the content, and the scroll
// position follows with an eased, elastic motion that may overshoot either
// end by a quarter of the range and springs back. TScroller scrolls a panel
// of child windows; TTextScroller (TTextScroller.h) scrolls the lines of a
// text window with the same motion. Neither handles the mouse wheel.
//
// Rules:
// - Main thread only.
// - A scroller's children live in its content window once PostChildrenInit
//   has run; the content window belongs to the scroller (deleted by it until
//   it becomes its child, then with the children).
// - Positions are fractions of the range: 0 at the start, 1 at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "core/gui/TWindow.h"
#include "core/gui/TWindowSpider.h"

namespace VK50 {

// The motion shared by both scrollers: press, drag and release move a target,
// and each update eases the position towards it.
class TScrollDrag {
 public:
  enum : std::int32_t { kIdle = 0, kPressed = 1, kDragging = 2 };

  // Starts a press when scrollable; answers scrollable.
  bool Press(const TPoint& point);
  // While dragging, moves the target against the pointer's movement along
  // the axis, as a share of range pixels, kept within -0.25..1.25; answers
  // scrollable.
  bool Move(const TPoint& point, bool horizontal, float range);
  // Ends a press or drag; answers scrollable.
  bool Release(const TPoint& point);
  // Advances the easing to now (ms): a target beyond an end springs back
  // towards it and the position follows the target. True when the position
  // was moved.
  bool Step(std::int32_t now);
  // Back to the start: position and target 0, idle.
  void Reset();
  // An end of the drag that keeps position and target (the pointer left).
  void Cancel() { mDragState = kIdle; }

  void SetScrollable(bool scrollable) { mScrollable = scrollable; }
  bool IsScrollable() const { return mScrollable; }
  void SetLastUpdate(std::int32_t now) { mLastUpdate = now; }
  std::int32_t GetDragState() const { return mDragState; }
  float GetPosition() const { return mPosition; }
  float GetTarget() const { return mTarget; }

 private:
  std::int32_t mDragState = kIdle;
  TPoint mLastPoint{0, 0};
  TPoint mPressPoint{0, 0};
  float mPosition = 0;
  float mTarget = 0;
  bool mScrollable = false;
  std::int32_t mLastUpdate = 0;
};

// The window's animation time: its task clock's time, or the platform time
// when it has no task.
std::int32_t WindowTime(TWindow* window);
// Runs the window's Update every 10 ms from now; answers the time now.
std::int32_t StartScrollTimer(TWindow* window);

// The script creator of the type "Scroller"; its address is TScroller's
// type identity.
TWindow* Scroller();

// Collects every window it visits.
class GetChildWindowsSpider : public TWindowSpider {
 public:
  bool Visit(TWindow* window) override {
    mWindows.push_back(window);
    return true;
  }
  const std::vector<TWindow*>& GetWindows() const { return mWindows; }

 private:
  std::vector<TWindow*> mWindows;
};

class TScroller : public TWindow {
 public:
  enum : std::int32_t { kVertical = 0, kHorizontal = 1 };

  TScroller();
  ~TScroller() override;

  TString GetClassName() const override { return "TScroller"; }
  bool IsA(TTypeIdentity identity) const override;
  // Reads "horizontal", sizes the content to the children, moves them into
  // the content window and starts the update timer.
  void PostChildrenInit(TWindowStyle& style) override;
  // Children get the clipping flag; once the content window is in place they
  // go into it.
  bool AddChild(TWindow* child, bool activate) override;
  // A direct child leaves the scroller, any other the content window.
  bool RemoveChild(TWindow* child) override;
  // Moves the content by the fraction along the orientation; the other
  // fraction is ignored.
  void Scroll(float vertical, float horizontal) override;
  bool Update() override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;

  // Content size := the largest of the scroller's size and its children's
  // right and bottom edges; back to the start.
  void RecalcContent();

  TWindow* GetContent() const { return mContent; }
  std::int32_t GetOrientation() const { return mOrientation; }
  const TScrollDrag& GetDrag() const { return mDrag; }

 private:
  bool IsHorizontal() const { return mOrientation == kHorizontal; }
  // Pixels the content can move along the orientation.
  float Range() const;

  std::int32_t mOrientation = kVertical;
  TScrollDrag mDrag;
  std::int32_t mContentWidth = 0;
  std::int32_t mContentHeight = 0;
  TWindow* mContent;
};

}  // namespace VK50
