#include "core/foundation/TTaskList.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/PlatformTime.h"
#include "platform/posix/test_clock.h"

using namespace VK50;

namespace {

// The platform time equals the fake timeGetTime value.
class FakeTime : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::SetFakeClock(1000);
    SetPlatformStartTime(0);
  }
  void TearDown() override { platform_test::UseRealClock(); }
  static void Now(std::uint32_t ms) { platform_test::SetFakeClock(ms); }
};

// Records runs and destructions by name; the body decides what Run answers.
struct Journal {
  std::vector<std::string> runs;
  std::map<std::string, int> deleted;
};

class Step : public TTask {
 public:
  Step(Journal& j, std::string name, std::function<bool()> body = [] { return true; })
      : mJournal(j), mName(std::move(name)), mBody(std::move(body)) {}
  ~Step() override { ++mJournal.deleted[mName]; }
  bool Run() override {
    mJournal.runs.push_back(mName);
    return mBody();
  }

 private:
  Journal& mJournal;
  std::string mName;
  std::function<bool()> mBody;
};

class Anim : public TAnimTask {
 public:
  explicit Anim(std::shared_ptr<TClock> clock = nullptr) : TAnimTask(std::move(clock)) {}
  bool Animate() override {
    ++mSteps;
    return mKeep;
  }
  int mSteps = 0;
  bool mKeep = true;
};

}  // namespace

using TaskListTest = FakeTime;

TEST_F(TaskListTest, PassSkipsQueuedRemovalsAndRunsAdditions) {
  Journal j;
  TTaskList list;
  Step* b = new Step(j, "b");
  bool first = true, addedLate = false;
  list.AddTask(new Step(j, "a", [&] {
    if (!first) return true;
    first = false;
    EXPECT_TRUE(list.RemoveTask(b));  // queued: skipped now, unlinked after
    // Appended behind "last": runs in this pass. It is then the last task,
    // so what it appends waits for the next pass.
    list.AddTask(new Step(j, "added", [&] {
      if (!addedLate) list.AddTask(new Step(j, "late"));
      addedLate = true;
      return true;
    }));
    return true;
  }));
  list.AddTask(b);
  list.AddTask(new Step(j, "last"));
  list.Run(0);
  EXPECT_EQ(j.runs, (std::vector<std::string>{"a", "last", "added"}));
  EXPECT_EQ(j.deleted.count("b"), 0u);
  EXPECT_FALSE(list.RemoveTask(b));  // unlinked at the end of the pass
  delete b;

  j.runs.clear();
  list.Run(1);
  EXPECT_EQ(j.runs, (std::vector<std::string>{"a", "last", "added", "late"}));
}

TEST_F(TaskListTest, FalseDeletesAtOnceAndRemoveOutsideAPassUnlinks) {
  Journal j;
  TTaskList list;
  list.AddTask(new Step(j, "once", [] { return false; }));
  list.AddTask(new Step(j, "check", [&] {
    EXPECT_EQ(j.deleted["once"], 1);  // already deleted within the pass
    return true;
  }));
  Step* kept = new Step(j, "kept");
  list.AddTask(kept);
  list.Run(0);
  EXPECT_EQ(j.deleted["once"], 1);

  Step stranger(j, "stranger");
  EXPECT_FALSE(list.RemoveTask(&stranger));
  EXPECT_TRUE(list.RemoveTask(kept));
  EXPECT_EQ(j.deleted.count("kept"), 0u);
  j.runs.clear();
  list.Run(0);
  EXPECT_EQ(j.runs, (std::vector<std::string>{"check"}));
  delete kept;
}

TEST_F(TaskListTest, DeleteAllDuringAPassDeletesEachTaskOnceAfterIt) {
  Journal j;
  {
    TTaskList list;
    Step* removed = new Step(j, "removed");
    list.AddTask(new Step(j, "first"));
    list.AddTask(new Step(j, "killer", [&] {
      list.RemoveTask(removed);  // belongs to the caller again
      list.DeleteAll();
      list.DeleteAll();  // twice: still one deletion each
      EXPECT_TRUE(j.deleted.empty());
      return false;  // and ends itself in the same pass
    }));
    list.AddTask(removed);
    list.AddTask(new Step(j, "after"));
    list.Run(0);
    EXPECT_EQ(j.runs, (std::vector<std::string>{"first", "killer"}));
    EXPECT_EQ(j.deleted, (std::map<std::string, int>{{"first", 1}, {"killer", 1}, {"after", 1}}));
    EXPECT_TRUE(list.IsEmpty());
    list.AddTask(new Step(j, "owned"));
    delete removed;
  }
  EXPECT_EQ(j.deleted["owned"], 1);  // the destructor deletes what is left
  EXPECT_EQ(j.deleted["removed"], 1);
}

TEST_F(TaskListTest, RemoveAfterDeleteAllInAPassHandsTheTaskBack) {
  Journal j;
  TTaskList list;
  Step* taken = new Step(j, "taken");
  list.AddTask(new Step(j, "killer", [&] {
    list.DeleteAll();
    EXPECT_TRUE(list.RemoveTask(taken));  // the caller owns it again
    return true;
  }));
  list.AddTask(taken);
  list.Run(0);
  EXPECT_EQ(j.deleted["killer"], 1);
  ASSERT_EQ(j.deleted["taken"], 0);  // else the caller's delete frees it twice
  EXPECT_TRUE(list.IsEmpty());
  delete taken;
  EXPECT_EQ(j.deleted["taken"], 1);
}

TEST_F(TaskListTest, AnimTaskIsDueAtOnceAndPhaseOneFollowsTheDrawFlag) {
  TTaskList list;
  Anim* anim = new Anim;
  list.AddTask(anim);
  list.Run(1);
  EXPECT_EQ(anim->mSteps, 0);
  list.Run(0);
  EXPECT_EQ(anim->mSteps, 1);

  anim->ClearSchedule();
  EXPECT_EQ(anim->GetTimeSinceDue(), -1);
  Now(100000);
  list.Run(0);
  EXPECT_EQ(anim->mSteps, 1);
  anim->SetDrawPhase(true);
  list.Run(1);  // whatever the due time
  EXPECT_EQ(anim->mSteps, 2);

  anim->mKeep = false;
  list.Run(1);
  EXPECT_TRUE(list.IsEmpty());
}

TEST_F(TaskListTest, LateTasksStepOnceOrCatchUp) {
  struct Case {
    const char* name;
    bool catchUp;
    std::uint32_t now;
    int steps;
    std::int32_t nextDue;
  };
  // Due at 1020 with period 20 (from now off).
  const Case cases[] = {
      {"50 late", false, 1070, 1, 1040},
      {"50 late, catching up", true, 1070, 3, 1080},
      {"1000 late: no resync", false, 2020, 1, 1040},
      {"1001 late: resync to now", false, 2021, 1, 2041},
      {"1001 late, catching up: resync first", true, 2021, 1, 2041},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Now(1000);
    Anim anim;
    anim.SetPeriod(20);
    anim.SetFromNow(false);
    anim.SetCatchUp(c.catchUp);
    EXPECT_FALSE(anim.IsDue(0));
    Now(c.now);
    ASSERT_TRUE(anim.IsDue(0));
    EXPECT_TRUE(anim.Run());
    EXPECT_EQ(anim.mSteps, c.steps);
    EXPECT_EQ(anim.GetNextDueTime(), c.nextDue);
  }

  // From now: the next run is a period after the current time.
  Now(1000);
  Anim fromNow;
  fromNow.SetPeriod(20);
  Now(1075);
  fromNow.Run();
  EXPECT_EQ(fromNow.GetNextDueTime(), 1095);

  // Catching up with no period never moves the due time: one step, not a
  // loop that only Animate's own answer could end.
  struct Bounded : Anim {
    bool Animate() override { return ++mSteps < 100; }
  };
  Now(1000);
  Bounded bounded;  // period 0, due at 1000
  bounded.SetCatchUp(true);
  Now(1050);
  EXPECT_TRUE(bounded.Run());
  EXPECT_EQ(bounded.mSteps, 1);
}

TEST_F(TaskListTest, TimesSurviveTheWraps) {
  // Across the 32-bit wrap of timeGetTime: due at 0xFFFFFFF0, now 0x10.
  Now(0xFFFFFFF0u);
  Anim wrap;
  wrap.SetPeriod(20);
  wrap.SetFromNow(false);
  EXPECT_FALSE(wrap.IsDue(0));
  Now(0x10);
  EXPECT_TRUE(wrap.IsDue(0));
  EXPECT_EQ(wrap.GetTimeSinceDue(), 12);
  wrap.Run();
  EXPECT_EQ(wrap.GetNextDueTime(), 0x18);

  // Catching up across 0x7FFFFFFF -> 0x80000000: the due times are compared
  // as unsigned numbers, so the steps go on past the sign change.
  Now(0x7FFFFFAC);
  Anim sign;
  sign.SetPeriod(20);
  sign.SetFromNow(false);
  sign.SetCatchUp(true);
  Now(0x80000010u);
  ASSERT_TRUE(sign.IsDue(0));
  sign.Run();
  EXPECT_EQ(sign.mSteps, 4);
  EXPECT_EQ(static_cast<std::uint32_t>(sign.GetNextDueTime()), 0x80000010u);
}

TEST_F(TaskListTest, SetClockKeepsTheTimeLeft) {
  auto a = TClock::Create();
  auto b = TClock::Create();
  a->SetTime(100);
  b->SetTime(1000);
  struct Case {
    std::int32_t due;
    std::int32_t sinceDueAfter;
  };
  for (const Case& c : {Case{150, -50}, Case{50, 50}, Case{101, -1}, Case{100, 0}}) {
    Anim anim(a);
    anim.SetNextDueTime(c.due);
    anim.SetClock(b);
    EXPECT_EQ(anim.GetClock(), b);
    EXPECT_EQ(anim.GetTimeSinceDue(), c.sinceDueAfter) << "due " << c.due;
  }
  // 1 ms overdue, moved to a clock at 0: the due time -1 must not read as
  // "not scheduled".
  {
    Anim late(a);
    late.SetNextDueTime(99);
    late.SetClock(TClock::Create());
    EXPECT_TRUE(late.IsScheduled());
    EXPECT_TRUE(late.IsDue(0));
  }
  Anim idle(a);
  idle.ClearSchedule();
  idle.SetClock(nullptr);
  EXPECT_EQ(idle.GetNextDueTime(), -1);
  EXPECT_EQ(a.use_count(), 1);  // the task let go of the old clock

  // A paused clock stops its tasks.
  Anim onA(a);
  onA.SetPeriod(20);
  Now(5000);
  EXPECT_FALSE(onA.IsDue(0));
}
