#include "core/gui/TModalWindow.h"

#include "core/gui/TWindowManager.h"

namespace VK50 {

TModalWindow::TModalWindow() : mClock(TClock::Create()) { mFlags |= kWindowModal; }

TModalWindow::~TModalWindow() {
  // The tasks' windows are this window's subtree, still alive here.
  mTaskList.DeleteAll();
  mTrackingList.Clear();
  mCoverSet.clear();
}

TString TModalWindow::GetClassName() const { return "TModalWindow"; }

bool TModalWindow::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

bool TModalWindow::Activate() {
  mClock->Start();
  return true;
}

void TModalWindow::TrackWindow(TWindow* window) {
  if (!IsTracked(window)) mTrackingList.PushBack(window);
}

void TModalWindow::UntrackWindow(TWindow* window) {
  TQvIterator<TWindow*> it(mTrackingList.Begin());
  TQvIterator<TWindow*> end(mTrackingList.End());
  for (; !it.Equals(end); it.Next()) {
    if (*it.Value() == window) {
      mTrackingList.Erase(*it);
      mTrackingChanged = true;
      return;
    }
  }
}

bool TModalWindow::IsTracked(const TWindow* window) const {
  TQvIterator<TWindow*> it(mTrackingList.Begin());
  TQvIterator<TWindow*> end(mTrackingList.End());
  for (; !it.Equals(end); it.Next())
    if (*it.Value() == window) return true;
  return false;
}

void TModalWindow::SetCoveringChild(TWindow* window, bool covers) {
  if (covers) {
    mCoverSet.insert(window);
  } else {
    mCoverSet.erase(window);
  }
  if (mCoverSet.empty()) {
    mFlags &= ~kWindowCovers;
  } else {
    mFlags |= kWindowCovers;
  }
}

void TModalWindow::SetFocusChild(TWindow* window) {
  mFocusChild = window;
  TWindowManager* manager = TWindowManager::Get();
  if (manager != nullptr && manager->GetFocus() == this) manager->SetFocus(window);
}

void TModalWindow::AddTask(TTask* task) { mTaskList.AddTask(task); }

void TModalWindow::RunTasks(int phase) { mTaskList.Run(phase); }

void TModalWindow::DeleteTasks() { mTaskList.DeleteAll(); }

TScreen::TScreen() {
  SetName("_screen_");
  mFlags |= kWindowCovers | 0x4;
}

}  // namespace VK50
