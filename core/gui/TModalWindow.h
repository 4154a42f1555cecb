// The window that stands on the modal stack: the screen at the bottom and
// every dialog above it. It is the boundary of input bubbling and message
// routing (flag 0x1) and holds what belongs to one dialog: a task list with
// its own clock (window animations run there, paused while the dialog is
// covered), the windows tracking the mouse, the children that cover the
// whole dialog and the child to give the keyboard focus.
//
// It turns hot keys into button presses, Enter and Escape into presses of
// its default and cancel buttons, closes itself on a close message naming it
// and opens links given as "http=" messages. Deleting it posts kModalClosed
// named with its id.
//
// Rules: main thread only; the tracking list and the cover set hold windows
// without owning them, and a window leaves both before it is deleted.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "core/foundation/TClock.h"
#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TTaskList.h"
#include "core/gui/TWindow.h"

namespace VK50 {

class TModalWindow : public TWindow {
 public:
  VK50_TYPE_IDENTITY(TModalWindow)

  TModalWindow();
  TString GetClassName() const override;
  bool IsA(TTypeIdentity identity) const override;
  bool IsKindOf(TTypeIdentity identity) const override { return TModalWindow::IsA(identity); }
  // Deletes the dialog's tasks, then the window.
  ~TModalWindow() override;
  // Starts the clock.
  bool Activate() override;
  // Fits the window to its children first.
  void PostChildrenInit(TWindowStyle& style) override;
  // kCloseWindow with a name pops the dialogs up to the one named so;
  // "http=" names open the link (http and https only).
  bool OnMessage(TMessage* message) override;
  // Moves the focus to the focus child.
  bool OnMouseDown(const TPoint& point) override;
  // Enter and Escape press the default and cancel buttons and deliver
  // kDefaultAction.
  bool OnChar(const TString& character) override;
  // Hot keys press their buttons.
  bool OnKeyDown(std::uint8_t key, int modifiers) override;
  void OnFocus(TWindow* previous) override;

  // An empty button name removes the hot key.
  virtual void AddHotKey(const TString& hotKey, const TString& buttonName);
  // Modifiers in the order shift-, ctrl-, alt- (control- counts as ctrl-),
  // a one-character key upper-cased; "@" keys keep their form.
  static TString NormalizeHotKey(const TString& hotKey);
  // Clicks the button of that name below the window; logs when there is
  // none.
  void PressHotKeyButton(const TString& buttonName);
  const std::map<TString, TString>& GetHotKeys() const { return mHotKeys; }

  void TrackWindow(TWindow* window);
  // Sets the tracking-changed flag when the window was tracked.
  void UntrackWindow(TWindow* window);
  bool IsTracked(const TWindow* window) const;
  const TQvLinkList<TWindow*>& GetTrackingList() const { return mTrackingList; }
  bool GetTrackingChanged() const { return mTrackingChanged; }
  void SetTrackingChanged(bool changed) { mTrackingChanged = changed; }

  // Records or forgets a child that covers the whole dialog; flag 0x1000 is
  // set exactly while one is recorded.
  void SetCoveringChild(TWindow* window, bool covers);
  bool IsCoveringChild(const TWindow* window) const { return mCoverSet.count(const_cast<TWindow*>(window)) != 0; }

  TWindow* GetFocusChild() const { return mFocusChild; }
  void SetFocusChild(TWindow* window);
  // Forgets the focus child without moving the focus.
  void ForgetFocusChild() { mFocusChild = nullptr; }

  // Takes ownership of the task.
  void AddTask(TTask* task);
  void RunTasks(int phase);
  void DeleteTasks();
  TTaskList& GetTaskList() { return mTaskList; }
  const std::shared_ptr<TClock>& GetClock() const { return mClock; }

 private:
  TQvLinkList<TWindow*> mTrackingList;
  bool mTrackingChanged = false;
  TTaskList mTaskList;
  TWindow* mFocusChild = nullptr;
  std::set<TWindow*> mCoverSet;
  std::shared_ptr<TClock> mClock;
  std::map<TString, TString> mHotKeys;
};

// The modal window at the bottom of the stack, named "_screen_", covering
// the screen.
class TScreen : public TModalWindow {
 public:
  TScreen();
  TString GetClassName() const override { return "TScreen"; }
  // The window manager's screen sprite, when it holds one, beneath the game's
  // screens (its children).
  void Draw() override;
};

}  // namespace VK50
