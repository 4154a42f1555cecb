#include "core/app/StopSignals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/foundation/Log.h"

extern char** environ;

namespace {

// The child's ends of the pipes, under these numbers and no others.
constexpr int kReadyFd = 201;
constexpr int kForwardedFd = 202;

// The game's role: in a child process started from this test binary with the
// variable set (the log folder), before any test would run. A stand-in for
// the window backend's handler notes each request it gets (and, as SDL's
// does, puts itself back); then the stop handlers go in front of it and the
// child spins like a script that never yields.
constexpr const char* kChildVariable = "HM_STOP_SIGNALS_CHILD";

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
    VK50::OpenLogFile(folder);
    VK50::Log("started");
    ::signal(SIGINT, BackendHandler);
    ::signal(SIGTERM, BackendHandler);
    VK50::InstallStopSignals();
    const char note = 'r';
    if (write(kReadyFd, &note, 1) != 1) std::_Exit(101);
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

TEST(StopSignals, ASecondRequestWhileTheFirstWaitsEndsTheProcessAfterLogging) {
  char folderTemplate[] = "/tmp/hm-stop-signals-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string logFolder = folderTemplate;
  int ready[2];
  int forwarded[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(forwarded, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
  posix_spawn_file_actions_adddup2(&actions, forwarded[1], kForwardedFd);
  const std::string variable = std::string(kChildVariable) + "=" + logFolder;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char filter[] = "--gtest_filter=StopSignals.*";
  char* argv[] = {self, filter, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  close(forwarded[1]);

  ASSERT_EQ(ReadNote(ready[0]), 'r');
  // The first request goes the normal way, to the backend, and the process
  // goes on.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(ReadNote(forwarded[0]), 'f');
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
  // Ctrl+C after it ends the process with that signal's status.
  ASSERT_EQ(kill(pid, SIGINT), 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  close(ready[0]);
  close(forwarded[0]);

  std::ifstream file(logFolder + "/logfile.txt", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "started\r\nStopped by signal 2\r\n");
  unlink((logFolder + "/logfile.txt").c_str());
  rmdir(logFolder.c_str());
}

}  // namespace
