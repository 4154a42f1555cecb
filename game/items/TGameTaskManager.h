// The player's task list: goals the scripts add ("GameTask_Add"), complete
// ("GameTask_SetCompleted") and clear ("GameTask_ClearTasks"), kept in the
// order added and saved with the game's progress. One listener (the task
// list window) hears of every change.
//
// Saved form (TBuffer): the task count (int32), then per task its name and
// text (strings) and its completed byte (0 or 1).
//
// Lifecycle: one manager per process, a function-local static made by the
// first Get (which binds its Lua functions in the GUI script); its end at
// process exit frees the list and neither logs nor writes anything.
//
// Rules for callers: main thread only. A listener clears itself
// (ClearListener) before it is destroyed.
#pragma once

#include <list>

#include <lua.hpp>

#include "core/foundation/TString.h"

namespace VK50 {
class TBuffer;
}

class TGameTask {
 public:
  TGameTask() = default;
  TGameTask(const VK50::TString& name, const VK50::TString& text) : mName(name), mText(text) {}
  virtual ~TGameTask() = default;
  TGameTask(const TGameTask&) = default;
  TGameTask& operator=(const TGameTask&) = default;

  const VK50::TString& GetName() const { return mName; }
  // The string-table label of the task's text.
  const VK50::TString& GetText() const { return mText; }
  bool IsCompleted() const { return mCompleted; }
  void SetCompleted(bool completed) { mCompleted = completed; }

 private:
  VK50::TString mName;
  VK50::TString mText;
  bool mCompleted = false;
};

class TGameTaskManager {
 public:
  class TTaskListener {
   public:
    virtual ~TTaskListener() = default;
    virtual void OnTaskCompleted(TGameTask& task) = 0;
    virtual void OnTaskAdded(TGameTask& task) = 0;
    virtual void OnTaskRemoved(TGameTask& task) = 0;
    virtual void OnTasksCleared() = 0;
    virtual void OnTasksLoaded() = 0;
  };

  virtual ~TGameTaskManager();
  TGameTaskManager(const TGameTaskManager&) = delete;
  TGameTaskManager& operator=(const TGameTaskManager&) = delete;

  // The process's manager, made on first use.
  static TGameTaskManager& Get();
  // Binds "GameTask_Add", "GameTask_SetCompleted" and "GameTask_ClearTasks"
  // in the state to the manager that exists when each is called (with none,
  // a call logs a line and does nothing).
  void RegisterBindings(lua_State* state);

  // Nothing when a task of the name exists.
  void Add(VK50::TString name, VK50::TString text);
  // A completed task stays in the list; a name without a task does nothing.
  void SetCompleted(VK50::TString name);
  void ClearTasks();
  TGameTask* Find(const VK50::TString& name);
  const std::list<TGameTask>& GetTasks() const { return mTasks; }
  std::list<TGameTask>& GetTasks() { return mTasks; }

  // Replaces the listener while the game controller exists; nothing
  // without one.
  static void SetListener(TTaskListener* listener);
  // The listener becomes null when it is this one; another one stays.
  static void ClearListener(TTaskListener* listener);
  TTaskListener* GetListener() const { return mListener; }

  void Save(VK50::TBuffer& buffer) const;
  // Appends the saved tasks (callers empty the list first) and tells the
  // listener. False, with a log line and nothing appended, for a damaged
  // list.
  bool Load(VK50::TBuffer& buffer);

 private:
  TGameTaskManager();

  // Tasks are held by value; a list keeps their addresses while others are
  // added.
  std::list<TGameTask> mTasks;
  TTaskListener* mListener = nullptr;
};
