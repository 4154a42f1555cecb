// Engine file names to Linux paths. Names arrive as UTF-16 with "\" or "/"
// separators; a name that does not exist as written is matched again without
// regard to (ASCII) case, one component at a time, the way a Windows file
// system would find it. Components that match nothing are kept as written, so
// the result also serves to create a new file or folder in an existing one.
#pragma once

#include <string>

#include "platform/win32_system.h"

namespace platform_posix {

// UTF-8 with "\" turned into "/".
std::string NativePath(const WCHAR* name);
// NativePath, then the case-insensitive fallback.
std::string ResolvePath(const WCHAR* name);
std::string ResolvePath(const std::string& path);

// Win32 error code for an errno value of a file call.
DWORD Win32ErrorFromErrno(int error);

}  // namespace platform_posix
