// Fibers over Boost.Context's fiber (the fcontext implementation), with
// guard-paged stacks and, under AddressSanitizer, every switch announced to it
// (fcontext does not do that itself): start before the jump, finish after it.
// The leak checker is also told where the stacks lie: it scans only thread
// stacks, and a suspended fiber's stack may hold the only pointer to memory
// that is still in use.
//
// Stacks are reserved, not committed: the kernel gives a page memory only
// when it is first touched, so a large reserve costs address space alone. A
// touch of the guard region below a stack raises SIGSEGV, which a handler on
// the thread's signal stack turns into a jump back to the fiber's base.
#include "platform/fiber.h"

#include <boost/context/fiber.hpp>
#include <boost/context/stack_context.hpp>

#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIBER_ASAN 1
#endif
#endif

#ifdef FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// As large as a thread's main stack: Lua's own limit of nested C calls
// (each a few KiB of frames, more under the sanitizers) fits many times.
constexpr std::size_t kMinimumStack = 8 * 1024 * 1024;
// No accessible page for this far below a stack, so that a large frame
// cannot step over the guard into the mapping below.
constexpr std::size_t kGuardSize = 64 * 1024;
// The signal stack given to a thread that has none.
constexpr std::size_t kSignalStackSize = 64 * 1024;

struct Fiber {
  boost::context::fiber context;  // the suspended continuation; empty while running
  LPFIBER_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  bool isThread = false;   // stands for the thread's own stack
  bool cancelled = false;  // being deleted: unwind and leave
  bool unwinding = false;  // FiberCancel thrown; a switch made while unwinding must not throw again
  Fiber* deleter = nullptr;
  const void* stackBottom = nullptr;  // known for the thread's fiber after its first switch
  std::size_t stackSize = 0;
  void* fakeStack = nullptr;  // ASan's saved fake stack while suspended
  const char* guardLow = nullptr;  // the inaccessible region below the stack
  LPFIBER_START_ROUTINE overflow = nullptr;
  bool overflowReady = false;  // overflowJump is set and the start routine runs
  sigjmp_buf overflowJump;
};

// Thrown from a suspended fiber's pending switch when it is deleted.
struct FiberCancel {};

thread_local Fiber* current = nullptr;
thread_local Fiber* switchedFrom = nullptr;  // the fiber that made the latest switch on this thread

[[noreturn]] void Fail(const char* message) {
  std::fprintf(stderr, "fiber: %s\n", message);
  std::abort();
}

void StartSwitch(void** fakeStackSave, const Fiber* to) {
#ifdef FIBER_ASAN
  __sanitizer_start_switch_fiber(fakeStackSave, to->stackBottom, to->stackSize);
#else
  (void)fakeStackSave;
  (void)to;
#endif
}

// In the fiber that now runs: ends the switch and learns the stack of the
// thread's fiber the first time the thread leaves it.
void FinishSwitch(void* fakeStack, Fiber* from) {
#ifdef FIBER_ASAN
  const void* oldBottom = nullptr;
  std::size_t oldSize = 0;
  __sanitizer_finish_switch_fiber(fakeStack, &oldBottom, &oldSize);
  if (from != nullptr && from->isThread && from->stackBottom == nullptr) {
    from->stackBottom = oldBottom;
    from->stackSize = oldSize;
  }
#else
  (void)fakeStack;
  (void)from;
#endif
}

// The reserved stack with its guard region below, reporting where it lies
// for the sanitizer and the overflow handler.
struct GuardedStack {
  std::size_t size;  // a multiple of the page size
  Fiber* owner;

  boost::context::stack_context allocate() {
    const std::size_t total = size + kGuardSize;
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    if (mprotect(base, kGuardSize, PROT_NONE) != 0) {
      munmap(base, total);
      throw std::bad_alloc();
    }
    boost::context::stack_context stack;
    stack.size = size;
    stack.sp = static_cast<char*>(base) + total;
    owner->guardLow = static_cast<const char*>(base);
    owner->stackBottom = static_cast<char*>(base) + kGuardSize;
    owner->stackSize = size;
#ifdef FIBER_ASAN
    __lsan_register_root_region(owner->stackBottom, size);
#endif
    return stack;
  }
  void deallocate(boost::context::stack_context& stack) noexcept {
    char* bottom = static_cast<char*>(stack.sp) - stack.size;
#ifdef FIBER_ASAN
    __lsan_unregister_root_region(bottom, stack.size);
#endif
    munmap(bottom - kGuardSize, stack.size + kGuardSize);
  }
};

struct sigaction previousSegv;
struct sigaction previousBus;

[[noreturn]] void JumpToBase(Fiber* fiber) {
  fiber->overflowReady = false;
  siglongjmp(fiber->overflowJump, 1);
}

// SIGSEGV and SIGBUS: a touch of the running fiber's guard region leaves the
// overflowed stack for the fiber's base; anything else goes to the handler
// that was there before.
void OnFault(int signal, siginfo_t* info, void* context) {
  Fiber* fiber = current;
  const char* address = static_cast<const char*>(info->si_addr);
  if (fiber != nullptr && fiber->guardLow != nullptr && address >= fiber->guardLow &&
      address < fiber->guardLow + kGuardSize) {
    if (fiber->overflow != nullptr && fiber->overflowReady) JumpToBase(fiber);
    static const char kMessage[] = "fiber: stack overflow\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  }
  const struct sigaction& previous = signal == SIGSEGV ? previousSegv : previousBus;
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else {
    // Returning runs the faulting instruction again, under the default.
    sigaction(signal, &previous, nullptr);
  }
}

void InstallFaultHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousSegv);
    sigaction(SIGBUS, &action, &previousBus);
  });
}

// The overflow handler runs on the thread's signal stack, the fiber's own
// being full; a thread without one gets one for as long as it is a fiber.
struct SignalStack {
  void* memory = nullptr;
  ~SignalStack() { Release(); }
  void Ensure() {
    stack_t existing;
    if (sigaltstack(nullptr, &existing) != 0 || (existing.ss_flags & SS_DISABLE) == 0) return;
    void* block = mmap(nullptr, kSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    stack_t stack;
    stack.ss_sp = block;
    stack.ss_size = kSignalStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
      munmap(block, kSignalStackSize);
      return;
    }
    memory = block;
  }
  void Release() {
    if (memory == nullptr) return;
    stack_t off;
    std::memset(&off, 0, sizeof off);
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory, kSignalStackSize);
    memory = nullptr;
  }
};

thread_local SignalStack signalStack;

#ifdef FIBER_ASAN
// After the jump back to the base, the frames left below it keep their
// sanitizer poison; the stack from its bottom up to here is clean again.
[[gnu::noinline]] void UnpoisonBelowHere(const void* bottom) {
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  ASAN_UNPOISON_MEMORY_REGION(bottom, static_cast<std::size_t>(here - static_cast<const char*>(bottom)));
}
#endif

void SwitchTo(Fiber* to) {
  Fiber* from = current;
  switchedFrom = from;
  current = to;
  StartSwitch(&from->fakeStack, to);
  boost::context::fiber back = std::move(to->context).resume();
  // Running again on `from`; `back` is the continuation of whoever switched here,
  // empty when that fiber has ended.
  Fiber* previous = switchedFrom;
  FinishSwitch(from->fakeStack, previous);
  if (back) previous->context = std::move(back);
  // Thrown once: a switch made by a destructor during the unwinding (deleting
  // another fiber, say) comes back here, and a second throw would terminate.
  if (from->cancelled && !from->unwinding) {
    from->unwinding = true;
    throw FiberCancel{};
  }
}

boost::context::fiber Run(Fiber* self, boost::context::fiber&& caller) {
  Fiber* previous = switchedFrom;
  FinishSwitch(nullptr, previous);
  previous->context = std::move(caller);
  if (!self->cancelled) {
    try {
      if (sigsetjmp(self->overflowJump, 1) == 0) {
        self->overflowReady = true;
        self->start(self->parameter);
      } else {
        // The stack overflowed: what lay on it is abandoned, not unwound.
#ifdef FIBER_ASAN
        UnpoisonBelowHere(self->stackBottom);
#endif
        self->overflow(self->parameter);
      }
    } catch (const FiberCancel&) {
    }
    if (!self->cancelled) Fail("a fiber's start routine returned");
  }
  // Leaving for good: back to the fiber that deletes this one. A null save
  // slot tells the sanitizer this stack is gone.
  Fiber* to = self->deleter;
  switchedFrom = self;
  current = to;
  StartSwitch(nullptr, to);
  return std::move(to->context);
}

}  // namespace

LPVOID ConvertThreadToFiber(LPVOID parameter) {
  if (current != nullptr) {
    SetLastError(ERROR_ALREADY_FIBER);
    return nullptr;
  }
  auto* fiber = new (std::nothrow) Fiber;
  if (fiber == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  fiber->isThread = true;
  fiber->parameter = parameter;
  current = fiber;
  signalStack.Ensure();
  return fiber;
}

BOOL ConvertFiberToThread() {
  if (current == nullptr || !current->isThread) {
    SetLastError(ERROR_ALREADY_THREAD);
    return FALSE;
  }
  delete current;
  current = nullptr;
  signalStack.Release();
  return TRUE;
}

LPVOID CreateFiber(SIZE_T stackSize, LPFIBER_START_ROUTINE startAddress, LPVOID parameter) {
  if (startAddress == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // No such stack can be mapped, and the page rounding below would wrap to
  // a stack made of its guard page alone.
  if (stackSize > ~SIZE_T{0} / 2) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* fiber = new (std::nothrow) Fiber;
  if (fiber == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  fiber->start = startAddress;
  fiber->parameter = parameter;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = stackSize > kMinimumStack ? (stackSize + page - 1) / page * page : kMinimumStack;
  InstallFaultHandler();
  try {
    fiber->context = boost::context::fiber(std::allocator_arg, GuardedStack{size, fiber},
                                           [fiber](boost::context::fiber&& caller) {
                                             return Run(fiber, std::move(caller));
                                           });
  } catch (const std::exception&) {
    delete fiber;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return fiber;
}

void SwitchToFiber(LPVOID fiber) {
  auto* to = static_cast<Fiber*>(fiber);
  if (current == nullptr) Fail("SwitchToFiber on a thread that is not a fiber");
  if (to == current) return;
  if (to == nullptr || !to->context) Fail("SwitchToFiber to a fiber that is running or gone");
  SwitchTo(to);
}

void DeleteFiber(LPVOID fiber) {
  auto* doomed = static_cast<Fiber*>(fiber);
  if (doomed == nullptr) return;
  if (doomed == current) Fail("a fiber cannot delete itself");
  if (doomed->isThread) Fail("the thread's own fiber is released by ConvertFiberToThread");
  if (doomed->context) {
    if (current == nullptr) Fail("DeleteFiber of a suspended fiber on a thread that is not a fiber");
    doomed->cancelled = true;
    doomed->deleter = current;
    SwitchTo(doomed);  // unwinds it; its stack is freed on the way back
  }
  delete doomed;
}

void SetFiberOverflowRoutine(LPVOID fiber, LPFIBER_START_ROUTINE routine) {
  if (auto* target = static_cast<Fiber*>(fiber); target != nullptr && !target->isThread) target->overflow = routine;
}

LPVOID GetCurrentFiber() {
  return current;
}

LPVOID GetFiberData() {
  return current != nullptr ? current->parameter : nullptr;
}

BOOL IsThreadAFiber() {
  return current != nullptr ? TRUE : FALSE;
}
