// Stop requests: SIGINT (Ctrl+C) and SIGTERM end the game the normal way, as
// the quit question's Yes does, and end the process even when its main
// thread is stuck. The handler only notes a request; the main thread takes
// it (TakeStopRequest, once a pass of its message loop) and ends the game
// itself. The window backend's own handler (SDL's) never sees a request: it
// would end the program without the game's part. A main thread that is
// stuck (a script that never yields, a frame that never ends) never takes
// it, so:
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
// - Installing replaces whatever handler is in place, so the order against
//   the window backend does not matter: the backend installs its own only
//   where it finds the default. Later calls do nothing. A request that was
//   ignored when ours went in stays ignored.
// - TakeStopRequest: main thread.
#pragma once

namespace VK50 {

inline constexpr long kSecondStopWindowMs = 5000;
inline constexpr long kStuckStopMs = 5000;
inline constexpr long kStopLogWaitMs = 2000;

// `stuckMs`: how long a main thread may record no step after a request.
void InstallStopSignals(long stuckMs = kStuckStopMs);

// The signal of a request the main thread has not taken yet, or 0; taking
// it clears it.
int TakeStopRequest();

}  // namespace VK50
