/*
 * Keeps the on-screen task list in step with TGameTaskManager. The list window registers as its
 * listener in PostChildrenInit and then gets add, complete, remove, clear and load callbacks. Each
 * add runs the script template to make a child, takes that child as a TTaskWindow, names it and
 * sets its text, and Relayout then stacks mWindows from the top. mWindows keeps the stacking order
 * and mByTask maps a task name to its window, so both must change together. Removal goes through
 * DestroyTaskWindow, which detaches the window before it is destroyed.
 */
#include "game/items/TTaskWindows.h"

#include <algorithm>

#include "core/text/TStringTable.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowSpider.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TTextGraphic.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TGameBase.h"
#include "game/items/ItemScript.h"

using VK50::TString;
using VK50::TWindow;

// These factories' addresses also serve as the type identities that IsA and Cast compare.
VK50_NO_ICF TWindow* TaskWindow() { return new TTaskWindow; }
VK50_NO_ICF TWindow* TaskListWindow() { return new TTaskListWindow; }

// --- the task window ---

bool TTaskWindow::IsA(VK50::TTypeIdentity identity) const {
  // True for this type's identity or any base's, so Cast answers null for every other window.
  return identity == VK50::TypeIdentityOf(&TaskWindow) || TWindowRGBA::IsA(identity);
}

TTaskWindow* TTaskWindow::Cast(TWindow* window) {
  return VK50::CastByIdentity<TTaskWindow>(window, VK50::TypeIdentityOf(&TaskWindow));
}

void TTaskWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  // Searches one level down; a lookup that answers this window itself is not kept as the text
  // child.
  mText = VK50::CastToText(TWindow::FindChild(this, "task_text", 1));
  if (static_cast<TWindow*>(mText) == this) mText = nullptr;
}

// Returns early without a text child, so the window then keeps its size. Otherwise the window is
// resized to the extent the visitor reports, starting from the window's current size.
void TTaskWindow::SetTaskText(const TString& text) {
  if (mText == nullptr) return;
  mText->SetText(text);
  if (mText->GetGraphic() != nullptr) {
    // The text window shrinks to its text's extent from its own origin. The
    // layout keeps the text where the window's first box placed it (a line
    // centred in a taller box starts below the top), so a window only the
    // line's height tall would cut the line's lower part off at its edge.
    const VK50::TRect r = mText->GetGraphic()->GetTextRect(1.0f);
    // Negative extents become 0.
    mText->SetSize(std::max(r.right, 0), std::max(r.bottom, 0));
  }
  VK50::GetLargest largest(GetWidth(), GetHeight());
  VisitChildren(largest, false);
  SetSize(largest.GetRight(), largest.GetBottom());
}

// --- the task list window ---

TTaskListWindow::TTaskListWindow() = default;

TTaskListWindow::~TTaskListWindow() { TGameTaskManager::ClearListener(this); }

bool TTaskListWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&TaskListWindow) || TWindowRGBA::IsA(identity);
}

TTaskListWindow* TTaskListWindow::Cast(TWindow* window) {
  return VK50::CastByIdentity<TTaskListWindow>(window, VK50::TypeIdentityOf(&TaskListWindow));
}

void TTaskListWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  // Without "templateFunction" mTemplate stays null, and AddTaskWindow then makes no window.
  mTemplate.reset(style.GetFunction("templateFunction"));
  // The listener is set before the existing tasks are loaded, so tasks added from now on get
  // windows too.
  TGameTaskManager::SetListener(this);
  OnTasksLoaded();
}

// Answers false for a completed task, a task name that already has a window, a template that made
// no child, or a new child that is not a TTaskWindow.
bool TTaskListWindow::AddTaskWindow(TGameTask& task) {
  if (task.IsCompleted() || mByTask.count(task.GetName()) != 0) return false;
  const unsigned before = GetChildren().GetCount();
  if (mTemplate != nullptr) {
    VK50::TWindowScript* script = VK50::GetGuiScript();
    if (script != nullptr) script->PushWindow(this);
    mTemplate->Call(0, 0);
    if (script != nullptr) script->PopWindow();
  }
  // A new window is detected only by a higher child count.
  if (GetChildren().GetCount() <= before) return false;
  // The newest child is the front of the list.
  TTaskWindow* window = TTaskWindow::Cast(GetChildren().Front());
  if (window == nullptr) return false;
  // Task "find_key" gives the window "taskwindow_find_key", the key that RemoveTaskWindow finds it
  // under.
  window->SetName(TString(kWindowPrefix) + task.GetName());
  window->SetTaskText(GetStringLabel(task.GetText()));
  mWindows.push_back(window);
  mByTask[task.GetName()] = window;
  return true;
}

// The window leaves the child list first; the manager destroys it later, and without a manager it
// is deleted at once.
void TTaskListWindow::DestroyTaskWindow(TWindow* window) {
  RemoveChild(window);
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) {
    manager->SafeDestroyWindow(window);
  } else {
    delete window;
  }
}

// Answers false for a task without a window; otherwise removes the window from both containers.
bool TTaskListWindow::RemoveTaskWindow(TGameTask& task) {
  const auto found = mByTask.find(task.GetName());
  if (found == mByTask.end()) return false;
  TWindow* window = found->second;
  DestroyTaskWindow(window);
  mWindows.remove(window);
  mByTask.erase(found);
  return true;
}

// Heights 40 and 55 put the windows at y 0 and 40; x is always 0.
void TTaskListWindow::Relayout() {
  int y = 0;
  for (TWindow* window : mWindows) {
    window->SetPosition(0, y);
    y += window->GetHeight();
  }
}

void TTaskListWindow::OnTaskAdded(TGameTask& task) {
  if (AddTaskWindow(task)) Relayout();
}

// A completed task's window is removed just like a removed task's.
void TTaskListWindow::OnTaskCompleted(TGameTask& task) { OnTaskRemoved(task); }

void TTaskListWindow::OnTaskRemoved(TGameTask& task) {
  if (RemoveTaskWindow(task)) Relayout();
}

// No Relayout is needed, because no task window remains.
void TTaskListWindow::OnTasksCleared() {
  mByTask.clear();
  for (TWindow* window : mWindows) DestroyTaskWindow(window);
  mWindows.clear();
}

// Existing windows are kept, and AddTaskWindow skips tasks that already have one or are completed.
// An empty manager does nothing, not even a Relayout.
void TTaskListWindow::OnTasksLoaded() {
  TGameTaskManager& manager = TGameTaskManager::Get();
  if (manager.GetTasks().empty()) return;
  for (TGameTask& task : manager.GetTasks()) AddTaskWindow(task);
  Relayout();
}
