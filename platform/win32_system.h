// Win32 process services over POSIX: time, sleep, threads, critical sections,
// semaphores, interlocked counters, folders, registry, version block, shell,
// files and the C runtime's rand.
//
// Rules for callers:
// - Wide text is UTF-16 (WCHAR = char16_t). File names may use "\" or "/";
//   a name that does not exist as written is looked up again ignoring case,
//   one component at a time, as a Windows file system would.
// - Every handle made here (threads, semaphores, files) is closed with
//   CloseHandle; find handles with FindClose / _findclose. A handle is used by
//   one owner at a time, except semaphores and threads, which any thread may
//   wait on or signal.
// - GetLastError is per thread and set by the calls that document it.
// - crt_rand keeps one state per thread, as the Windows C runtime does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win32_types.h"

using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using PUINT = UINT*;
using SIZE_T = std::size_t;
using ULONG_PTR = std::uintptr_t;
using MMRESULT = UINT;
using LSTATUS = LONG;
using REGSAM = DWORD;

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

// Error codes (GetLastError, registry and SHCreateDirectoryExW results).
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L
#define ERROR_TOO_MANY_POSTS 298L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L

#define S_OK 0
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)

DWORD GetLastError();
void SetLastError(DWORD error);

// Time. timeGetTime counts milliseconds on a monotonic clock and wraps after
// 2^32 ms (about 49.7 days), as on Windows: compare two readings by unsigned difference.
#define TIMERR_NOERROR 0
DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
void Sleep(DWORD milliseconds);

// Waiting. Threads and semaphores are waitable. Closing a handle that another
// thread is waiting on invalidates the handle at once; that wait goes on until
// the object is signalled or the wait times out.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// Threads. A thread made with CREATE_SUSPENDED runs only after ResumeThread.
// Priorities are best effort (lowering works everywhere, raising needs
// privileges); GetThreadPriority answers the last value set.
#define CREATE_SUSPENDED 0x00000004u
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ERROR_RETURN 0x7fffffff
using _beginthreadex_proc_type = unsigned (*)(void*);
// Answers the thread handle as an integer, 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* argument,
                              unsigned initFlags, unsigned* threadId);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// Answers the previous suspend count (0 for a running thread), or (DWORD)-1.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
#define STILL_ACTIVE 259u
// The kernel's thread id, stable for the thread's life.
DWORD GetCurrentThreadId();

// Critical sections: recursive for the owning thread; the spin count is
// accepted and ignored. Leave exactly as often as entered, on the same thread.
struct CRITICAL_SECTION {
  alignas(16) unsigned char opaque[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Semaphores. Names are not supported (an unnamed semaphore is made).
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
// Fails (ERROR_TOO_MANY_POSTS) when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// Interlocked operations: full barriers, answer the new value (Exchange and
// CompareExchange answer the old one).
inline LONG InterlockedIncrement(LONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// Module path and current folder. Lengths count UTF-16 units.
// GetModuleFileNameW truncates to size - 1 units plus NUL and then answers
// size with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// Answers the length without NUL when it fits, else the size needed with NUL.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
BOOL SetCurrentDirectoryW(LPCWSTR pathName);

// Shell folders: XDG folders of the user. CSIDL_FLAG_CREATE creates the
// folder (with its parents) when missing; CSIDL_FLAG_DONT_VERIFY answers the
// path whether or not the folder exists, creating nothing; with neither, a
// missing folder is E_FAIL. Paths are at most MAX_PATH units.
#define CSIDL_PERSONAL 0x0005
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
// Creates a folder and its parents: ERROR_SUCCESS, ERROR_ALREADY_EXISTS,
// ERROR_FILE_EXISTS (a file is in the way), ERROR_PATH_NOT_FOUND or
// ERROR_BAD_PATHNAME (relative or empty name), ERROR_ACCESS_DENIED.
int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* attributes);
// $TMPDIR or "/tmp/", always ending in "/". Answers the length without NUL
// when it fits in bufferLength units, else the size needed with NUL.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
// Identity: Linux paths have no short form.
DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength);

// Registry: values live in "$XDG_CONFIG_HOME/<ProductName>/registry.ini",
// rewritten whole (through a temporary file) on every change.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define REG_NONE 0
#define REG_SZ 1
LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
// REG_SZ only; data is UTF-16 with its NUL, size in bytes.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// REG_SZ only; size in bytes, in and out. Reads what RegSetValueExW wrote.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegCloseKey(HKEY key);

// Version block of the executable: a string table "040904b0" with
// "ProductName" and "ProductVersion". Any file name answers the product's
// block. VerQueryValueW answers a pointer into the caller's block and the
// length in units including NUL.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);

// ShellExecuteW: only the "open" of an http:// or https:// URL is done (by
// xdg-open, not waited for). Anything else is refused: the result is <= 32
// and a line goes to the debugger output. Success answers a value > 32.
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand);

// Debugger output: stderr when GAME_DEBUG_OUTPUT=1, else nowhere.
void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);

// The Windows C runtime's rand: 15-bit results 0..32767 from the same linear
// congruential sequence on every machine. Seed 1 until crt_srand is called.
#define CRT_RAND_MAX 0x7fff
int crt_rand();
void crt_srand(unsigned seed);

// C runtime wide file calls. _waccess modes: 0 exists, 2 write, 4 read,
// 6 read and write; 0 or -1 with errno.
FILE* _wfopen(const WCHAR* fileName, const WCHAR* mode);
int _waccess(const WCHAR* path, int mode);
int _wmkdir(const WCHAR* path);

#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20
using _fsize_t = unsigned long;
struct _wfinddata_t {
  unsigned attrib;
  std::int64_t time_create;
  std::int64_t time_access;
  std::int64_t time_write;
  _fsize_t size;
  WCHAR name[260];
};
// Pattern: a folder, then a last component with "*" and "?" (case-insensitive;
// "*.*" matches every name). Lists "." and ".." like Windows. A name starting
// with "." is hidden; "." and ".." are hidden when the listed folder is.
// Answers -1 (errno ENOENT) when nothing matches.
std::intptr_t _wfindfirst(const WCHAR* fileSpec, _wfinddata_t* fileInfo);
int _wfindnext(std::intptr_t handle, _wfinddata_t* fileInfo);
int _findclose(std::intptr_t handle);

// _splitpath: drive is a leading "X:" (none on Linux paths); the folder keeps its trailing
// separator, the extension its dot.
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// Win32 file calls.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// Sharing flags are accepted and not enforced. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPVOID overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
DWORD GetFileAttributesW(LPCWSTR fileName);
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES attributes);
// Same listing rules as _wfindfirst.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE find);
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
