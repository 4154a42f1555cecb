// Several writers of one preferences file: storages in this process taking
// turns, child processes committing at the same time or saving one player,
// and a lock kept by another process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/common/TempGameFolder.h"
#include "tests/common/ChildTest.h"
#include "core/foundation/TPrefsStorage.h"
#include "platform/posix/test_api.h"

using namespace VK50;

extern char** environ;

namespace {

const char* const kKey = "test key for the preferences file";

std::set<std::string> PlayerNames(const TPrefsStorage& storage) {
  std::set<std::string> names;
  for (int i = 0; i < storage.GetUserCount(); ++i)
    if (const std::string* name = storage.GetUser(i, "name")) names.insert(*name);
  return names;
}

int PlayerIndex(const TPrefsStorage& storage, const std::string& name) {
  for (int i = 0; i < storage.GetUserCount(); ++i)
    if (const std::string* own = storage.GetUser(i, "name"); own != nullptr && *own == name) return i;
  return -1;
}

class PrefsWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_test::CaptureDebugOutput(true);
    platform_test::TakeDebugOutput();
  }
  void TearDown() override { platform_test::CaptureDebugOutput(false); }

  std::string File() const { return mFolder.Path("user/prefsdb2.dat"); }

  TempGameFolder mFolder;
};

TEST_F(PrefsWriters, EachCommitAddsItsOwnChangesToWhatTheOtherCommitted) {
  TPrefsStorage first(File().c_str(), kKey, "");
  TPrefsStorage second(File().c_str(), kKey, "");
  first.SetUser(0, "name", "ann");
  first.SetUser(1, "name", "bob");
  ASSERT_TRUE(first.Commit());

  // The second storage read the file before either player existed.
  second.SetGlobal("volume", "7");
  second.SetUser(0, "name", "cat");
  ASSERT_TRUE(second.Commit());
  EXPECT_EQ(PlayerNames(second), (std::set<std::string>{"ann", "bob", "cat"}));

  // A player the other writer added is changed and removed by its identity,
  // whatever its index here.
  first.SetGlobal("music", "3");
  first.SetUser(PlayerIndex(first, "bob"), "level", "4");
  first.RemoveUser(PlayerIndex(first, "ann"));  // commits
  EXPECT_EQ(PlayerNames(first), (std::set<std::string>{"bob", "cat"}));

  // A value set for a player that the other writer removed goes with it.
  second.SetUser(PlayerIndex(second, "ann"), "level", "9");
  second.SetGlobal("music", "5");  // the later commit wins a shared key
  ASSERT_TRUE(second.Commit());

  TPrefsStorage reader(File().c_str(), kKey, "");
  EXPECT_EQ(PlayerNames(reader), (std::set<std::string>{"bob", "cat"}));
  EXPECT_EQ(*reader.GetUser(PlayerIndex(reader, "bob"), "level"), "4");
  EXPECT_EQ(reader.GetUser(PlayerIndex(reader, "cat"), "level"), nullptr);
  EXPECT_EQ(*reader.GetGlobal("volume"), "7");
  EXPECT_EQ(*reader.GetGlobal("music"), "5");
}

TEST_F(PrefsWriters, AFileAnotherWriterLeftUnreadableIsNotOverwritten) {
  TPrefsStorage storage(File().c_str(), kKey, "");
  storage.SetGlobal("a", "1");
  ASSERT_TRUE(storage.Commit());
  const std::string foreign = "HMPREFS1 sealed under some other key, or damaged";
  mFolder.Write("user/prefsdb2.dat", foreign);
  storage.SetGlobal("a", "2");
  EXPECT_FALSE(storage.Commit());
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat"), foreign);
}

// Two games on one player (without the guard of the data folder between
// them, as with an older copy or a tool): A takes the key in the close-up
// and saves; B, which never saw that, goes to the pond and saves. Each
// player's values are one saved game: the file holds B's whole save (the key
// still on its shelf), never A's close-up beside B's common blob, where the
// key would be nowhere. A's own install values and players survive.
TEST_F(PrefsWriters, AProcessSavingAPlayerWritesItsWholeSaveNeverAMixOfTwo) {
  {
    TPrefsStorage start(File().c_str(), kKey, "");
    start.SetUser(0, "closeup", "key on the shelf");
    start.SetUser(0, "common", "inventory without the key");
    ASSERT_TRUE(start.Commit());
  }
  TPrefsStorage b(File().c_str(), kKey, "");
  const int a = child_test::RunBodyInChild([&] {
    TPrefsStorage game(File().c_str(), kKey, "");
    game.SetUser(0, "closeup", "shelf empty");
    game.SetUser(0, "common", "inventory with the key");
    game.SetUser(1, "name", "added by A");
    game.SetGlobal("volume", "3");
    return game.Commit() ? 0 : 1;
  });
  ASSERT_EQ(a, 0);
  b.SetUser(0, "pond", "at the pond");
  b.SetUser(0, "common", "inventory without the key, at the pond");
  ASSERT_TRUE(b.Commit());

  TPrefsStorage reader(File().c_str(), kKey, "");
  ASSERT_EQ(reader.GetUserCount(), 2);
  EXPECT_EQ(*reader.GetUser(0, "common"), "inventory without the key, at the pond");
  EXPECT_EQ(*reader.GetUser(0, "closeup"), "key on the shelf");
  EXPECT_EQ(*reader.GetUser(0, "pond"), "at the pond");
  EXPECT_EQ(*reader.GetUser(1, "name"), "added by A");
  EXPECT_EQ(*reader.GetGlobal("volume"), "3");
}

// Another process keeps the lock file: opening reads the file without
// waiting for it, and a commit fails with one log line, leaving the file as
// it was, until the lock is free again.
TEST_F(PrefsWriters, ALockKeptByAnotherProcessFailsTheCommitInsteadOfHangingIt) {
  {
    TPrefsStorage start(File().c_str(), kKey, "");
    start.SetGlobal("saved", "before");
    ASSERT_TRUE(start.Commit());
  }
  const std::string before = mFolder.Read("user/prefsdb2.dat");
  platform_test::SetLockWaitLimit(20);  // the product waits seconds
  child_test::LockHolder holder(File() + ".lock", child_test::LockHolder::kFile);
  ASSERT_TRUE(holder.Holding());
  TPrefsStorage storage(File().c_str(), kKey, "");
  EXPECT_EQ(*storage.GetGlobal("saved"), "before");
  EXPECT_TRUE(storage.CanWrite());
  storage.SetGlobal("saved", "after");
  platform_test::TakeDebugOutput();
  EXPECT_FALSE(storage.Commit());
  const std::vector<std::string> lines = platform_test::TakeDebugOutput();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("another process kept"), std::string::npos) << lines[0];
  EXPECT_EQ(mFolder.Read("user/prefsdb2.dat"), before);

  holder.Release();
  EXPECT_TRUE(storage.Commit());
  platform_test::UseDefaultLockWaitLimit();
  TPrefsStorage reader(File().c_str(), kKey, "");
  EXPECT_EQ(*reader.GetGlobal("saved"), "after");
}

// A process that keeps the lock costs one wait, not one per save: after a
// wait that ran out, commits try the lock once and fail at once, until one
// finds it free; from then on the lock is waited for again.
TEST_F(PrefsWriters, AfterAWaitThatRanOutCommitsDoNotWaitUntilTheLockIsFree) {
  const auto commitLog = [](TPrefsStorage& storage, const char* value, bool& committed) {
    storage.SetGlobal("saved", value);
    platform_test::TakeDebugOutput();
    committed = storage.Commit();
    std::string log;
    for (const std::string& line : platform_test::TakeDebugOutput()) log += line;
    return log;
  };
  bool committed = false;
  TPrefsStorage storage(File().c_str(), kKey, "");
  platform_test::SetLockWaitLimit(20);  // the product waits seconds
  auto holder = std::make_unique<child_test::LockHolder>(File() + ".lock", child_test::LockHolder::kFile);
  ASSERT_TRUE(holder->Holding());
  EXPECT_NE(commitLog(storage, "1", committed).find("kept the lock file for 20 ms"), std::string::npos);
  EXPECT_FALSE(committed);
  // A wait now would take a minute and log it: only a commit that waits
  // again meets it.
  platform_test::SetLockWaitLimit(60000);
  for (const char* value : {"2", "3"}) {
    const std::string log = commitLog(storage, value, committed);
    EXPECT_FALSE(committed);
    EXPECT_NE(log.find("another process kept the lock file past an earlier wait and still holds it"),
              std::string::npos)
        << log;
  }
  holder.reset();
  EXPECT_EQ(commitLog(storage, "4", committed), "");
  EXPECT_TRUE(committed);
  platform_test::SetLockWaitLimit(20);
  holder = std::make_unique<child_test::LockHolder>(File() + ".lock", child_test::LockHolder::kFile);
  ASSERT_TRUE(holder->Holding());
  EXPECT_NE(commitLog(storage, "5", committed).find("kept the lock file for 20 ms"), std::string::npos);
  EXPECT_FALSE(committed);
  platform_test::UseDefaultLockWaitLimit();
}

// A commit killed mid-way leaves its temporary files. The next opening
// that takes the lock removes every one of the file's own temporaries,
// whatever process number they carry (one of a live process too: numbers
// are reused), and nothing else; without the lock (another process in the
// middle of a commit) it removes none.
TEST_F(PrefsWriters, AnOpeningUnderTheLockRemovesTheTemporariesACommitLeft) {
  {
    TPrefsStorage start(File().c_str(), kKey, "");
    start.SetGlobal("saved", "before");
    ASSERT_TRUE(start.Commit());
  }
  const std::vector<std::string> own = {
      "prefsdb2.dat.tmp." + std::to_string(getpid()), "prefsdb2.dat.tmp." + std::to_string(getppid()),
      "prefsdb2.dat.bak.tmp.1", "prefsdb2.dat.tmp.4194304999", "prefsdb2.dat.tmp." + std::to_string(getpid()) + ".3"};
  const std::vector<std::string> others = {"prefsdb2.dat.tmp.12x", "prefsdb2.dat.tmp.", "prefsdb2.dat.tmpfile",
                                           "prefsdb2.dat.tmp.1.2.3", "other.dat.tmp.5", "prefsdb2.dat.bad"};
  const auto plant = [&] {
    for (const std::vector<std::string>* names : {&own, &others})
      for (const std::string& name : *names) mFolder.Write("user/" + name, "left");
  };
  // The names of the list that are there.
  const auto left = [&](const std::vector<std::string>& names) {
    std::string found;
    for (const std::string& name : names)
      if (mFolder.Exists("user/" + name)) found += name + " ";
    return found;
  };
  const auto all = [](const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += name + " ";
    return joined;
  };

  plant();
  {
    platform_test::SetLockWaitLimit(20);  // the product waits seconds
    child_test::LockHolder holder(File() + ".lock", child_test::LockHolder::kFile);
    ASSERT_TRUE(holder.Holding());
    TPrefsStorage storage(File().c_str(), kKey, "");
    EXPECT_EQ(*storage.GetGlobal("saved"), "before");
    platform_test::UseDefaultLockWaitLimit();
  }
  EXPECT_EQ(left(own), all(own)) << "removed without the lock";

  TPrefsStorage storage(File().c_str(), kKey, "");
  EXPECT_EQ(*storage.GetGlobal("saved"), "before");
  EXPECT_EQ(left(own), "");
  EXPECT_EQ(left(others), all(others));
}

// The writer role: in a child process started from this test binary with the
// variable set ("<user folder>|<name>|<ready fd>|<go fd>"), before any test
// would run. It opens the file, says it is ready, waits for the go, then
// commits a value of its own 300 times, adds a player every 60 commits and
// at the end removes its first player. Its exit status counts failed
// commits.
constexpr const char* kWriterVariable = "HM_PREFS_TWO_WRITERS";

class TwoWritersRole : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* spec = getenv(kWriterVariable);
    if (spec == nullptr) return;
    std::vector<std::string> parts(1);
    for (const char* c = spec; *c != '\0'; ++c) {
      if (*c == '|') {
        parts.emplace_back();
      } else {
        parts.back() += *c;
      }
    }
    if (parts.size() != 4) std::_Exit(100);
    const std::string& name = parts[1];
    int failures = 0;
    {
      TPrefsStorage storage((parts[0] + "/prefsdb2.dat").c_str(), kKey, "");
      failures += storage.CanWrite() ? 0 : 1;
      char byte = 1;
      if (write(std::stoi(parts[2]), &byte, 1) != 1 || read(std::stoi(parts[3]), &byte, 1) != 1) std::_Exit(101);
      for (int i = 0; i < 300; ++i) {
        storage.SetGlobal((name + "." + std::to_string(i)).c_str(), std::to_string(i));
        if (i % 60 == 0) storage.SetUser(storage.GetUserCount(), "name", name + std::to_string(i));
        failures += storage.Commit() ? 0 : 1;
      }
      storage.RemoveUser(PlayerIndex(storage, name + "0"));
      failures += storage.Commit() ? 0 : 1;
    }
    std::_Exit(std::min(failures, 99));
  }
};
::testing::Environment* const gTwoWritersRole = ::testing::AddGlobalTestEnvironment(new TwoWritersRole);

TEST_F(PrefsWriters, TwoProcessesCommittingAtOnceKeepEveryValueOfBoth) {
  // Each child gets its ends of the pipes under these numbers, and no other.
  constexpr int kReadyFd = 201;
  constexpr int kGoFd = 200;
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
  posix_spawn_file_actions_adddup2(&actions, go[0], kGoFd);
  const std::vector<std::string> names = {"left", "right"};
  std::vector<pid_t> children;
  for (const std::string& name : names) {
    const std::string variable = std::string(kWriterVariable) + "=" + mFolder.Path("user") + "|" + name + "|" +
                                 std::to_string(kReadyFd) + "|" + std::to_string(kGoFd);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=PrefsWriters.TwoProcessesCommittingAtOnceKeepEveryValueOfBoth";
    char* argv[] = {self, filter, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data()), 0);
    children.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  close(go[0]);
  // Both have opened the file before either commits. The bound is far
  // beyond any start-up; only a writer that hangs reaches it.
  char bytes[2] = {};
  std::size_t got = 0;
  while (got < 2) {
    pollfd wait{ready[0], POLLIN, 0};
    if (poll(&wait, 1, 120000) <= 0) break;
    const ssize_t n = read(ready[0], bytes + got, 2 - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(got, 2u) << "a writer ended before it was ready";
  EXPECT_EQ(write(go[1], bytes, 2), 2);
  close(ready[0]);
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed commits";
  }

  TPrefsStorage reader(File().c_str(), kKey, "");
  int missing = 0;
  for (const std::string& name : names)
    for (int i = 0; i < 300; ++i) {
      const std::string* value = reader.GetGlobal((name + "." + std::to_string(i)).c_str());
      missing += value == nullptr || *value != std::to_string(i);
    }
  EXPECT_EQ(missing, 0);
  std::set<std::string> players;
  for (const std::string& name : names)
    for (int i = 60; i < 300; i += 60) players.insert(name + std::to_string(i));
  EXPECT_EQ(PlayerNames(reader), players);
}

}  // namespace
