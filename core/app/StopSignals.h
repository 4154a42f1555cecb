// A second stop request while the first is still waiting. SIGINT (Ctrl+C) and
// SIGTERM go to the handler that was there before (the window backend's,
// which asks the message loop to close the game): the first request ends the
// game the normal way. A script that never yields keeps the message loop from
// ever seeing it, so a second SIGINT or SIGTERM within kSecondStopWindowMs of
// the first ends the process at once, after the log has written its held
// lines and "Stopped by signal %d".
//
// Rules:
// - Install once the window backend has set up its own handlers (it keeps
//   them only when it finds the default in place); later calls do nothing.
// - Where the previous handling was the default (no backend handler), the
//   first request still ends the process as the default does.
#pragma once

namespace VK50 {

inline constexpr long kSecondStopWindowMs = 5000;

void InstallStopSignals();

}  // namespace VK50
