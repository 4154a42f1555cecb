// Test control of the layer's process services: the module path, the version
// block, recorded shell calls, captured debugger output, the wait for locks
// and the registry file.
// Every setting is process-wide; a test that changes one restores it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32_system.h"

namespace platform_test {

// GetModuleFileNameW answers this path instead of the executable's.
void SetModuleFileName(const std::string& utf8Path);
void UseRealModuleFileName();

// Replaces the version block; a null value leaves that value out.
void SetVersionBlock(const char* productName, const char* productVersion);
// No version block at all, as for an executable built without one.
void RemoveVersionBlock();
// Back to the product's own name and version.
void UseProductVersionBlock();

// While recording, ShellExecuteW starts nothing and logs every call.
struct ShellCall {
  std::string operation;  // UTF-8; "" for a null operation
  std::string file;
  bool accepted = false;  // would have been opened
};
void RecordShellCalls(bool on);
std::vector<ShellCall> TakeShellCalls();

// While capturing, OutputDebugString texts are kept here instead of printed.
void CaptureDebugOutput(bool on);
std::vector<std::string> TakeDebugOutput();

// How long a lock held by another process is waited for (FileLock.h): the
// product's few seconds unless set.
void SetLockWaitLimit(DWORD ms);
void UseDefaultLockWaitLimit();
// While set, flock on a folder fails as on a file system without it
// (FolderLock falls back to its lock file).
void SetFolderFlockMissing(bool missing);
// While set, record locks (fcntl) fail as well: no lock at all can be had.
void SetRecordLocksMissing(bool missing);

// While set, hard links fail (EPERM) as on a file system without them
// (platform_posix::LinkOver).
void SetHardLinksMissing(bool missing);

// The registry file's path and its whole text ("" when it does not exist).
std::string RegistryFilePath();
std::string RegistryDump();

}  // namespace platform_test
