// The render view, as far as the loader thread needs it until the display
// device code exists: the loader thread asks it to attach before its loop (a
// view that cannot serve a second thread answers false, and the loader thread
// then ends) and to detach after it.
//
// Rules:
// - GetInstance answers the view installed with SetInstance, else a view that
//   accepts the loader thread and needs nothing of it.
// - Attach and detach are called on the loader thread; installing a view
//   happens before the loader starts.
#pragma once

namespace VK50 {

class TRenderView {
 public:
  TRenderView() = default;
  virtual ~TRenderView() = default;
  TRenderView(const TRenderView&) = delete;
  TRenderView& operator=(const TRenderView&) = delete;

  virtual bool AttachLoaderThread() { return true; }
  virtual void DetachLoaderThread() {}

  static TRenderView* GetInstance();
  // Null puts the default view back; the view stays the caller's.
  static void SetInstance(TRenderView* view);
};

}  // namespace VK50
