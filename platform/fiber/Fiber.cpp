// Fibers over Boost.Context's fiber (the fcontext implementation), with
// guard-paged stacks and, under AddressSanitizer, every switch announced to it
// (fcontext does not do that itself): start before the jump, finish after it.
// The leak checker is also told where the stacks lie: it scans only thread
// stacks, and a suspended fiber's stack may hold the only pointer to memory
// that is still in use.
#include "platform/fiber.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIBER_ASAN 1
#endif
#endif

#ifdef FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr std::size_t kMinimumStack = 256 * 1024;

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

// The guard-paged stack, reporting where it lies for the sanitizer.
struct GuardedStack {
  std::size_t size;
  Fiber* owner;

  boost::context::stack_context allocate() {
    boost::context::stack_context stack = boost::context::protected_fixedsize_stack(size).allocate();
    owner->stackBottom = static_cast<char*>(stack.sp) - stack.size;
    owner->stackSize = stack.size;
#ifdef FIBER_ASAN
    __lsan_register_root_region(owner->stackBottom, stack.size);
#endif
    return stack;
  }
  void deallocate(boost::context::stack_context& stack) noexcept {
#ifdef FIBER_ASAN
    __lsan_unregister_root_region(static_cast<char*>(stack.sp) - stack.size, stack.size);
#endif
    boost::context::protected_fixedsize_stack(size).deallocate(stack);
  }
};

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
      self->start(self->parameter);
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
  auto* fiber = new Fiber;
  fiber->isThread = true;
  fiber->parameter = parameter;
  current = fiber;
  return fiber;
}

BOOL ConvertFiberToThread() {
  if (current == nullptr || !current->isThread) {
    SetLastError(ERROR_ALREADY_THREAD);
    return FALSE;
  }
  delete current;
  current = nullptr;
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
  auto* fiber = new Fiber;
  fiber->start = startAddress;
  fiber->parameter = parameter;
  const std::size_t size = stackSize > kMinimumStack ? stackSize : kMinimumStack;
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

LPVOID GetCurrentFiber() {
  return current;
}

LPVOID GetFiberData() {
  return current != nullptr ? current->parameter : nullptr;
}

BOOL IsThreadAFiber() {
  return current != nullptr ? TRUE : FALSE;
}
