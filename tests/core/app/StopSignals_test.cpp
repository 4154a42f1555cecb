#include "core/app/StopSignals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/StepRecorder.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "tests/common/WaitUntil.h"

extern char** environ;

namespace {

// The child's ends of the pipes, under these numbers and no others.
constexpr int kReadyFd = 201;
constexpr int kForwardedFd = 202;

// The game's role: in a child process started from this test binary with the
// variable set (the log folder), before any test would run. A stand-in for
// the window backend's handler notes each request it gets (and, as SDL's
// does, puts itself back); then the stop handlers go in front of it, with
// the stuck bound from kStuckVariable, and the child plays the main thread
// kModeVariable names:
// - "spin": a script that never yields;
// - "wait": a frame that never ends, asleep on a condition nothing signals;
// - "take": a main loop that takes the request: it records a step a pass
//   until TakeStopRequest answers the signal, then a shutdown step, and
//   ends.
constexpr const char* kChildVariable = "HM_STOP_SIGNALS_CHILD";
constexpr const char* kModeVariable = "HM_STOP_SIGNALS_MODE";
constexpr const char* kStuckVariable = "HM_STOP_SIGNALS_STUCK_MS";

void BackendHandler(int signal) {
  ::signal(signal, BackendHandler);
  const char note = 'f';
  (void)!write(kForwardedFd, &note, 1);
}

class StuckGameRole : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* folder = getenv(kChildVariable);
    if (folder == nullptr) return;
    const std::string mode = getenv(kModeVariable) ? getenv(kModeVariable) : "spin";
    VK50::OpenLogFile(folder);
    VK50::Log("started");
    ::signal(SIGINT, BackendHandler);
    ::signal(SIGTERM, BackendHandler);
    VK50::InstallStopSignals(atol(getenv(kStuckVariable)));
    const char note = 'r';
    if (write(kReadyFd, &note, 1) != 1) std::_Exit(101);
    if (mode == "wait") {
      std::mutex mutex;
      std::condition_variable never;
      std::unique_lock lock(mutex);
      never.wait(lock, [] { return false; });
    } else if (mode == "take") {
      int taken = 0;
      while ((taken = VK50::TakeStopRequest()) == 0) VK50::RecordStep("TMainWindow::Tick");
      // Taken once: a second look finds nothing.
      if (VK50::TakeStopRequest() != 0) std::_Exit(103);
      VK50::RecordStep("TMainWindow::Shutdown");
      VK50::Log(VK50::FormatString("shut down on signal %d", taken));
      std::_Exit(0);
    }
    volatile unsigned long spins = 0;
    for (;;) spins = spins + 1;
  }
};
::testing::Environment* const gStuckGameRole = ::testing::AddGlobalTestEnvironment(new StuckGameRole);

// One byte from the pipe; the bound is far beyond any start-up and only a
// child that hangs reaches it.
char ReadNote(int fd) {
  pollfd wait{fd, POLLIN, 0};
  char note = 0;
  if (poll(&wait, 1, 120000) != 1 || read(fd, &note, 1) != 1) return 0;
  return note;
}

// A child playing the game in `mode` with the stuck bound, its pipes and its
// log folder.
struct Child {
  pid_t pid = 0;
  int ready = -1;      // 'r' once the handlers are in; closed when it ends
  int forwarded = -1;  // 'f' for every request the backend's handler gets
  std::string logFolder;

  Child(const char* mode, long stuckMs) {
    char folderTemplate[] = "/tmp/hm-stop-signals-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) return;
    logFolder = folderTemplate;
    int readyPipe[2];
    int forwardedPipe[2];
    if (pipe2(readyPipe, O_CLOEXEC) != 0 || pipe2(forwardedPipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readyPipe[1], kReadyFd);
    posix_spawn_file_actions_adddup2(&actions, forwardedPipe[1], kForwardedFd);
    const std::string variables[] = {std::string(kChildVariable) + "=" + logFolder,
                                     std::string(kModeVariable) + "=" + mode,
                                     std::string(kStuckVariable) + "=" + std::to_string(stuckMs)};
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    for (const std::string& v : variables) env.push_back(const_cast<char*>(v.c_str()));
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=StopSignals.*";
    char* argv[] = {self, filter, nullptr};
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(readyPipe[1]);
    close(forwardedPipe[1]);
    ready = readyPipe[0];
    forwarded = forwardedPipe[0];
  }

  // Waits for the child to end (its end of the ready pipe closes); one that
  // is still there long after any stop should have come is killed, and
  // false answered.
  bool Ends(int& status) {
    pollfd hangUp{ready, 0, 0};
    const bool ended = poll(&hangUp, 1, 120000) == 1;
    if (!ended) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return ended;
  }

  std::string LogText() const {
    std::ifstream file(logFolder + "/logfile.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  ~Child() {
    if (ready >= 0) close(ready);
    if (forwarded >= 0) close(forwarded);
    if (!logFolder.empty()) {
      unlink((logFolder + "/logfile.txt").c_str());
      rmdir(logFolder.c_str());
    }
  }
};

// Whether a signal sent to the process waits to be taken: the kernel hands
// pending signals over lowest number first, so a second signal sent before
// the first was taken could overtake it.
bool SignalPending(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("ShdPnd:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

TEST(StopSignals, ASecondRequestWhileTheFirstWaitsEndsTheProcessAfterLogging) {
  // A bound far beyond the test: only the second request ends the child.
  Child child("spin", 600000);
  ASSERT_NE(child.pid, 0);
  ASSERT_EQ(ReadNote(child.ready), 'r');
  // The first request waits for the main thread, and the process goes on.
  ASSERT_EQ(kill(child.pid, SIGTERM), 0);
  ASSERT_TRUE(test_wait::WaitUntil([&] { return !SignalPending(child.pid, SIGTERM); }));
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, WNOHANG), 0);
  // Ctrl+C after it ends the process with that signal's status.
  ASSERT_EQ(kill(child.pid, SIGINT), 0);
  ASSERT_TRUE(child.Ends(status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(child.LogText(), "started\r\nStopped by signal 2\r\n");
  EXPECT_EQ(ReadNote(child.forwarded), 0) << "the backend's handler got a request";
}

// One request, and a main thread that never takes it (spinning in a script,
// or asleep in a frame that never ends): the process ends once the stuck
// bound passes without a step.
TEST(StopSignals, OneRequestEndsAProcessWhoseMainThreadIsStuck) {
  for (const char* mode : {"spin", "wait"}) {
    Child child(mode, 200);
    ASSERT_NE(child.pid, 0);
    ASSERT_EQ(ReadNote(child.ready), 'r') << mode;
    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(child.Ends(status)) << mode << ": the stuck process went on";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << mode << " " << status;
    EXPECT_EQ(child.LogText(), "started\r\nStopped by signal 15\r\n") << mode;
  }
}

// A main thread that takes the request (Ctrl+C or SIGTERM) shuts down the
// normal way: no hard stop, its own exit status and log; the backend's
// handler, which would end the program without the game's part, never runs.
TEST(StopSignals, ARequestTheMainThreadTakesEndsTheNormalWay) {
  for (int signal : {SIGINT, SIGTERM}) {
    Child child("take", VK50::kStuckStopMs);
    ASSERT_NE(child.pid, 0);
    ASSERT_EQ(ReadNote(child.ready), 'r');
    ASSERT_EQ(kill(child.pid, signal), 0);
    int status = 0;
    ASSERT_TRUE(child.Ends(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal << " " << status;
    EXPECT_EQ(child.LogText(), "started\r\nshut down on signal " + std::to_string(signal) + "\r\n");
    EXPECT_EQ(ReadNote(child.forwarded), 0) << signal << ": the backend's handler got the request";
  }
}

}  // namespace
