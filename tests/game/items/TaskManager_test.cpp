// The game-task manager: its Lua functions, the listener's calls, the saved
// layout byte for byte, and damaged lists loading nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AniTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "game/items/TGameTaskManager.h"

using namespace VK50;

namespace {

// Writes each listener call as a string, so a test can compare the whole sequence of calls in
// order.
class Recorder : public TGameTaskManager::TTaskListener {
 public:
  void OnTaskCompleted(TGameTask& task) override { calls.push_back("completed " + Name(task)); }
  void OnTaskAdded(TGameTask& task) override { calls.push_back("added " + Name(task)); }
  void OnTaskRemoved(TGameTask& task) override { calls.push_back("removed " + Name(task)); }
  void OnTasksCleared() override { calls.push_back("cleared"); }
  void OnTasksLoaded() override { calls.push_back("loaded"); }
  static std::string Name(const TGameTask& task) { return task.GetName().Data(); }
  std::vector<std::string> calls;
};

// The manager is a single shared instance, so SetUp registers its Lua functions and empties its
// list before each test.
class TaskManagerTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    mTasks.RegisterBindings(Lua());
    mTasks.ClearTasks();
  }
  void TearDown() override {
    // The listener is dropped before ClearTasks, so the recorder, which is destroyed with the
    // fixture, does not hear the clear.
    TGameTaskManager::ClearListener(&mRecorder);
    mTasks.ClearTasks();
    AniTest::TearDown();
  }
  // Copies the manager's saved bytes out of a fresh buffer.
  std::vector<std::uint8_t> Saved() {
    TBuffer buffer;
    mTasks.Save(buffer);
    return {buffer.GetData(), buffer.GetData() + buffer.GetSize()};
  }

  TGameTaskManager& mTasks = TGameTaskManager::Get();
  Recorder mRecorder;
};

TEST_F(TaskManagerTest, TheLuaFunctionsAddCompleteAndClearAndTheListenerHearsEachChange) {
  // Without a game controller no listener is taken.
  TGameTaskManager::SetListener(&mRecorder);
  // Before StartGame there is no game controller, so the listener is refused.
  EXPECT_EQ(mTasks.GetListener(), nullptr);
  StartGame();
  TGameTaskManager::SetListener(&mRecorder);
  ASSERT_EQ(mTasks.GetListener(), &mRecorder);

  // A second Add of 'a' keeps the first text and reports nothing; 'b' added without a text has an
  // empty one.
  RunLua("GameTask_Add('a', 'task_a') GameTask_Add('a', 'other') GameTask_Add('b')");
  // Completing 'b' twice reports twice; an unknown name adds no task and reports nothing.
  RunLua("GameTask_SetCompleted('b') GameTask_SetCompleted('b') GameTask_SetCompleted('none')");
  ASSERT_EQ(mTasks.GetTasks().size(), 2u);
  EXPECT_STREQ(mTasks.Find("a")->GetText().Data(), "task_a") << "the first text stays";
  EXPECT_STREQ(mTasks.Find("b")->GetText().Data(), "");
  EXPECT_TRUE(mTasks.Find("b")->IsCompleted());
  EXPECT_EQ(mTasks.Find("none"), nullptr);
  RunLua("GameTask_ClearTasks()");
  EXPECT_TRUE(mTasks.GetTasks().empty());
  EXPECT_EQ(mRecorder.calls, (std::vector<std::string>{"added a", "added b", "completed b", "completed b", "cleared"}));

  // Another listener is not cleared by this one; this one is.
  Recorder other;
  TGameTaskManager::SetListener(&other);
  // ClearListener removes only the listener it is given.
  TGameTaskManager::ClearListener(&mRecorder);
  EXPECT_EQ(mTasks.GetListener(), &other);
  TGameTaskManager::ClearListener(&other);
  EXPECT_EQ(mTasks.GetListener(), nullptr);
  // Clearing without a listener only empties the list.
  mTasks.Add("c", "t");
  mTasks.ClearTasks();
  EXPECT_TRUE(mTasks.GetTasks().empty());
}

TEST_F(TaskManagerTest, TwoTasksTheSecondCompletedSaveByteForByteAndLoadBack) {
  mTasks.Add("n1", "t1");
  mTasks.Add("n2", "text2");
  mTasks.SetCompleted("n2");
  // A 32-bit little-endian count, then for each task a 32-bit length followed by the name bytes,
  // the same for the text, and one completion byte, with no terminators.
  const std::vector<std::uint8_t> expected = {
      2, 0, 0, 0,                                   // count
      2, 0, 0, 0, 'n', '1', 2, 0, 0, 0, 't', '1', 0,  // name, text, not completed
      2, 0, 0, 0, 'n', '2', 5, 0, 0, 0, 't', 'e', 'x', 't', '2', 1,
  };
  const std::vector<std::uint8_t> saved = Saved();
  EXPECT_EQ(saved, expected);

  StartGame();
  TGameTaskManager::SetListener(&mRecorder);
  mTasks.ClearTasks();
  TBuffer buffer;
  buffer.AppendBytes(saved.data(), static_cast<std::int32_t>(saved.size()));
  buffer.SetPosition(0);
  ASSERT_TRUE(mTasks.Load(buffer));
  EXPECT_EQ(Saved(), expected);
  // Loading reports one clear and one load, not an add for each task.
  EXPECT_EQ(mRecorder.calls, (std::vector<std::string>{"cleared", "loaded"}));
}

TEST_F(TaskManagerTest, ADamagedListLoadsNothing) {
  mTasks.Add("n1", "t1");
  const std::vector<std::uint8_t> good = Saved();
  mTasks.ClearTasks();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Drops the final completion byte.
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> longName = good;
  // Byte 4 is the low byte of the first name's length, which now reads 127.
  longName[4] = 0x7f;  // the first name's length far past the end
  const Case cases[] = {
      {"empty", {}},
      {"a negative count", {0xff, 0xff, 0xff, 0xff}},
      {"a count past the bytes left", {0x00, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cut short", cut},
      {"a length past the end", longName},
  };
  for (const Case& c : cases) {
    TBuffer buffer;
    if (!c.bytes.empty()) buffer.AppendBytes(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
    buffer.SetPosition(0);
    // Empties the log taken so far, so Contains sees only this case's message.
    mLog.Take();
    EXPECT_FALSE(mTasks.Load(buffer)) << c.what;
    EXPECT_TRUE(mTasks.GetTasks().empty()) << c.what;
    EXPECT_TRUE(mLog.Contains("ERROR: TGameTaskManager: damaged task list, no task loaded")) << c.what;
  }
}

}  // namespace
