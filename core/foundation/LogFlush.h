// For a process about to end (Log.h): flushes the open log file, or without
// one writes the lines held so far to stderr, where they are not lost.
#pragma once

namespace VK50 {

void FlushLog();

}  // namespace VK50
