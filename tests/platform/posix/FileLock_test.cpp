// Locks between processes: another process holding a lock file or a folder,
// and what is planted at a lock file's name.
#include "platform/posix/FileLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/common/ChildTest.h"
#include "TempHome.h"
#include "platform/posix/test_api.h"

using platform_posix::FileLock;
using platform_posix::FolderLock;
using child_test::LockHolder;

namespace {

class Locks : public ::testing::Test {
 protected:
  // The product waits seconds; here the wait is short. Only its end is
  // checked, never how long it took.
  void SetUp() override { platform_test::SetLockWaitLimit(20); }
  void TearDown() override {
    platform_test::UseDefaultLockWaitLimit();
    platform_test::SetFolderFlockMissing(false);
    platform_test::SetRecordLocksMissing(false);
  }

  TempHome mHome;
};

TEST_F(Locks, ALockFileHeldByAnotherProcessIsWaitedForABoundedTime) {
  const std::string path = mHome.Path() + "/data.lock";
  LockHolder holder(path, LockHolder::kFile);
  ASSERT_TRUE(holder.Holding());
  {
    const FileLock lock(path);
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(lock.TimedOut());
    // Tried once, without a wait: the holder is told apart from a failure.
    const FileLock once(path, false);
    EXPECT_FALSE(once.Held());
    EXPECT_TRUE(once.TimedOut());
  }
  holder.Release();
  const FileLock lock(path);
  EXPECT_TRUE(lock.Held());
  EXPECT_FALSE(lock.TimedOut());
  // Held here, a second lock in this process waits as another process would.
  const FileLock second(path);
  EXPECT_FALSE(second.Held());
}

// A link or a FIFO at the lock file's name is not used: neither the link's
// target nor the FIFO is opened (the FIFO would block the open), and the
// failure is not taken for a holder.
TEST_F(Locks, ALinkOrFifoAtTheLockFileNameIsNotUsed) {
  const std::string link = mHome.Path() + "/link.lock";
  const std::string target = mHome.Path() + "/target";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const std::string fifo = mHome.Path() + "/fifo.lock";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {link, fifo}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(child_test::RunBodyInChild([&] {
                const FileLock lock(path);
                return lock.Held() || lock.TimedOut() ? 1 : 0;
              }),
              0)
        << "1: used; -1: blocked";
  }
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link's target was made";
}

TEST_F(Locks, AFolderIsHeldByOneProcessAtATime) {
  const std::string folder = mHome.Path() + "/profile";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  {
    LockHolder holder(folder, LockHolder::kFolder);
    ASSERT_TRUE(holder.Holding());
    const FolderLock lock(folder);
    EXPECT_EQ(lock.GetState(), FolderLock::State::kHeldElsewhere);
  }
  const FolderLock lock(folder);
  EXPECT_EQ(lock.GetState(), FolderLock::State::kHeld);
  EXPECT_EQ(child_test::RunBodyInChild([&] {
              return FolderLock(folder).GetState() == FolderLock::State::kHeldElsewhere ? 0 : 1;
            }),
            0);
  EXPECT_EQ(FolderLock(folder + "/missing").GetState(), FolderLock::State::kUnavailable);
}

// Where the folder has no flock (network homes), its lock file guards it
// instead, in this process and in another.
TEST_F(Locks, AFolderWithoutFlockIsHeldThroughItsLockFile) {
  const std::string folder = mHome.Path() + "/profile";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  platform_test::SetFolderFlockMissing(true);
  {
    const FolderLock lock(folder);
    EXPECT_EQ(lock.GetState(), FolderLock::State::kHeld);
    EXPECT_TRUE(lock.UsesLockFile());
    EXPECT_EQ(FolderLock(folder).GetState(), FolderLock::State::kHeldElsewhere);
    EXPECT_EQ(child_test::RunBodyInChild([&] {
                return FolderLock(folder).GetState() == FolderLock::State::kHeldElsewhere ? 0 : 1;
              }),
              0);
  }
  EXPECT_EQ(FolderLock(folder).GetState(), FolderLock::State::kHeld) << "released with its holder";
}

// Without flock, anything but a regular file at the lock file's name would
// leave the folder unguarded: it is moved aside, the lock file is made in its
// place and held, and a second game in another process is refused. A link's
// target is neither made nor written.
TEST_F(Locks, AStrayObjectAtTheLockFileNameIsMovedAsideAndTheGuardHolds) {
  platform_test::SetFolderFlockMissing(true);
  const std::string victim = mHome.Path() + "/victim.txt";
  WriteFile(victim, "the player's file");
  const std::string missing = mHome.Path() + "/missing";
  struct Stray {
    const char* what;
    std::function<int(const std::string& at)> make;
    mode_t kind;
  };
  const Stray strays[] = {
      {"link", [&](const std::string& at) { return symlink(victim.c_str(), at.c_str()); }, S_IFLNK},
      {"dangling link", [&](const std::string& at) { return symlink(missing.c_str(), at.c_str()); }, S_IFLNK},
      {"folder", [](const std::string& at) { return mkdir(at.c_str(), 0755); }, S_IFDIR},
      {"FIFO", [](const std::string& at) { return mkfifo(at.c_str(), 0600); }, S_IFIFO},
  };
  int index = 0;
  for (const Stray& stray : strays) {
    SCOPED_TRACE(stray.what);
    const std::string folder = mHome.Path() + "/profile" + std::to_string(++index);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string name = folder + "/" + FolderLock::kFolderLockFileName;
    ASSERT_EQ(stray.make(name), 0);
    const FolderLock lock(folder);
    EXPECT_EQ(lock.GetState(), FolderLock::State::kHeld);
    EXPECT_EQ(lock.MovedAside(), name + ".bad");
    struct stat info;
    ASSERT_EQ(lstat((name + ".bad").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, stray.kind);
    ASSERT_EQ(lstat(name.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(child_test::RunBodyInChild([&] {
                return FolderLock(folder).GetState() == FolderLock::State::kHeldElsewhere ? 0 : 1;
              }),
              0)
        << "a second game let in";
  }
  EXPECT_EQ(ReadWholeFile(victim), "the player's file");
  EXPECT_NE(access(missing.c_str(), F_OK), 0) << "the dangling link's target was made";
}

// Where no lock can be had at all, or the stray object cannot be moved (every
// name beside it taken), the lock is unavailable, never taken for held
// elsewhere nor for held.
TEST_F(Locks, AFolderWithoutAnyLockIsUnavailable) {
  const std::string folder = mHome.Path() + "/profile";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  platform_test::SetFolderFlockMissing(true);
  platform_test::SetRecordLocksMissing(true);
  EXPECT_EQ(FolderLock(folder).GetState(), FolderLock::State::kUnavailable);
  platform_test::SetRecordLocksMissing(false);

  const std::string name = folder + "/" + FolderLock::kFolderLockFileName;
  ASSERT_EQ(unlink(name.c_str()), 0);
  ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
  for (const char* suffix : {".bad", ".bad2", ".bad3", ".bad4", ".bad5", ".bad6", ".bad7", ".bad8", ".bad9"})
    WriteFile(name + suffix, "kept");
  const FolderLock lock(folder);
  EXPECT_EQ(lock.GetState(), FolderLock::State::kUnavailable);
  EXPECT_TRUE(lock.MovedAside().empty());
  EXPECT_TRUE(IsFolder(name));
}

}  // namespace
