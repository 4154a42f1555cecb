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
  if (task) tasks.push_back(task);
}

bool TTaskList::RemoveTask(TTask* task) {
  const auto it = std::find(tasks.begin(), tasks.end(), task);
  if (it == tasks.end()) return false;
  if (running) {
    // Stays linked so that the pass's remembered next node stays valid.
    if (!Holds(queuedRemovals, task)) queuedRemovals.push_back(task);
    // The caller owns the task again, also after a DeleteAll in this pass.
    Forget(queuedDeletions, task);
  } else {
    tasks.erase(it);
  }
  return true;
}

void TTaskList::Run(int phase) {
  running = true;
  // The next node is taken before a task runs, so the running task may end
  // itself; other nodes are only unlinked after the pass.
  for (auto it = tasks.begin(); it != tasks.end();) {
    const auto next = std::next(it);
    TTask* task = *it;
    if (!(!queuedRemovals.empty() && Holds(queuedRemovals, task)) && task->IsDue(phase) &&
        !task->Run()) {
      tasks.erase(it);
      // The task may have queued itself during its run; forgetting it in both
      // queues keeps a new task that reuses its address from being touched.
      Forget(queuedDeletions, task);
      Forget(queuedRemovals, task);
      delete task;
    }
    it = next;
  }
  running = false;

  std::list<TTask*> removals;
  removals.swap(queuedRemovals);
  for (TTask* task : removals) RemoveTask(task);

  std::list<TTask*> deletions;
  deletions.swap(queuedDeletions);
  for (TTask* task : deletions) delete task;
}

void TTaskList::DeleteAll() {
  if (running) {
    for (TTask* task : tasks) {
      // A task already removed belongs to whoever removed it.
      if (Holds(queuedRemovals, task)) continue;
      queuedRemovals.push_back(task);
      queuedDeletions.push_back(task);
    }
    return;
  }
  // Destructors may touch the list again, so work on detached lists until
  // nothing is left.
  while (!tasks.empty() || !queuedDeletions.empty()) {
    std::list<TTask*> all, removals, deletions;
    all.swap(tasks);
    removals.swap(queuedRemovals);
    deletions.swap(queuedDeletions);
    for (TTask* task : all)
      if (!Holds(removals, task) && !Holds(deletions, task)) delete task;
    for (TTask* task : deletions) delete task;
  }
  queuedRemovals.clear();
}

}  // namespace VK50
