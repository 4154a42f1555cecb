// Child processes for tests, in two forms. RunInChild: one test of this test
// program run by its full name in a child process: for
// tests of what happens between processes (a second run of the game on the
// first one's save, a load that must not block, sound settings read at
// start-up). A child's exit status cannot tell a passed test from a filter
// that matched nothing or a test that skipped (both exit 0), so the child
// writes GoogleTest's XML report and the verdict comes from it: the named
// test, and only it, ran and passed.
//
// OneTestAProcess is the global environment of a test program whose tests
// each run the whole program in the process, which keeps process-wide state
// no test can put back: when more than one test is selected it says so and
// runs each in a child of its own instead.
//
// RunBodyInChild: a body run in a forked child, so that a call that blocks
// (an open of a FIFO, a lock waited for without end) fails the test by name
// instead of hanging it; LockHolder: a child that holds an flock until
// released. Every wait has a bound that only a hang reaches
// (tests/common/WaitUntil.h).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/FileLock.h"
#include "tests/common/WaitUntil.h"

extern char** environ;

namespace child_test {

// The verdict on a test that skipped in the child.
inline std::string SkippedVerdict(const std::string& testName) { return testName + " skipped in the child"; }

// Whether a report names the test, and only it, as run and passed: "" when
// it does, else what the report says instead.
inline std::string ReportVerdict(const std::string& report, const std::string& testName) {
  const std::size_t dot = testName.find('.');
  const std::string suite = testName.substr(0, dot);
  const std::string name = dot == std::string::npos ? "" : testName.substr(dot + 1);
  const std::size_t first = report.find("<testcase ");
  if (first == std::string::npos) return "the child ran no test named " + testName;
  if (report.find("<testcase ", first + 1) != std::string::npos)
    return "the child ran more than the one test " + testName;
  const std::size_t tagEnd = report.find('>', first);
  if (tagEnd == std::string::npos) return "the child's report is cut short";
  const std::string tag = report.substr(first, tagEnd + 1 - first);
  if (tag.find(" name=\"" + name + "\"") == std::string::npos ||
      tag.find(" classname=\"" + suite + "\"") == std::string::npos)
    return "the child ran another test than " + testName + ": " + tag;
  const bool empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
  const std::size_t close = empty ? tagEnd : report.find("</testcase>", tagEnd);
  const std::string body = report.substr(tagEnd, close == std::string::npos ? std::string::npos : close - tagEnd);
  if (tag.find(" result=\"skipped\"") != std::string::npos || body.find("<skipped") != std::string::npos)
    return SkippedVerdict(testName);
  if (body.find("<failure") != std::string::npos) return testName + " failed in the child";
  if (tag.find(" status=\"run\"") == std::string::npos || tag.find(" result=\"completed\"") == std::string::npos)
    return testName + " did not run to its end in the child: " + tag;
  return "";
}

class TestChild {
 public:
  // Starts the test `testName` ("Suite.Name", no pattern) of this program in
  // a child that sees `env` ("NAME=value" entries) over this process's
  // environment and gets each {from, to} of `fds` as its descriptor `to`.
  explicit TestChild(const std::string& testName, const std::vector<std::string>& env = {},
                     const std::vector<std::pair<int, int>>& fds = {})
      : mTestName(testName) {
    if (testName.find_first_of("*?:") != std::string::npos || testName.find('.') == std::string::npos) {
      mVerdict = "\"" + testName + "\" is not the full name of one test";
      return;
    }
    char folder[] = "/tmp/hm-child-test-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      mVerdict = "no folder for the child's report";
      return;
    }
    mFolder = folder;
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string variable = entry.substr(0, entry.find('=') + 1);
      // The child runs its one test whole, whatever sharding or report its
      // parent was given.
      bool dropped = variable.rfind("GTEST_", 0) == 0 || variable == "TEST_PREMATURE_EXIT_FILE=";
      for (const std::string& extra : env) dropped = dropped || extra.rfind(variable, 0) == 0;
      if (!dropped) entries.push_back(entry);
    }
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + testName;
    std::string output = "--gtest_output=xml:" + ReportPath();
    char* argv[] = {exe.data(), filter.data(), output.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [from, to] : fds) posix_spawn_file_actions_adddup2(&actions, from, to);
    if (posix_spawn(&mPid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
      mPid = -1;
      mVerdict = "the child did not start";
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TestChild() {
    if (mPid > 0 && !mEnded) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
    if (!mFolder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(mFolder, ignored);
    }
  }
  TestChild(const TestChild&) = delete;
  TestChild& operator=(const TestChild&) = delete;

  pid_t Pid() const { return mPid; }

  // Waits for the child to end; false when `bound` passed first, and the
  // child is then killed. The default bound is the test run's own.
  bool Wait(std::chrono::milliseconds bound = std::chrono::milliseconds::max()) {
    if (mPid <= 0 || mEnded) return mEnded;
    if (bound != std::chrono::milliseconds::max() && !test_wait::WaitUntil([&] { return Ended(); }, bound)) {
      kill(mPid, SIGKILL);
      waitpid(mPid, &mStatus, 0);
      mEnded = true;
      mVerdict = "the child did not end within the bound";
      return false;
    }
    while (waitpid(mPid, &mStatus, 0) < 0 && errno == EINTR) {
    }
    mEnded = true;
    return true;
  }

  // The child's wait status (after Wait).
  int Status() const { return mStatus; }

  // "" when the child ended by itself with status 0 after running the named
  // test, and only it, to a pass; otherwise what happened instead. Waits
  // for the child's end first.
  std::string Verdict() {
    Wait();
    if (!mVerdict.empty()) return mVerdict;
    std::ifstream file(ReportPath(), std::ios::binary);
    std::stringstream report;
    report << file.rdbuf();
    if (!file) return mTestName + ": the child wrote no report (it ended with status " + std::to_string(mStatus) + ")";
    const std::string verdict = ReportVerdict(report.str(), mTestName);
    if (!verdict.empty()) return verdict;
    if (!WIFEXITED(mStatus) || WEXITSTATUS(mStatus) != 0)
      return mTestName + " passed but the child ended with status " + std::to_string(mStatus);
    return "";
  }

 private:
  std::string ReportPath() const { return mFolder + "/report.xml"; }
  // Has the child ended (it is left to waitpid to reap)?
  bool Ended() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(mPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == mPid;
  }

  std::string mTestName;
  std::string mFolder;
  std::string mVerdict;
  pid_t mPid = -1;
  bool mEnded = false;
  int mStatus = -1;
};

// Runs the test in a child and waits for it: "" when it ran and passed,
// else what happened instead.
inline std::string RunTest(const std::string& testName, const std::vector<std::string>& env = {}) {
  TestChild child(testName, env);
  return child.Verdict();
}

// Whether this process is a child started by RunInChild.
inline bool InChild() { return std::getenv("HM_TEST_CHILD") != nullptr; }

// RunTest with the child told it is one (InChild), over the extra
// environment entries ("NAME=value"): for a test whose body runs only in a
// process of its own.
inline std::string RunInChild(const std::string& testName, std::vector<std::string> env = {}) {
  env.push_back("HM_TEST_CHILD=1");
  return RunTest(testName, env);
}

class OneTestAProcess : public ::testing::Environment {
 public:
  void SetUp() override {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() <= 1) return;
    std::vector<std::string> names;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
      const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t)
        if (suite.GetTestInfo(t)->should_run())
          names.push_back(std::string(suite.name()) + "." + suite.GetTestInfo(t)->name());
    }
    std::printf("Each test of this program runs the whole game, which keeps process-wide state: the %zu selected "
                "tests run one a process, each in a child of its own.\n",
                names.size());
    std::fflush(stdout);
    std::vector<std::string> failed;
    for (const std::string& name : names) {
      const std::string verdict = RunTest(name);
      // A test that runs only as another test's child skips when run alone.
      const bool skipped = verdict == SkippedVerdict(name);
      std::printf("[ %s ] %s%s%s\n", verdict.empty() ? "passed" : skipped ? "skipped" : "FAILED", name.c_str(),
                  verdict.empty() || skipped ? "" : ": ", skipped ? "" : verdict.c_str());
      std::fflush(stdout);
      if (!verdict.empty() && !skipped) failed.push_back(name);
    }
    std::string list;
    for (const std::string& name : failed) list += "\n  " + name;
    if (!failed.empty())
      FAIL() << failed.size() << " of the " << names.size() << " tests failed in their own processes:" << list;
    GTEST_SKIP() << "No test failed, each in its own process; none ran in this one.";
  }
};

// Waits until fd reads something or reports its other end closed; false when
// the bound passed first.
inline bool WaitReadable(int fd) {
  pollfd wait{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(test_wait::kHangBound).count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Runs body() in a forked child of this process (no new test program), which
// exits with its answer (0..255) and runs no destructor of the parent's
// objects: for a call that may block or end the process. Answers that exit
// status, or -1 when the child did not end within the bound (it is killed)
// or did not exit by itself.
template <typename Body>
int RunBodyInChild(Body body) {
  int done[2];
  if (pipe2(done, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(done[0]);
    _exit(body());  // the write end closes with the child
  }
  close(done[1]);
  const bool ended = WaitReadable(done[0]);
  close(done[0]);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process holding an exclusive flock on a file (created when
// missing) or on a folder, or the game's lock on a folder (FolderLock, with
// the process's test settings at the fork), from construction until Release
// or destruction.
// The child lets go by itself after the hang bound, should the test never
// release it.
class LockHolder {
 public:
  enum Kind { kFile, kFolder, kFolderLock };

  LockHolder(const std::string& path, Kind kind) {
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(release, O_CLOEXEC) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    mPid = fork();
    if (mPid == 0) {
      close(ready[0]);
      close(release[1]);
      if (kind == kFolderLock) {
        // Held until the child exits; never destroyed, as a game holds it.
        const auto* lock = new platform_posix::FolderLock(path);
        if (lock->GetState() != platform_posix::FolderLock::State::kHeld) _exit(1);
      } else {
        const int fd = kind == kFolder ? open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                       : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      }
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      WaitReadable(release[0]);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    mRelease = release[1];
    char byte = 0;
    mHolding = mPid > 0 && WaitReadable(ready[0]) && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return mHolding; }

  // Ends the child, and with it the lock.
  void Release() {
    if (mRelease >= 0) close(mRelease);
    mRelease = -1;
    if (mPid > 0) waitpid(mPid, nullptr, 0);
    mPid = -1;
    mHolding = false;
  }

 private:
  pid_t mPid = -1;
  int mRelease = -1;
  bool mHolding = false;
};


}  // namespace child_test
