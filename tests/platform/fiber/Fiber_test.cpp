/*
 * Exercises the fiber API from platform/fiber.h: switching back and forth and around a ring,
 * longjmp inside a fiber, deleting suspended fibers so their stacks unwind, stack size, the
 * overflow routine, fibers on several threads and the leak checker's view of suspended stacks. The
 * fixture turns the test thread into a fiber before each test and back after it. Each fiber body
 * gets a small struct through its data pointer, records what it saw there, and hands control back
 * by switching to the main fiber stored in it.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/fiber.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define FIBER_TEST_LEAK_CHECK 1
#endif

namespace {

// Each test runs on the thread's fiber and gives it back at the end.
class Fibers : public ::testing::Test {
 protected:
  // Passing this as the fiber data makes GetFiberData on the thread's fiber answer the fixture
  // itself, which the ping-pong test checks after each switch back.
  void SetUp() override { mMain = ConvertThreadToFiber(this); ASSERT_NE(mMain, nullptr); }
  void TearDown() override { EXPECT_TRUE(ConvertFiberToThread()); }
  LPVOID mMain = nullptr;
};

// Shared by the thread's fiber and Doubler: the test puts a value in, and the fiber doubles it and
// appends the value it received to seen.
struct PingPong {
  LPVOID main = nullptr;
  LPVOID self = nullptr;
  int value = 0;
  std::vector<int> seen;
};

// Each resumption continues after SwitchToFiber and goes round the loop again: with value 3 it
// appends 3, leaves 6 and switches back, so one CreateFiber serves every round.
void Doubler(LPVOID raw) {
  auto* game = static_cast<PingPong*>(raw);
  for (;;) {
    EXPECT_EQ(GetFiberData(), raw);
    EXPECT_EQ(GetCurrentFiber(), game->self);
    game->seen.push_back(game->value);
    game->value *= 2;
    SwitchToFiber(game->main);
  }
}

TEST_F(Fibers, SwitchBackAndForthCarryingValues) {
  PingPong game;
  game.main = mMain;
  game.self = CreateFiber(50000, Doubler, &game);
  ASSERT_NE(game.self, nullptr);
  for (int i = 1; i <= 5; ++i) {
    game.value = i;
    SwitchToFiber(game.self);
    EXPECT_EQ(game.value, 2 * i);
    EXPECT_EQ(GetCurrentFiber(), mMain);
    EXPECT_EQ(GetFiberData(), this);
  }
  EXPECT_EQ(game.seen, (std::vector<int>{1, 2, 3, 4, 5}));
  DeleteFiber(game.self);
}

TEST_F(Fibers, ConvertingTwiceFails) {
  EXPECT_TRUE(IsThreadAFiber());
  EXPECT_EQ(ConvertThreadToFiber(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_FIBER));
  EXPECT_EQ(CreateFiber(0, nullptr, nullptr), nullptr);
}

// Fibers that hand control around a ring without returning to the thread's
// fiber in between: every switch must leave the right continuation behind.
struct Ring {
  LPVOID main = nullptr;
  std::vector<LPVOID> members;
  std::string trail;
};

struct RingMember {
  Ring* ring;
  std::size_t index;
};

// Member i appends 'a' + i and switches to member i + 1, or to the thread's fiber after the last
// member; being a loop, a resumed member appends again before passing on.
void RingStep(LPVOID raw) {
  auto* member = static_cast<RingMember*>(raw);
  for (;;) {
    member->ring->trail += static_cast<char>('a' + member->index);
    const std::size_t next = member->index + 1;
    SwitchToFiber(next < member->ring->members.size() ? member->ring->members[next] : member->ring->main);
  }
}

TEST_F(Fibers, SymmetricSwitchesAroundARing) {
  Ring ring;
  ring.main = mMain;
  std::vector<RingMember> members;
  for (std::size_t i = 0; i < 4; ++i) members.push_back({&ring, i});
  for (auto& member : members) ring.members.push_back(CreateFiber(0, RingStep, &member));
  SwitchToFiber(ring.members[0]);
  SwitchToFiber(ring.members[2]);
  SwitchToFiber(ring.members[0]);
  // Starting member 0 gives abcd; starting member 2 resumes it inside its loop, giving cd;
  // starting member 0 again gives abcd, for abcdcdabcd in all.
  EXPECT_EQ(ring.trail, "abcdcdabcd");
  for (LPVOID fiber : ring.members) DeleteFiber(fiber);
}

// Lua raises errors with longjmp to a setjmp in the same C stack.
struct Jumper {
  LPVOID main = nullptr;
  int caught = 0;
  int rounds = 0;
};

// Each of 21 frames, depth 20 down to 0, fills its 512-byte volatile padding with its depth, so
// the jump crosses used stack; only the depth-0 frame has padding[0] == 0, and it longjmps to the
// setjmp in JumpingBody.
[[gnu::noinline]] void Raise(std::jmp_buf& target, int depth) {
  volatile char padding[512];
  std::memset(const_cast<char*>(padding), depth, sizeof padding);
  if (depth > 0) {
    Raise(target, depth - 1);
  } else if (padding[0] == 0) {
    std::longjmp(target, 1);
  }
}

void JumpingBody(LPVOID raw) {
  auto* jumper = static_cast<Jumper*>(raw);
  for (;;) {
    std::jmp_buf target;
    // setjmp answers 0 on the way in and 1 after the longjmp, so caught grows once per round while
    // rounds grows either way; both reaching 10 shows every round jumped.
    if (setjmp(target) == 0) {
      Raise(target, 20);
    } else {
      ++jumper->caught;
    }
    ++jumper->rounds;
    SwitchToFiber(jumper->main);
  }
}

TEST_F(Fibers, LongjmpWithinAFiberKeepsItWorking) {
  Jumper jumper;
  jumper.main = mMain;
  LPVOID fiber = CreateFiber(50000, JumpingBody, &jumper);
  for (int i = 0; i < 10; ++i) SwitchToFiber(fiber);
  EXPECT_EQ(jumper.caught, 10);
  EXPECT_EQ(jumper.rounds, 10);
  DeleteFiber(fiber);
}

// Objects on a suspended fiber's stack are destroyed when it is deleted; the
// heap they own would otherwise show up as leaks.
struct Tracked {
  explicit Tracked(int* destroyed) : destroyed(destroyed), payload(std::make_unique<std::string>(1000, 'x')) {}
  ~Tracked() { ++*destroyed; }
  int* destroyed;
  std::unique_ptr<std::string> payload;
};

struct Holder {
  LPVOID main = nullptr;
  int destroyed = 0;
  int started = 0;
};

// Depth 3 nests four frames, each with its own Tracked, and suspends in the innermost one, so
// deleting the fiber should destroy all four.
[[gnu::noinline]] void SuspendDeep(Holder* holder, int depth) {
  Tracked local(&holder->destroyed);
  if (depth > 0) {
    SuspendDeep(holder, depth - 1);
    return;
  }
  while (holder->main != nullptr) SwitchToFiber(holder->main);
}

void Suspender(LPVOID raw) {
  auto* holder = static_cast<Holder*>(raw);
  ++holder->started;
  std::vector<int> big(10000, 1);
  SuspendDeep(holder, 3);
}

TEST_F(Fibers, DeletingASuspendedFiberUnwindsItsStack) {
  Holder holder;
  holder.main = mMain;
  LPVOID fiber = CreateFiber(0, Suspender, &holder);
  SwitchToFiber(fiber);
  // The second switch resumes the while loop in SuspendDeep, which switches straight back, so
  // started stays 1 and nothing is destroyed before DeleteFiber.
  SwitchToFiber(fiber);
  EXPECT_EQ(holder.started, 1);
  EXPECT_EQ(holder.destroyed, 0);
  DeleteFiber(fiber);
  EXPECT_EQ(holder.destroyed, 4);
  EXPECT_EQ(GetCurrentFiber(), mMain);
}

// A suspended fiber whose stack owns another suspended fiber: deleting the
// outer one deletes the inner one while the outer one unwinds.
struct ChildOwner {
  LPVOID child = nullptr;
  // Runs while Parent's stack unwinds during DeleteFiber(parent), so the child is deleted from
  // inside that deletion.
  ~ChildOwner() { DeleteFiber(child); }
};

struct Family {
  LPVOID main = nullptr;
  Holder child;
};

void Parent(LPVOID raw) {
  auto* family = static_cast<Family*>(raw);
  ChildOwner owner;
  // The child's main is the thread's fiber, so it suspends there and Parent stays suspended inside
  // the switch below, with owner alive on its stack.
  owner.child = CreateFiber(0, Suspender, &family->child);
  SwitchToFiber(owner.child);  // the child suspends back to the thread's fiber
}

TEST_F(Fibers, DeletingAFiberMayDeleteAnotherWhileItUnwinds) {
  Family family;
  family.main = mMain;
  family.child.main = mMain;
  LPVOID parent = CreateFiber(0, Parent, &family);
  SwitchToFiber(parent);
  EXPECT_EQ(family.child.started, 1);
  DeleteFiber(parent);
  EXPECT_EQ(family.child.destroyed, 4);
  EXPECT_EQ(GetCurrentFiber(), mMain);
}

TEST_F(Fibers, ManyFibersCreatedAndDeleted) {
  Holder holder;
  holder.main = mMain;
  for (int round = 0; round < 3; ++round) {
    std::vector<LPVOID> fibers;
    for (int i = 0; i < 200; ++i) fibers.push_back(CreateFiber(50000, Suspender, &holder));
    // Half of them run to their suspension point, the rest never start.
    for (std::size_t i = 0; i < fibers.size(); i += 2) SwitchToFiber(fibers[i]);
    for (LPVOID fiber : fibers) DeleteFiber(fiber);
  }
  // Three rounds of 100 started fibers (the even indices) give 300 starts, and each started fiber
  // holds 4 Tracked, 1200 in all; never-started fibers have no frames to destroy.
  EXPECT_EQ(holder.started, 300);
  EXPECT_EQ(holder.destroyed, 300 * 4);
}

// The engine asks for 50000 bytes; the stack really holds far more.
[[gnu::noinline]] int Deep(int depth) {
  volatile char frame[1024];
  frame[0] = 1;
  // Depth 0 gives 1 and each level adds 1, so Deep(150) answers 151 after 151 frames of at least 1
  // KiB each, more than the 50000 bytes requested.
  return depth == 0 ? frame[0] : Deep(depth - 1) + frame[0];
}

struct DeepRun {
  LPVOID main;
  int result = -1;
};

void DeepBody(LPVOID raw) {
  auto* run = static_cast<DeepRun*>(raw);
  run->result = Deep(150);
  for (;;) SwitchToFiber(run->main);
}

TEST_F(Fibers, StackIsLargerThanTheNominalRequest) {
  DeepRun run{mMain};
  LPVOID fiber = CreateFiber(50000, DeepBody, &run);
  SwitchToFiber(fiber);
  EXPECT_EQ(run.result, 151);
  DeleteFiber(fiber);
}

// A stack that overflows ends up in the overflow routine, and the thread
// goes on; so do fibers made afterwards.
volatile bool gKeepDigging = true;

[[gnu::noinline]] int Bottomless(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  // A 4 KiB frame per level, recursing for as long as the volatile flag reads true, until the
  // fiber's stack runs out.
  return gKeepDigging ? Bottomless(depth + 1) + frame[0] : frame[0];
}

struct OverflowRun {
  LPVOID main;
  int overflows = 0;
};

void OverflowBody(LPVOID raw) {
  Bottomless(0);
  for (;;) SwitchToFiber(static_cast<OverflowRun*>(raw)->main);
}

void NoteOverflow(LPVOID raw) {
  auto* run = static_cast<OverflowRun*>(raw);
  ++run->overflows;
  EXPECT_EQ(GetFiberData(), raw);
  for (;;) SwitchToFiber(run->main);
}

TEST_F(Fibers, AStackOverflowRunsTheOverflowRoutineAndTheThreadGoesOn) {
  // Two rounds show the overflow path can be taken again; the deep run after them shows a fiber
  // made afterwards still gets its full stack.
  for (int round = 0; round < 2; ++round) {
    OverflowRun run{mMain};
    LPVOID fiber = CreateFiber(0, OverflowBody, &run);
    ASSERT_NE(fiber, nullptr);
    SetFiberOverflowRoutine(fiber, NoteOverflow);
    SwitchToFiber(fiber);
    EXPECT_EQ(run.overflows, 1);
    DeleteFiber(fiber);
  }
  DeepRun deep{mMain};
  LPVOID fiber = CreateFiber(0, DeepBody, &deep);
  SwitchToFiber(fiber);
  EXPECT_EQ(deep.result, 151);
  DeleteFiber(fiber);
}

void Idler(LPVOID raw) {
  auto* holder = static_cast<Holder*>(raw);
  ++holder->started;
  for (;;) SwitchToFiber(holder->main);
}

// Stacks are reserved, not committed: thousands of suspended fibers fit.
TEST_F(Fibers, ThousandsOfSuspendedFibersStayCheap) {
  Holder holder;
  holder.main = mMain;
  std::vector<LPVOID> fibers;
  for (int i = 0; i < 3000; ++i) {
    LPVOID fiber = CreateFiber(50000, Idler, &holder);
    ASSERT_NE(fiber, nullptr) << i;
    fibers.push_back(fiber);
    // Starting each fiber makes it use its stack, so 3000 started stacks from a 50000-byte request
    // are suspended at once.
    SwitchToFiber(fiber);
  }
  EXPECT_EQ(holder.started, 3000);
  for (LPVOID fiber : fibers) DeleteFiber(fiber);
}

// Converts its own thread, does 100 doubling round trips with its own PingPong and adds each
// doubled value, so the sum is 2 * (1 + ... + 100) = 10100.
void FiberThread(int* sum) {
  LPVOID main = ConvertThreadToFiber(nullptr);
  PingPong game;
  game.main = main;
  game.self = CreateFiber(0, Doubler, &game);
  for (int i = 1; i <= 100; ++i) {
    game.value = i;
    SwitchToFiber(game.self);
    *sum += game.value;
  }
  DeleteFiber(game.self);
  ConvertFiberToThread();
}

TEST(FibersOnThreads, EachThreadRunsItsOwnFibers) {
  int sums[3] = {};
  std::vector<std::thread> threads;
  for (int& sum : sums) threads.emplace_back(FiberThread, &sum);
  for (auto& thread : threads) thread.join();
  for (int sum : sums) EXPECT_EQ(sum, 2 * 5050);
}

TEST_F(Fibers, RefusesAStackSizeThatCannotBeMapped) {
  Holder holder;
  holder.main = mMain;
  // A size of all ones is refused with ERROR_NOT_ENOUGH_MEMORY, half that range plus one is
  // refused too, and started staying 0 shows no body ran.
  EXPECT_EQ(CreateFiber(~SIZE_T{0}, Suspender, &holder), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(CreateFiber(~SIZE_T{0} / 2 + 1, Suspender, &holder), nullptr);
  EXPECT_EQ(holder.started, 0);
}

// Memory that only a suspended fiber's stack points to is still in use: the
// leak checker must see those stacks, or a live coroutine reads as a leak.
struct Keeper {
  LPVOID main = nullptr;
  bool holding = false;
};

void KeepOnStack(LPVOID raw) {
  auto* keeper = static_cast<Keeper*>(raw);
  auto owned = std::make_unique<std::string>(4000, 'k');
  keeper->holding = true;
  for (;;) SwitchToFiber(keeper->main);
}

TEST_F(Fibers, LeakCheckerSeesSuspendedStacks) {
#ifdef FIBER_TEST_LEAK_CHECK
  Keeper keeper;
  keeper.main = mMain;
  LPVOID fiber = CreateFiber(50000, KeepOnStack, &keeper);
  SwitchToFiber(fiber);
  ASSERT_TRUE(keeper.holding);
  // A recoverable check answers 0 when it finds no leaks, so the string held only by the suspended
  // frame must count as reachable.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  DeleteFiber(fiber);
#else
  GTEST_SKIP() << "needs the leak checker";
#endif
}

}  // namespace
