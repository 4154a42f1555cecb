// Locks between processes: another process holding a lock file or a folder,
// and what is planted at a lock file's name.
#include "platform/posix/FileLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
// instead, in this process and in another; a link planted at the lock
// file's name is never followed.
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

  const std::string planted = mHome.Path() + "/planted";
  ASSERT_EQ(mkdir(planted.c_str(), 0755), 0);
  const std::string target = mHome.Path() + "/target";
  ASSERT_EQ(symlink(target.c_str(), (planted + "/" + FolderLock::kFolderLockFileName).c_str()), 0);
  EXPECT_EQ(FolderLock(planted).GetState(), FolderLock::State::kUnavailable);
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link's target was made";
}

}  // namespace
