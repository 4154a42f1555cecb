// The process-wide owner of the window system's state: the modal stack (the
// screen at the bottom), the keyboard focus, the queue of windows waiting
// for deletion, the layout-changed flag and the GUI script.
//
// This is the part the window tree and the application shell rely on; the
// modal stack's push and pop, messages, input and drawing come with the
// rest of the window manager.
//
// Rules:
// - Main thread only. Get answers the manager alive now (the one made last),
//   null before it is made and after it is deleted.
// - Windows are deleted only by DestroyPendingWindows; SafeDestroyWindow
//   queues a window its parent has already removed.
// - Deleting the manager deletes every window on the stack and in the queue,
//   then the GUI script.
#pragma once

#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TTaskList.h"
#include "core/gui/TPoint.h"
#include "core/gui/TWindowScript.h"

namespace VK50 {

class TModalWindow;
class TScreen;
class TWindow;

class TWindowManager {
 public:
  // The hook behind TWindow::OnPointerEvent; nothing installs one yet.
  using TPointHook = bool (*)(TWindow* window, const TPoint& point);

  TWindowManager();
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  static TWindowManager* Get();

  // Takes ownership of the GUI script.
  void RegisterBindings(TWindowScript* script);
  TWindowScript* GetScript() const { return mScript; }
  // The screen becomes the bottom of the modal stack and is activated; the
  // manager owns it from now on.
  void SetScreen(TScreen* screen);
  TScreen* GetScreen() const { return mScreen; }
  TModalWindow* GetTopModal() const;

  // The platform's task list, run with phase 0 by Update and phase 1 by
  // Render; the platform object hands it over.
  void SetPlatformTaskList(TTaskList* tasks) { mPlatformTasks = tasks; }
  // The platform's tasks, the top modal's tasks, then the queued deletions.
  bool Update();
  // With a top modal window: the platform's and the top modal's tasks in
  // the draw phase (once the renderer has its implementation), then one
  // renderer frame, whose end presents.
  void Render();

  void SetLayoutChanged() { mLayoutChanged = true; }
  void ClearLayoutChanged() { mLayoutChanged = false; }
  bool IsLayoutChanged() const { return mLayoutChanged; }

  TWindow* GetFocus() const { return mFocus; }
  // Old focus OnLoseFocus (new), new focus OnFocus (old); true when the
  // focus changed. A modal window passes the focus on to its focus child.
  bool SetFocus(TWindow* window);

  // Queues a detached window for deletion (a second call is logged).
  void SafeDestroyWindow(TWindow* window);
  bool IsPendingDestroy(const TWindow* window) const;
  void DestroyPendingWindows();
  // Called by the window destructor: the focus, the modal windows' focus
  // children and the tracking lists forget the window.
  void OnWindowDestroyed(TWindow* window);
  // Removes the window from the tracking list of every modal window on the
  // stack.
  void ForgetWindow(TWindow* window);

  TPointHook GetPointHook() const { return mPointHook; }

 private:
  static TWindowManager* sInstance;

  TWindowManager* mPrevious;
  TScreen* mScreen = nullptr;
  TQvLinkList<TWindow*> mModalStack;  // front: top
  TQvLinkList<TWindow*> mPendingDestroy;
  bool mLayoutChanged = true;
  TWindow* mFocus = nullptr;
  TWindowScript* mScript = nullptr;
  TTaskList* mPlatformTasks = nullptr;
  TPointHook mPointHook = nullptr;
};

}  // namespace VK50
