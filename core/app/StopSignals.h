// Stop requests that end the process even when its main thread is stuck.
// SIGINT (Ctrl+C) and SIGTERM go to the handler that was there before (the
// window backend's, which asks the message loop to close the game): a request
// ends the game the normal way when the main thread takes it. A main thread
// that is stuck (a script that never yields, a frame that never ends) never
// sees it, so:
// - a second SIGINT or SIGTERM within kSecondStopWindowMs of the first ends
//   the process at once;
// - a request after which the main thread records no step (RecordStep: every
//   frame, every step of the shutdown) for the stuck bound ends the process
//   then. A main thread that goes on recording steps is shutting down and is
//   left to finish.
// Either way the log writes its held lines and "Stopped by signal %d" first
// (unless the log stays locked for kStopLogWaitMs, by a thread stuck inside
// it), and the process ends with the signal's own status.
//
// Rules:
// - Install once the window backend has set up its own handlers (it keeps
//   them only when it finds the default in place); later calls do nothing.
// - Where the previous handling was the default (no backend handler), the
//   first request still ends the process as the default does.
#pragma once

namespace VK50 {

inline constexpr long kSecondStopWindowMs = 5000;
inline constexpr long kStuckStopMs = 5000;
inline constexpr long kStopLogWaitMs = 2000;

// `stuckMs`: how long a main thread may record no step after a request.
void InstallStopSignals(long stuckMs = kStuckStopMs);

}  // namespace VK50
