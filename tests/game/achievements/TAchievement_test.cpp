// Achievements read from their entry tables, the plain logic's state
// machine, the timed logic on the game timer, the texts, and the saved
// times held in their range.
#include "game/achievements/TAchievement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AchievementFixture.h"
#include "SavedNumbers.h"
#include "core/foundation/TBuffer.h"
#include "tests/common/LogCapture.h"
#include "core/text/TStringTable.h"

using VK50::TString;

namespace {

struct LabelCase {
  const char* entry;
  // Text and alert labels at count 0, 1 and 2 of maxCount 2.
  std::vector<std::string> text;
  std::vector<std::string> alert;
};

// Each row loads one entry and walks it through counts 0, 1 and 2 with Increment; at 2, which is
// maxCount, the completed labels apply. The rows show the fallbacks: a missing progress or
// completed label becomes defaultTextId, and a missing alert label becomes the text label of the
// same stage. For example, row four has no alertCompletedTextId, so the alert at count 2 is "c".
TEST_F(AchievementTest, LabelsFallBackToTheOnesTheyRefine) {
  const LabelCase cases[] = {
      {"id = 'a'", {"", "", ""}, {"", "", ""}},
      {"id = 'a', defaultTextId = 'd'", {"d", "d", "d"}, {"d", "d", "d"}},
      {"id = 'a', defaultTextId = 'd', progressTextId = 'p'", {"d", "p", "d"}, {"d", "p", "d"}},
      {"id = 'a', defaultTextId = 'd', completedTextId = 'c', alertProgressTextId = 'ap'",
       {"d", "d", "c"},
       {"d", "ap", "c"}},
      {"id = 'a', defaultTextId = 'd', progressTextId = 'p', completedTextId = 'c', "
       "alertProgressTextId = 'ap', alertCompletedTextId = 'ac'",
       {"d", "p", "c"},
       {"d", "ap", "ac"}},
      // A number given for a label is its text.
      {"id = 'a', defaultTextId = 7", {"7", "7", "7"}, {"7", "7", "7"}},
  };
  // Each case loads its own one-entry table, so counts start from the entry's defaults.
  for (const LabelCase& c : cases) {
    ASSERT_TRUE(Load(std::string("{maxCount = 2, ") + c.entry + "}")) << c.entry;
    TAchievement& a = Get("a");
    for (int count = 0; count <= 2; ++count) {
      EXPECT_STREQ(a.GetTextId().Data(), c.text[count].c_str()) << c.entry << " at " << count;
      EXPECT_STREQ(a.GetAlertTextId().Data(), c.alert[count].c_str()) << c.entry << " at " << count;
      a.Increment();
    }
  }
}

// The empty entry has the empty id, which is why Get("") finds it.
TEST_F(AchievementTest, AnEntryWithoutKeysHasTheDefaults) {
  ASSERT_TRUE(Load("{}"));
  TAchievement& a = Get("");
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_EQ(a.GetMaxCount(), 1u);
  EXPECT_NE(a.GetSharedLogic(), nullptr) << "globalLogic defaults to true";
  EXPECT_TRUE(a.GetEvents().empty());
  EXPECT_EQ(dynamic_cast<TTimedAchievement*>(&a), nullptr);
}

// Each number is truncated toward zero: 2.9 becomes 2, 5.7 becomes 5 and 3.9 becomes 3, while
// maxTime keeps its fraction as a float. Likewise -1.5 becomes -1, which wraps as the unsigned
// count, and '4' converts as a Lua numeric string.
TEST_F(AchievementTest, NumbersAreTruncatedTowardZero) {
  ASSERT_TRUE(Load("{id = 'a', count = 2.9, maxCount = 5.7},"
                   "TimedAchievement{id = 't', maxEventsCount = 3.9, maxTime = 1.5},"
                   "{id = 'n', count = -1.5, maxCount = '4'}"));
  EXPECT_EQ(Get("a").GetCount(), 2u);
  EXPECT_EQ(Get("a").GetMaxCount(), 5u);
  auto* timed = dynamic_cast<TTimedAchievement*>(&Get("t"));
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(timed->GetMaxEventsCount(), 3);
  EXPECT_FLOAT_EQ(timed->GetMaxTime(), 1.5f);
  EXPECT_EQ(Get("n").GetCount(), 0xFFFFFFFFu) << "-1 as the unsigned count";
  EXPECT_EQ(Get("n").GetMaxCount(), 4u) << "a numeric string reads as its number";
}

TEST_F(AchievementTest, EventNamesBecomeKindsWithTheirMasksAndOtherKeysAreIgnored) {
  ASSERT_TRUE(Load("{id = 'a', events = {ISpyFinished = kGameEventActionDefault, MiniGameStarted = 0,"
                   " ISpyHintUsed = kGameEventAny, ISpyExited = 16.9, ISpyEntered = 'x',"
                   " Bogus = 1, ispyfinished = 2, [5] = 1, [true] = 1}},"
                   "{id = 'b', events = 'not a table', onComplete = 'not a function', globalLogic = false}"));
  const std::map<int, int> expected = {
      {kGameEventMiniGameStarted, 0}, {kGameEventISpyEntered, 0}, {kGameEventISpyExited, 16},
      {kGameEventISpyFinished, 3},    {kGameEventISpyHintUsed, -1},
  };
  EXPECT_EQ(Get("a").GetEvents(), expected);
  EXPECT_TRUE(Get("b").GetEvents().empty());
  EXPECT_EQ(Get("b").GetSharedLogic(), nullptr);
}

// Of eight entries, four are kept: the second 'a' is ignored (maxCount stays 1), 5 and 'text' are
// skipped, 'u' has an unknown type, and p, t and z remain. Entry numbers count from 1 over every
// entry, skipped ones included, so 'u' is entry 7.
TEST_F(AchievementTest, TheFirstEntryOfAnIdWinsAndEntriesThatAreNotTablesOrKnownTypesAreSkipped) {
  LogCapture log;
  ASSERT_TRUE(Load("{id = 'a'}, {id = 'a', maxCount = 5}, 5, 'text', Achievement{id = 'p'},"
                   "TimedAchievement{id = 't'}, {id = 'u', type = 'Medal'}, {id = 'z'}"));
  EXPECT_EQ(mManager->GetCount(), 4);
  EXPECT_EQ(Get("a").GetMaxCount(), 1u);
  EXPECT_EQ(dynamic_cast<TTimedAchievement*>(&Get("p")), nullptr);
  EXPECT_NE(dynamic_cast<TTimedAchievement*>(&Get("t")), nullptr);
  EXPECT_EQ(mManager->Find("u"), nullptr);
  EXPECT_TRUE(log.Contains("ERROR: TAchievementsManager: entry 7 has the unknown type Medal; skipped"));
}

// A count of 5 above maxCount 3 is left alone by both Increment and the event, and it is not
// completed, yet the text label is already the completed one. SetCompleted then clamps the count
// to 3 and calls onComplete once.
TEST_F(AchievementTest, ACountAboveMaxCountNeverMovesAndShowsTheCompletedTexts) {
  ASSERT_TRUE(Load("{id = 'a', count = 5, maxCount = 3, defaultTextId = 'd', completedTextId = 'c',"
                   " events = {ISpyFinished = kGameEventActionDefault}, onComplete = Recorder('complete')}"));
  TAchievement& a = Get("a");
  a.Increment();
  mManager->SendEvent(kGameEventISpyFinished, "s");
  EXPECT_EQ(a.GetCount(), 5u);
  EXPECT_FALSE(a.IsCompleted());
  EXPECT_STREQ(a.GetTextId().Data(), "c");
  a.SetCompleted();
  EXPECT_EQ(a.GetCount(), 3u) << "SetCompleted sets the count to maxCount";
  EXPECT_EQ(Calls(), "complete:a");
}

// The third step of 'b' (maxCount 3) calls onComplete instead of onIncrement. 'a' has the default
// maxCount of 1, so its single step is a completion with no onIncrement.
TEST_F(AchievementTest, AOneStepAchievementCallsOnCompleteOnlyAndThenIgnoresEvents) {
  ASSERT_TRUE(Load("{id = 'a', events = {ISpyFinished = kGameEventActionDefault},"
                   " onIncrement = Recorder('inc'), onComplete = Recorder('complete')},"
                   "{id = 'b', maxCount = 3, events = {ISpyFinished = kGameEventActionDefault},"
                   " onIncrement = Recorder('inc'), onComplete = Recorder('complete')}"));
  // Four events arrive; 'a' uses the first, 'b' the next three, and the fourth event reaches only
  // completed achievements.
  for (int i = 0; i < 4; ++i) mManager->SendEvent(kGameEventISpyFinished, "scene");
  EXPECT_TRUE(Get("a").IsCompleted());
  EXPECT_EQ(Get("b").GetCount(), 3u);
  // Events go in id order: "a" completes first, then "b" counts up.
  EXPECT_EQ(Calls(), "complete:a inc:b inc:b complete:b");
  Get("a").SetCompleted();
  EXPECT_EQ(Calls(), "complete:a inc:b inc:b complete:b") << "already complete: no call";
}

// The event masks turn the shared logic into a state machine. A finish counts only while the logic
// is started and not paused. A fail stops the logic, a reset zeroes the count and stops it, and
// while paused every action except unpause is ignored.
TEST_F(AchievementTest, ThePlainLogicCountsFinishesAfterAStartUntilAFailResetOrPause) {
  ASSERT_TRUE(Load("{id = 'a', maxCount = 10, events = {ISpyStarted = kGameEventActionStart,"
                   " ISpyFinished = kGameEventActionFinish, ISpyExited = kGameEventActionFail,"
                   " ISpyHintUsed = kGameEventActionReset, ISpyEntered = kGameEventActionPause,"
                   " ISpyItemFound = kGameEventActionUnpause, MiniGameSkipped = kGameEventActionNone}}"));
  // The event kind sent, then the count and logic flags expected after it.
  struct Step {
    int kind;
    unsigned count;
    bool started;
    bool paused;
  };
  const Step steps[] = {
      {kGameEventISpyFinished, 0, false, false},   // no start yet
      {kGameEventISpyItemFound, 0, false, false},  // an unpause does not start
      {kGameEventISpyStarted, 0, true, false},
      {kGameEventISpyFinished, 1, true, false},
      {kGameEventISpyFinished, 2, true, false},  // still started
      {kGameEventMiniGameSkipped, 2, true, false},
      {kGameEventISpyExited, 2, false, false},  // fail
      {kGameEventISpyFinished, 2, false, false},
      {kGameEventISpyStarted, 2, true, false},
      {kGameEventISpyEntered, 2, true, true},  // pause
      {kGameEventISpyFinished, 2, true, true},
      {kGameEventISpyExited, 2, true, true},  // paused: even a fail is ignored
      {kGameEventISpyItemFound, 2, true, false},
      {kGameEventISpyFinished, 3, true, false},
      {kGameEventISpyHintUsed, 0, false, false},  // reset: count 0 and stopped
      {kGameEventISpyFinished, 0, false, false},
      {kGameEventISpyStarted, 0, true, false},
      {kGameEventISpyFinished, 1, true, false},
  };
  TAchievement& a = Get("a");
  int index = 0;
  for (const Step& step : steps) {
    // The argument is empty, but with globalLogic defaulting to true the shared logic takes every
    // event.
    mManager->SendEvent(step.kind, "");
    EXPECT_EQ(a.GetCount(), step.count) << "step " << index;
    EXPECT_EQ(a.GetSharedLogic()->IsStarted(), step.started) << "step " << index;
    EXPECT_EQ(a.GetSharedLogic()->IsPaused(), step.paused) << "step " << index;
    ++index;
  }
  // Reset of the achievement itself leaves the logic alone.
  a.Reset();
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_TRUE(a.GetSharedLogic()->IsStarted());
}

// The timed logic keeps at most maxEventsCount event times. When the series is full and spans no
// more than maxTime, the count goes up and the series is cleared; otherwise the oldest time is
// dropped. With maxEventsCount 1 every event counts, and with 0 none does.
TEST_F(AchievementTest, TheTimedLogicCountsWhenItsLastEventsFallWithinMaxTime) {
  ASSERT_TRUE(Load("TimedAchievement{id = 't', maxCount = 5, maxEventsCount = 3, maxTime = 10,"
                   " events = {ISpyItemFound = kGameEventActionDefault}},"
                   "TimedAchievement{id = 'one', maxCount = 5, maxEventsCount = 1,"
                   " events = {ISpyItemFound = kGameEventActionDefault}},"
                   "TimedAchievement{id = 'never', maxEventsCount = 0, maxTime = 1000,"
                   " events = {ISpyItemFound = kGameEventActionDefault}}"));
  // The static_cast relies on a TimedAchievement's shared logic being a TTimedAchievementLogic.
  auto times = [&] {
    return static_cast<TTimedAchievementLogic*>(Get("t").GetSharedLogic())->GetEventTimes();
  };
  // These are absolute times in seconds; the loop advances the timer by the gap from the previous
  // event.
  const double at[] = {0, 4, 12};
  double now = 0;
  for (double time : at) {
    AdvanceSeconds(time - now);
    now = time;
    mManager->SendEvent(kGameEventISpyItemFound, "s");
  }
  EXPECT_EQ(Get("t").GetCount(), 0u) << "0 to 12 is more than 10 s";
  EXPECT_EQ(times(), (std::deque<float>{4.0f, 12.0f})) << "the oldest time is dropped";
  AdvanceSeconds(1);
  mManager->SendEvent(kGameEventISpyItemFound, "s");
  // The series {4, 12, 13} spans 9 s, which is within 10, so it counts one step.
  EXPECT_EQ(Get("t").GetCount(), 1u) << "4 to 13 is within 10 s";
  EXPECT_TRUE(times().empty()) << "a new series begins";
  EXPECT_EQ(Get("one").GetCount(), 4u) << "one event in a series counts every event";
  EXPECT_EQ(Get("never").GetCount(), 0u);
}

// With globalLogic false, each argument gets its own logic, made on its first event, and each
// logic keeps its own clock of unpaused time only. For s1 the clock runs 50 s, then a 1000 s pause
// and a 500 s global timer pause that are both skipped, then 60 s. Its start at 0 and finish at
// 110 are two events within 120 s, so the count is 1.
TEST_F(AchievementTest, ATimedLogicPerSceneCountsOnlyShownTime) {
  ASSERT_TRUE(Load("TimedAchievement{id = 'fast', maxCount = 5, maxEventsCount = 2, maxTime = 120,"
                   " globalLogic = false, events = {ISpyStarted = kGameEventActionStart,"
                   " ISpyExited = kGameEventActionPause, ISpyEntered = kGameEventActionUnpause,"
                   " ISpyFinished = kGameEventActionFinish}}"));
  TAchievement& fast = Get("fast");
  // The first showing: started, then entered (which resumes nothing).
  mManager->SendEvent(kGameEventISpyStarted, "s1");
  mManager->SendEvent(kGameEventISpyEntered, "s1");
  // One logic is expected, because both events so far named s1.
  ASSERT_EQ(fast.GetArgumentLogicCount(), 1);
  auto* s1 = static_cast<TTimedAchievementLogic*>(fast.FindArgumentLogic("s1"));
  ASSERT_NE(s1, nullptr);
  // Start recorded time 0 as an event time; the unpause from ISpyEntered recorded none.
  EXPECT_EQ(s1->GetEventTimes(), (std::deque<float>{0.0f}));
  AdvanceSeconds(50);
  mManager->SendEvent(kGameEventISpyExited, "s1");
  EXPECT_TRUE(s1->IsPaused());
  AdvanceSeconds(1000);
  mManager->SendEvent(kGameEventISpyEntered, "s1");
  // Paused game timers do not count either.
  TGameTimer::PauseAll(true);
  AdvanceSeconds(500);
  TGameTimer::PauseAll(false);
  // Another scene meanwhile: its own logic, made on first use.
  mManager->SendEvent(kGameEventISpyStarted, "s2");
  AdvanceSeconds(60);
  mManager->SendEvent(kGameEventISpyFinished, "s1");
  EXPECT_EQ(fast.GetCount(), 1u) << "50 + 60 shown seconds";
  EXPECT_FLOAT_EQ(s1->GetElapsed(), 110.0f);
  auto* s2 = static_cast<TTimedAchievementLogic*>(fast.FindArgumentLogic("s2"));
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(s2->GetEventTimes(), (std::deque<float>{0.0f})) << "s1's events never reach s2";
  EXPECT_EQ(fast.GetArgumentLogicCount(), 2);
  AdvanceSeconds(200);
  mManager->SendEvent(kGameEventISpyFinished, "s2");
  // s2 started while s1 had 60 s left, then 200 s more passed, so its start-to-finish span of 260
  // s exceeds 120 s and nothing is counted.
  EXPECT_EQ(fast.GetCount(), 1u) << "s2's span is 260 s";
}

// Each occurrence of a known placeholder is replaced, even when repeated. Placeholders the
// achievement's kind lacks, such as <seconds> on a plain one, and unknown ones stay as written.
// The timed entry has the default count 0 and maxCount 1, and 90 s is 1.5 minutes.
TEST_F(AchievementTest, FormatTextReplacesEveryPlaceholderOfItsKind) {
  ASSERT_TRUE(Load("{id = 'a', count = 1, maxCount = 3},"
                   "TimedAchievement{id = 't', maxTime = 90, maxEventsCount = 3}"));
  struct Case {
    const char* id;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"a", "<count>/<maxCount>", "1/3"},
      {"a", "<count><count> <seconds> <other>", "11 <seconds> <other>"},
      {"t", "<seconds>", "90"},
      {"t", "<minutes>", "2"},  // "%.0f" of 1.5
      {"t", "<maxEventsCount> in <seconds> s, <count>/<maxCount>", "3 in 90 s, 0/1"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Get(c.id).FormatText(c.text).Data(), c.expected) << c.text;
  }
}

TEST_F(AchievementTest, TextsAreTheLocalisedLabelsFormatted) {
  VK50::TStringTable strings;
  // Each row maps its first Data cell to its second; the escaped brackets become the placeholders
  // that GetText fills.
  const char xml[] =
      "<Table><Row><Data>found</Data><Data>Found &lt;count&gt; of &lt;maxCount&gt;</Data></Row>"
      "<Row><Data>alert</Data><Data>All &lt;maxCount&gt;!</Data></Row></Table>";
  // Subtracting 1 from sizeof leaves out the array's terminating NUL.
  ASSERT_TRUE(strings.ParseBytes(xml, sizeof(xml) - 1, "strings"));
  SetAchievementStringTable(&strings);
  ASSERT_TRUE(Load("{id = 'a', maxCount = 3, progressTextId = 'found', alertCompletedTextId = 'alert'}"));
  TAchievement& a = Get("a");
  // At count 0 no defaultTextId is given, so the label is empty.
  EXPECT_STREQ(a.GetText().Data(), "") << "an empty label is not looked up";
  a.Increment();
  EXPECT_STREQ(a.GetText().Data(), "Found 1 of 3");
  // Without alertProgressTextId, the progress alert uses progressTextId.
  EXPECT_STREQ(a.GetAlertText().Data(), "Found 1 of 3");
  a.SetCompleted();
  EXPECT_STREQ(a.GetAlertText().Data(), "All 3!");
}

// A timed achievement's saved seconds (its series' elapsed time and event
// times, shared and per argument): each damaged in place is refused; each
// at its bounds loads and counts on (SavedNumbers.h).
TEST_F(AchievementTest, EverySavedTimeIsHeldInItsRange) {
  // There are two timed achievements, one on the shared logic and one per scene, each fed the same
  // two finds 4 s apart in s1.
  ASSERT_TRUE(Load("TimedAchievement{id = 't', maxCount = 5, maxEventsCount = 3, maxTime = 10,"
                   " events = {ISpyItemFound = kGameEventActionDefault}},"
                   "TimedAchievement{id = 'scene', maxCount = 5, maxEventsCount = 3, maxTime = 10, globalLogic = false,"
                   " events = {ISpyItemFound = kGameEventActionDefault}}"));
  for (double step : {0.0, 4.0}) {
    AdvanceSeconds(step);
    mManager->SendEvent(kGameEventISpyItemFound, "s1");
  }
  for (const char* id : {"t", "scene"}) {
    // Each record pairs the achievement's Serialize and Deserialize with a continuation step for
    // saved_numbers::Check.
    const saved_numbers::TRecord record{
        id, [&](VK50::TBuffer& buffer) { Get(id).Serialize(buffer); },
        [&](VK50::TBuffer& buffer) { return Get(id).Deserialize(buffer); },
        [&] {
          // A third find 1 s later gives the series times 0, 4 and 5, three events within 10 s.
          AdvanceSeconds(1);
          mManager->SendEvent(kGameEventISpyItemFound, "s1");
        },
        ""};
    LogCapture log;
    EXPECT_FALSE(saved_numbers::Check(record, log).empty());
  }
}

}  // namespace
