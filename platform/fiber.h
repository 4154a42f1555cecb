// Fibers: cooperative execution contexts with their own stacks, switched
// explicitly on one thread (the engine runs Lua coroutines with C stacks on
// them). Same names and meanings as the Win32 fiber calls.
//
// Rules for callers:
// - A thread calls ConvertThreadToFiber before its first SwitchToFiber; the
//   fiber it answers stands for the thread's own stack.
// - A fiber runs on one thread at a time; it may only be switched to while it
//   is not running. The start routine must never return (switch away instead):
//   returning ends the process with a message, as Win32 would end the thread.
// - Stacks are reserved (pages cost memory once touched) at 8 MiB or the size
//   asked for, whichever is larger, with an inaccessible guard region below.
// - A fiber whose stack overflows into its guard region ends the process
//   with a message, unless SetFiberOverflowRoutine gave it an overflow
//   routine: everything on its stack is then abandoned (no destructor runs,
//   no lock taken there is released) and the routine runs on the fiber, from
//   the top of the stack, with the fiber's parameter. Like the start
//   routine, it must never return.
// - DeleteFiber of a suspended fiber unwinds its stack first (a C++ exception
//   thrown from its pending SwitchToFiber), so destructors of objects on it
//   run. Code running on a fiber must therefore let exceptions it does not
//   know pass (no catch (...) without rethrow around a switch). A fiber cannot
//   delete itself, and the thread's own fiber is released with
//   ConvertFiberToThread, not DeleteFiber.
// - setjmp/longjmp work within one fiber (Lua errors); never longjmp across a
//   switch.
#pragma once

#include "platform/win32_system.h"

using LPFIBER_START_ROUTINE = void (*)(LPVOID parameter);

#define ERROR_ALREADY_FIBER 1280L
#define ERROR_ALREADY_THREAD 1281L

// nullptr with ERROR_ALREADY_FIBER when the thread is already a fiber, or
// with ERROR_NOT_ENOUGH_MEMORY.
LPVOID ConvertThreadToFiber(LPVOID parameter);
// Only from the thread's own fiber, once every fiber it made is deleted.
BOOL ConvertFiberToThread();
LPVOID CreateFiber(SIZE_T stackSize, LPFIBER_START_ROUTINE startAddress, LPVOID parameter);
void SwitchToFiber(LPVOID fiber);
void DeleteFiber(LPVOID fiber);
// Not a Win32 call: the fiber's overflow routine (see above).
void SetFiberOverflowRoutine(LPVOID fiber, LPFIBER_START_ROUTINE routine);
// nullptr on a thread that is not a fiber.
LPVOID GetCurrentFiber();
LPVOID GetFiberData();
BOOL IsThreadAFiber();
