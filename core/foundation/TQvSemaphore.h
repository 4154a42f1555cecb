// A counting semaphore that wakes a worker thread: one Post per job queued,
// one Wait per job taken. Any thread may Post or Wait; the object must
// outlive every thread that uses it.
#pragma once

#include "platform/win32.h"

namespace VK50 {

class TQvSemaphore {
 public:
  // Count 0, maximum 0x7fffffff.
  TQvSemaphore();
  virtual ~TQvSemaphore();

  // Waits without a time limit until the count is positive, then takes one.
  void Wait();
  // Adds one to the count.
  void Post();

  TQvSemaphore(const TQvSemaphore&) = delete;
  TQvSemaphore& operator=(const TQvSemaphore&) = delete;

 private:
  HANDLE* mHandle;
};

}  // namespace VK50
