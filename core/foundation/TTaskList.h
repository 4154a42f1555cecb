// An ordered list of tasks run in passes (TTaskList::Run with phase 0 for the
// update pass, 1 for the draw pass). The list owns its tasks and deletes
// them. Main thread only.
//
// Rules during a pass (tasks may call these on the list that runs them):
// - AddTask appends at once; the new task runs in the same pass unless the
//   task that added it was the last one.
// - RemoveTask queues the removal: the task is skipped for the rest of the
//   pass and unlinked at its end, and is never deleted; the caller owns it
//   again.
// - DeleteAll queues every task for removal and deletion; the end of the pass
//   deletes each of them exactly once, except a task that RemoveTask took
//   back afterwards in the same pass.
// - A task whose Run answers false is unlinked and deleted at once.
#pragma once

#include <list>

#include "core/foundation/TTask.h"

namespace VK50 {

class TTaskList {
 public:
  TTaskList() = default;
  ~TTaskList();
  TTaskList(const TTaskList&) = delete;
  TTaskList& operator=(const TTaskList&) = delete;

  // Appends the task and takes ownership of it.
  void AddTask(TTask* task);
  // False when the task is not in the list. Never deletes the task.
  bool RemoveTask(TTask* task);
  // One pass: runs every task that is due in this phase.
  void Run(int phase);
  // Deletes every task (at the end of the pass when called during one).
  void DeleteAll();

  bool IsRunning() const { return mRunning; }
  bool IsEmpty() const { return mTasks.empty(); }

 private:
  static bool Holds(const std::list<TTask*>& list, const TTask* task);
  static void Forget(std::list<TTask*>& list, TTask* task);

  bool mRunning = false;
  std::list<TTask*> mTasks;
  std::list<TTask*> mQueuedRemovals;
  std::list<TTask*> mQueuedDeletions;
};

}  // namespace VK50
