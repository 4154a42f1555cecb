#include "core/foundation/TTaskList.h"

#include <algorithm>
#include <iterator>

namespace VK50 {

TTaskList::~TTaskList() { DeleteAll(); }

bool TTaskList::Holds(const std::list<TTask*>& list, const TTask* task) {
  return std::find(list.begin(), list.end(), task) != list.end();
}

void TTaskList::Forget(std::list<TTask*>& list, TTask* task) { list.remove(task); }

void TTaskList::AddTask(TTask* task) {
  if (task) mTasks.push_back(task);
}

bool TTaskList::RemoveTask(TTask* task) {
  const auto it = std::find(mTasks.begin(), mTasks.end(), task);
  if (it == mTasks.end()) return false;
  if (mRunning) {
    // Stays linked so that the pass's remembered next node stays valid.
    if (!Holds(mQueuedRemovals, task)) mQueuedRemovals.push_back(task);
    // The caller owns the task again, also after a DeleteAll in this pass.
    Forget(mQueuedDeletions, task);
  } else {
    mTasks.erase(it);
  }
  return true;
}

void TTaskList::Run(int phase) {
  mRunning = true;
  // The next node is taken before a task runs, so the running task may end
  // itself; other nodes are only unlinked after the pass.
  for (auto it = mTasks.begin(); it != mTasks.end();) {
    const auto next = std::next(it);
    TTask* task = *it;
    if (!(!mQueuedRemovals.empty() && Holds(mQueuedRemovals, task)) && task->IsDue(phase) &&
        !task->Run()) {
      mTasks.erase(it);
      // The task may have queued itself during its run; forgetting it in both
      // queues keeps a new task that reuses its address from being touched.
      Forget(mQueuedDeletions, task);
      Forget(mQueuedRemovals, task);
      delete task;
    }
    it = next;
  }
  mRunning = false;

  std::list<TTask*> removals;
  removals.swap(mQueuedRemovals);
  for (TTask* task : removals) RemoveTask(task);

  std::list<TTask*> deletions;
  deletions.swap(mQueuedDeletions);
  for (TTask* task : deletions) delete task;
}

void TTaskList::DeleteAll() {
  if (mRunning) {
    for (TTask* task : mTasks) {
      // A task already removed belongs to whoever removed it.
      if (Holds(mQueuedRemovals, task)) continue;
      mQueuedRemovals.push_back(task);
      mQueuedDeletions.push_back(task);
    }
    return;
  }
  // Destructors may touch the list again, so work on detached lists until
  // nothing is left.
  while (!mTasks.empty() || !mQueuedDeletions.empty()) {
    std::list<TTask*> all, removals, deletions;
    all.swap(mTasks);
    removals.swap(mQueuedRemovals);
    deletions.swap(mQueuedDeletions);
    for (TTask* task : all)
      if (!Holds(removals, task) && !Holds(deletions, task)) delete task;
    for (TTask* task : deletions) delete task;
  }
  mQueuedRemovals.clear();
}

}  // namespace VK50
