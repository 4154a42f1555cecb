// The engine log. A line goes at once to the debugger output and, while a log
// file is open, to "logfile.txt" in the folder given to OpenLogFile (or to
// stderr when that file cannot be opened); lines logged while no file is open
// are kept in memory and reach the file together with the first line logged
// after it opens. A line is exactly the text given
// followed by "\r\n": no levels, no timestamps.
//
// Rules:
// - Log may be called from any thread, also from code reached while logging
//   on the same thread; lines never interleave.
// - While no file is open, the most recent lines are kept up to
//   kLogPendingLimit bytes; older whole lines are dropped.
// - Never log secrets (the setting "encryptionkey").
#pragma once

#include "core/foundation/TString.h"

#include <cstddef>
#include <string>

namespace VK50 {

// Bytes of text kept while no log file is open. The newest line is always
// kept, even when it alone is longer.
inline constexpr std::size_t kLogPendingLimit = 1024 * 1024;

void Log(const TString& line);
// Makes "logfile.txt" anew in the folder, a UTF-8 path without a trailing
// separator, through the one writer of whole files (WholeFile.h): a link at
// that name is replaced, never written through, and a FIFO or device is not
// opened. When the file cannot be made, the log goes to stderr instead,
// starting with the lines held so far and an "ERROR: " line that says why.
void OpenLogFile(const char* folder);
// Closes the file; later lines collect in memory again.
void CloseLogFile();
// The lines held while no file is open, oldest first, each ending in "\r\n";
// they stay held. Empty while a file is open.
std::string GetPendingLogText();

}  // namespace VK50
