// The task list on screen: TTaskListWindow (script type "TaskListWindow")
// listens to the game-task manager and keeps one TTaskWindow (script type
// "TaskWindow") per open task, stacked from the top in the order the tasks
// were added. The task windows are made by the list window's Lua function
// "templateFunction", which makes one child window each time it is called,
// so the scripts decide their look; each is named "taskwindow_" followed by
// its task's name and shows the task's text from the string table in its
// text child "task_text", sized to the text.
//
// Rules: main thread only. A list window made while the game controller
// exists becomes the task manager's listener (the last one wins); it stops
// listening when it is destroyed, and only if it still is the listener. The
// task windows are its children and go with it.
#pragma once

#include <list>
#include <map>
#include <memory>

#include "game/base/TWindowRGBA.h"
#include "game/items/TGameTaskManager.h"

namespace VK50 {
class TLuaFunction;
class TText;
}  // namespace VK50

VK50::TWindow* TaskWindow();
VK50::TWindow* TaskListWindow();

class TTaskWindow : public TWindowRGBA {
 public:
  VK50_WINDOW_KIND("TTaskWindow")
  static TTaskWindow* Cast(VK50::TWindow* window);

  // The base's keys, then the text child "task_text".
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // Nothing of its own: the children draw.
  void Draw() override {}

  // The text child shows the text at its own size; the window then grows to
  // hold its children. Nothing without a text child.
  void SetTaskText(const VK50::TString& text);

 private:
  VK50::TText* mText = nullptr;
};

class TTaskListWindow : public TWindowRGBA, public TGameTaskManager::TTaskListener {
 public:
  // Prefix of a task window's name.
  static constexpr const char* kWindowPrefix = "taskwindow_";

  TTaskListWindow();
  ~TTaskListWindow() override;

  VK50_WINDOW_KIND("TTaskListWindow")
  static TTaskListWindow* Cast(VK50::TWindow* window);

  // The base's keys, "templateFunction", the listener, then the windows of
  // the tasks already in the manager.
  void PostChildrenInit(VK50::TWindowStyle& style) override;

  bool AddTaskWindow(TGameTask& task);
  bool RemoveTaskWindow(TGameTask& task);
  // Stacks the task windows from y = 0 without gaps.
  void Relayout();

  void OnTaskCompleted(TGameTask& task) override;
  void OnTaskAdded(TGameTask& task) override;
  void OnTaskRemoved(TGameTask& task) override;
  void OnTasksCleared() override;
  void OnTasksLoaded() override;

  const std::list<VK50::TWindow*>& GetTaskWindows() const { return mWindows; }

 private:
  // Detaches the window and hands it to the window manager's deferred
  // destruction.
  void DestroyTaskWindow(VK50::TWindow* window);

  std::unique_ptr<VK50::TLuaFunction> mTemplate;
  std::list<VK50::TWindow*> mWindows;
  std::map<VK50::TString, VK50::TWindow*> mByTask;
};
