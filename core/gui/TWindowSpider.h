// Visitors over a window's direct children (TWindow::VisitChildren). A
// visitor that needs the whole subtree visits the visited child's children
// with itself. Visit answers false to stop the walk. Visitors are made on
// the stack; a visitor may remove the child it visits, never another one.
#pragma once

#include <cstdint>

#include "core/gui/TWindow.h"

namespace VK50 {

class TModalWindow;
class TWindowManager;

class TWindowSpider {
 public:
  virtual ~TWindowSpider() = default;
  virtual bool Visit(TWindow* window) = 0;
};

// Sets the zoom state of each child, and of the children of each child it
// changed.
class TSetZoomableSpider : public TWindowSpider {
 public:
  TSetZoomableSpider(bool zoomable, bool convert) : mZoomable(zoomable), mConvert(convert) {}
  bool Visit(TWindow* window) override;

 private:
  bool mZoomable;
  bool mConvert;
};

// The largest right and bottom edges among the direct children, starting
// from the window's own width and height.
class GetLargest : public TWindowSpider {
 public:
  GetLargest(std::int32_t right, std::int32_t bottom) : mRight(right), mBottom(bottom) {}
  bool Visit(TWindow* window) override;
  std::int32_t GetRight() const { return mRight; }
  std::int32_t GetBottom() const { return mBottom; }

 private:
  std::int32_t mRight;
  std::int32_t mBottom;
};

// Detaches each child and queues it for deletion.
class ChildrenDelete : public TWindowSpider {
 public:
  ChildrenDelete(TWindow* parent, TWindowManager* manager) : mParent(parent), mManager(manager) {}
  bool Visit(TWindow* window) override;

 private:
  TWindow* mParent;
  TWindowManager* mManager;
};

// Sends OnMouseLeave to every window of the subtree that the modal window
// tracks.
class TLeaveSpider : public TWindowSpider {
 public:
  explicit TLeaveSpider(TModalWindow* modal) : mModal(modal) {}
  bool Visit(TWindow* window) override;

 private:
  TModalWindow* mModal;
};

// Tells every window of the subtree whether its modal window is covered.
class TWindowAnimationSuspendedSpider : public TWindowSpider {
 public:
  explicit TWindowAnimationSuspendedSpider(bool covered) : mCovered(covered) {}
  bool Visit(TWindow* window) override;

 private:
  bool mCovered;
};

// OnModalPopped on every window of the subtree, children before parents.
class TModalPoppedSpider : public TWindowSpider {
 public:
  bool Visit(TWindow* window) override;
};

}  // namespace VK50
