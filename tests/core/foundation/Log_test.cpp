#include "core/foundation/Log.h"
#include "core/foundation/TFailure.h"
#include "platform/posix/test_api.h"
#include "tests/common/ChildTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

using namespace VK50;

namespace {

// A temporary user folder, a log with no file and no pending lines, and the
// debugger output captured.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/log_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    CloseLogFile();
    platform_test::CaptureDebugOutput(true);
    platform_test::TakeDebugOutput();
  }

  void TearDown() override {
    CloseLogFile();
    platform_test::CaptureDebugOutput(false);
    fs::remove_all(mDir);
  }

  void Open() { OpenLogFile(mDir.string().c_str()); }

  std::string FileBytes() const {
    std::ifstream in(mDir / "logfile.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path mDir;
};

TEST_F(LogFile, LinesLoggedBeforeTheFileOpensComeFirstWithCrLfEndings) {
  Log("first");
  Log("");
  Log("gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  Open();
  ASSERT_TRUE(fs::exists(mDir / "logfile.txt"));
  EXPECT_EQ(FileBytes(), "") << "opening writes nothing";
  Log("after");
  // Exactly the UTF-8 bytes of the lines: no signature, no conversion.
  EXPECT_EQ(FileBytes(), "first\r\n\r\ngr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\nafter\r\n");
  Log("next");
  EXPECT_EQ(FileBytes(), "first\r\n\r\ngr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\nafter\r\nnext\r\n");

  const std::vector<std::string> debugger = {"first\r\n", "\r\n", "gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\n",
                                             "after\r\n", "next\r\n"};
  EXPECT_EQ(platform_test::TakeDebugOutput(), debugger);
}

TEST_F(LogFile, FileStatesFollowOpenAndClose) {
  Open();
  Log("one");
  Open();  // a second start truncates the file
  Log("two");
  EXPECT_EQ(FileBytes(), "two\r\n");

  CloseLogFile();
  Log("three");  // collects in memory only
  EXPECT_EQ(FileBytes(), "two\r\n");
  Open();
  Log("four");
  EXPECT_EQ(FileBytes(), "three\r\nfour\r\n");
}

// A folder that cannot hold the file (missing, read-only, full): the log
// goes to stderr, starting with the lines held so far and the reason.
TEST_F(LogFile, AFolderThatCannotHoldTheFileSendsTheLogToStderr) {
  Log("held");
  ::testing::internal::CaptureStderr();
  const std::string missing = (mDir / "missing" / "folder").string();
  OpenLogFile(missing.c_str());
  Log("later");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "held\r\nERROR: the log: " + missing +
                     "/logfile.txt cannot be written: No such file or directory\r\nThe log goes to stderr.\r\n"
                     "later\r\n");
  EXPECT_EQ(GetPendingLogText(), "");
  Open();
  Log("written");
  EXPECT_EQ(FileBytes(), "written\r\n");
}

// A link at the log's name, symbolic or hard, is replaced by the new log,
// never written through (its target would be emptied), and the log says so;
// a FIFO there is not opened (the open would block until a reader came): the
// log goes to stderr. Each open runs in a child process, so that one that
// blocks fails here instead of hanging the test.
TEST_F(LogFile, ALinkAtTheLogNameIsReplacedAndAFifoIsNotOpened) {
  const fs::path target = mDir / "target.txt";
  std::ofstream(target) << "not the game's";
  const fs::path name = mDir / "logfile.txt";
  for (const char* kind : {"symbolic link", "hard link", "fifo"}) {
    SCOPED_TRACE(kind);
    fs::remove(name);
    if (kind == std::string("symbolic link"))
      fs::create_symlink(target, name);
    else if (kind == std::string("hard link"))
      fs::create_hard_link(target, name);
    else
      ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    EXPECT_EQ(child_test::RunBodyInChild([&] {
                if (std::freopen("/dev/null", "w", stderr) == nullptr) return 2;
                Open();
                Log("line");
                return fs::file_size(target) == 14 ? 0 : 1;
              }),
              0)
        << "1: written through; -1: blocked";
    if (kind == std::string("fifo")) {
      EXPECT_TRUE(fs::is_fifo(name));
      continue;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_EQ(fs::hard_link_count(name), 1u);
    const std::string bytes = FileBytes();
    EXPECT_NE(bytes.find(kind == std::string("symbolic link") ? "was a symbolic link" : "had other hard links"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("line\r\n"), std::string::npos) << bytes;
  }
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not the game's");
}

TEST_F(LogFile, TextHeldWithoutAFileIsBoundedByDroppingTheOldestLines) {
  // 1,500 lines of 1,000 bytes (with their endings) are more than the limit.
  constexpr int kLines = 1500;
  for (int i = 0; i < kLines; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(998, '.');
    Log(line.c_str());
  }
  const int kept = static_cast<int>(kLogPendingLimit / 1000);
  Open();
  Log("last");
  const std::string bytes = FileBytes();
  EXPECT_EQ(bytes.size(), kept * 1000u + 6);
  EXPECT_EQ(bytes.rfind("line " + std::to_string(kLines - kept) + " ", 0), 0u) << "starts at a whole line";
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "last\r\n");
}

TEST_F(LogFile, ALineLongerThanTheLimitIsKeptAlone) {
  Log("old");
  const std::string huge(kLogPendingLimit + 10, 'h');
  Log(huge.c_str());
  Open();
  Log("new");
  // Compared as a flag: a failure must not print a megabyte.
  EXPECT_TRUE(FileBytes() == huge + "\r\nnew\r\n");
}

TEST_F(LogFile, LinesFromSeveralThreadsNeverInterleave) {
  Open();
  constexpr int kThreads = 4, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) Log(("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str());
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<int> next(kThreads, 0);
  const std::string bytes = FileBytes();
  std::size_t start = 0;
  int count = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(bytes.substr(start, end - start).c_str(), "thread %d line %d", &t, &i), 2);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]++) << "each thread's lines keep their order";
    start = end + 2;
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(LogFile, FailureReportsFormatOneLine) {
  Open();
  VK50::gFailure.Report("bad value", 42, "x.lua");
  VK50::gFailure.Report("100% sure %d");
  EXPECT_EQ(FileBytes(), "x.lua(42): bad value\r\n100% sure %d\r\n");
}

}  // namespace
