// The process-wide table that gives every thread a small, stable number: its
// index in the table of system thread ids. Locks record their owner by this
// number and texts record the thread that made them, so a lookup must be
// cheap: a registered thread finds itself by a short scan without any lock.
//
// Rules:
// - The main thread asks first (start-up registers it before any other thread
//   exists), so it holds number 0; later threads get 1, 2, ... in the order in
//   which they first ask or register.
// - Numbers stay valid for the life of the process; the registry is never
//   destroyed, so threads that outlive static destruction may still ask.
// - Every call is safe from any thread. The table grows in blocks that never
//   move: an entry is written before the count that publishes it, so a lookup
//   scanning the published entries never reads memory that an append changes.
#pragma once

#include "platform/win32.h"

#include <atomic>

namespace VK50 {

class TThreadRegistry {
 public:
  // The registry, created on the first call.
  static TThreadRegistry& Instance();

  // The calling thread's number; a thread not yet in the table is appended.
  int GetCurrentIndex();
  // Appends the calling thread when it is absent.
  void RegisterCurrent();
  // Records the calling thread as the main thread.
  void SetMainThread();
  int GetMainIndex() const;

  TThreadRegistry(const TThreadRegistry&) = delete;
  TThreadRegistry& operator=(const TThreadRegistry&) = delete;

 private:
  // One block of ids. The first block has room for the threads the engine
  // runs; each later block doubles the room. Blocks are never freed or moved.
  struct TIdBlock {
    explicit TIdBlock(int room);
    const int capacity;
    std::atomic<DWORD>* const ids;
    std::atomic<TIdBlock*> next{nullptr};
  };

  static constexpr int kReservedEntries = 5;

  TThreadRegistry();
  ~TThreadRegistry() = delete;  // never destroyed: see Instance

  // Index of the id among the published entries, or -1.
  int Find(DWORD id) const;
  // Appends the id; the caller holds the critical section.
  int AppendLocked(DWORD id);

  TIdBlock mFirst{kReservedEntries};
  TIdBlock* mLast = &mFirst;  // written only under the critical section
  int mLastUsed = 0;           // entries used in mLast; under the critical section
  std::atomic<int> mCount{0};  // published entries
  mutable volatile LONG mMainIndex = 0;
  CRITICAL_SECTION mSection;
};

}  // namespace VK50
