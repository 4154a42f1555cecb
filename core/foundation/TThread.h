// The base of the engine's worker threads (the asset loader, the sound
// thread). A subclass constructs itself, then calls Start; the new thread
// registers with the thread registry and runs Run until it returns.
//
// Rules:
// - Run must poll IsStopRequested (or be woken by an overridden RequestStop)
//   and return soon after a stop is requested.
// - A subclass must stop and join its thread in its own destructor: the base
//   destructor also waits for the thread, but by then the subclass's members
//   are gone while Run may still be using them.
// - The stop flag is written by one thread and polled by another; a late read
//   only delays the stop by one polling interval.
#pragma once

#include "platform/win32.h"

#include <cxxabi.h>

#include <atomic>

namespace VK50 {

class TThread;

// Shared between a TThread object and its running thread.
struct TThreadData {
  std::atomic<bool> stopRequested{false};
  TThread* owner = nullptr;
  HANDLE thread = nullptr;  // null until started
};

class TThread {
 public:
  TThread();
  // Sets the stop flag (directly, not through RequestStop), waits for a
  // started thread without a time limit, closes its handle.
  virtual ~TThread();

  // The thread body.
  virtual void Run(TThreadData* data) = 0;
  // Sets the stop flag; subclasses that block extend it to wake the thread.
  virtual void RequestStop();

  // Creates the thread suspended, sets its priority (0 normal, -1 below
  // normal, 1 above normal, anything else lowest) and resumes it. False when
  // the thread could not be created (the object then stays without a thread)
  // or when this object already started one.
  bool Start(int priority);
  bool IsStopRequested() const;
  // Sets the stop flag and waits for a started thread to end. The handle stays
  // open; a second Join returns at once.
  void Join();

  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

 protected:
  TThreadData* GetThreadData() const { return mData; }

 private:
  TThreadData* mData;
};

// The start routine of every engine thread; receives the TThreadData. A C++
// exception that escapes Run is logged and ends the thread, not the process.
unsigned ThreadEntry(void* data);

// Logs the exception being handled: "ERROR: <what>: <its message>". Never
// throws (a line that cannot be made for want of memory is lost). Only from
// inside a catch block.
void LogCaughtException(const char* what) noexcept;

// Runs task so that no C++ exception it throws goes further: out of a worker
// thread's body it would end the process. One that escapes is logged (unless
// what is null) and the call answers false. A cancelled thread's unwinding
// is let through.
template <typename Task>
bool RunCatchingExceptions(const char* what, Task&& task) {
  try {
    task();
    return true;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    if (what != nullptr) LogCaughtException(what);
    return false;
  }
}

}  // namespace VK50
