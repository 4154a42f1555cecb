// Threads of _beginthreadex: a pthread that publishes its kernel id, then
// waits at a gate until its suspend count reaches 0. The state is shared by
// the thread and its handle, so either may end first.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/posix/KernelObject.h"
#include "platform/posix/WaitUntil.h"

namespace platform_posix {
namespace {

// Shared by ThreadMain and the handle's ThreadObject. suspendCount, kernelId, done, exitCode and
// priority are read and written under lock, and changed is notified when kernelId, suspendCount or
// done moves.
struct ThreadState {
  _beginthreadex_proc_type start = nullptr;
  void* argument = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  DWORD suspendCount = 0;
  DWORD kernelId = 0;  // 0 until the thread has published it
  bool done = false;
  unsigned exitCode = 0;
  // The last value given to SetThreadPriority, kept in Win32 terms. GetThreadPriority answers it
  // without asking the system.
  int priority = THREAD_PRIORITY_NORMAL;
  // The process nice value read at creation. NiceFor's steps are added to it.
  int baseNice = 0;
};

class ThreadObject : public KernelObject {
 public:
  explicit ThreadObject(std::shared_ptr<ThreadState> state) : mState(std::move(state)) {}

  // Signalled once done is set, which happens only after start has returned.
  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> hold(mState->lock);
    return WaitUntil(mState->changed, hold, milliseconds, [this] { return mState->done; }) ? WAIT_OBJECT_0
                                                                                          : WAIT_TIMEOUT;
  }

  ThreadState& State() { return *mState; }

 private:
  std::shared_ptr<ThreadState> mState;
};

void* ThreadMain(void* raw) {
  // Takes over the reference _beginthreadex made for it.
  std::shared_ptr<ThreadState> state(std::move(*static_cast<std::shared_ptr<ThreadState>*>(raw)));
  delete static_cast<std::shared_ptr<ThreadState>*>(raw);
  {
    std::unique_lock<std::mutex> hold(state->lock);
    // The id is published before the suspend gate, so _beginthreadex and SetThreadPriority get it
    // even from a thread created suspended.
    state->kernelId = static_cast<DWORD>(syscall(SYS_gettid));
    state->changed.notify_all();
    // A CREATE_SUSPENDED thread stays here until ResumeThread brings the count to 0.
    state->changed.wait(hold, [&] { return state->suspendCount == 0; });
  }
  // start runs without the lock, so calls through the handle are not blocked for the thread's
  // whole lifetime.
  const unsigned result = state->start(state->argument);
  {
    // exitCode and done are set together under the lock, so GetExitCodeThread never sees done
    // paired with an unset code.
    std::lock_guard<std::mutex> hold(state->lock);
    state->exitCode = result;
    state->done = true;
  }
  state->changed.notify_all();
  return nullptr;
}

// Win32 priorities as nice steps from the process's own nice value.
int NiceFor(int priority) {
  // THREAD_PRIORITY_NORMAL and any unknown value map to 0. With a base of 0, HIGHEST asks for nice
  // -10, where a lower nice value is more favoured.
  switch (priority) {
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    default: return 0;
  }
}

}  // namespace
}  // namespace platform_posix

using platform_posix::ThreadObject;
using platform_posix::ThreadState;

std::uintptr_t _beginthreadex(void*, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                              unsigned initFlags, unsigned* threadId) {
  if (start == nullptr) {
    errno = EINVAL;
    return 0;
  }
  auto state = std::make_shared<ThreadState>();
  state->start = start;
  state->argument = argument;
  // A thread can start with at most one suspend level, which ResumeThread takes away.
  state->suspendCount = (initFlags & CREATE_SUSPENDED) != 0 ? 1 : 0;
  errno = 0;
  // Read once here, so later changes to the process nice value do not shift this thread's steps.
  state->baseNice = getpriority(PRIO_PROCESS, 0);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Detached, so nothing joins the pthread. The shared state, not the pthread, carries the exit
  // code.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A size of 0 keeps the default stack, and a request below PTHREAD_STACK_MIN is raised to it.
  if (stackSize != 0) pthread_attr_setstacksize(&attributes, stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
  // A heap copy of the reference goes to the thread, so the state outlives whichever of the thread
  // and the handle ends last.
  auto* handoff = new std::shared_ptr<ThreadState>(state);
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, platform_posix::ThreadMain, handoff);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    // The thread never ran, so the reference meant for it is released here.
    delete handoff;
    errno = failed;
    return 0;
  }
  if (threadId != nullptr) {
    std::unique_lock<std::mutex> hold(state->lock);
    // Blocks only until ThreadMain publishes its id, which happens before the suspend gate.
    state->changed.wait(hold, [&] { return state->kernelId != 0; });
    *threadId = state->kernelId;
  }
  // The handle keeps the remaining reference.
  return reinterpret_cast<std::uintptr_t>(platform_posix::MakeHandle(new ThreadObject(std::move(state))));
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  const auto object = platform_posix::HoldHandleAs<ThreadObject>(thread);
  if (object == nullptr) return FALSE;
  ThreadState& state = object->State();
  std::unique_lock<std::mutex> hold(state.lock);
  // setpriority needs the kernel id, so this waits for it as _beginthreadex does.
  state.changed.wait(hold, [&] { return state.kernelId != 0; });
  state.priority = priority;
  // A finished thread only records the value. TRUE is answered either way.
  if (!state.done) {
    // Best effort: raising needs privileges, and Win32 callers do not expect a refusal.
    setpriority(PRIO_PROCESS, static_cast<id_t>(state.kernelId), state.baseNice + platform_posix::NiceFor(priority));
  }
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  const auto object = platform_posix::HoldHandleAs<ThreadObject>(thread);
  if (object == nullptr) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> hold(object->State().lock);
  return object->State().priority;
}

DWORD ResumeThread(HANDLE thread) {
  const auto object = platform_posix::HoldHandleAs<ThreadObject>(thread);
  if (object == nullptr) return static_cast<DWORD>(-1);
  ThreadState& state = object->State();
  DWORD previous;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    // Answers the count before the decrement. A result of 0 means the thread was not suspended,
    // and nothing changes.
    previous = state.suspendCount;
    if (state.suspendCount > 0) --state.suspendCount;
  }
  state.changed.notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  const auto object = platform_posix::HoldHandleAs<ThreadObject>(thread);
  if (object == nullptr || exitCode == nullptr) return FALSE;
  std::lock_guard<std::mutex> hold(object->State().lock);
  *exitCode = object->State().done ? object->State().exitCode : STILL_ACTIVE;
  return TRUE;
}

DWORD GetCurrentThreadId() {
  // Read once per thread. It is the same gettid value that ThreadMain publishes as kernelId.
  static thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}
