#include "tests/common/XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sdltest {
namespace {

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

bool XvfbServer::Available() { return !FindXvfb().empty(); }

bool XvfbServer::Start(int width, int height) {
  const std::string binary = FindXvfb();
  if (binary.empty()) {
    mError = "Xvfb is not installed";
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    mError = std::strerror(errno);
    return false;
  }
  // The write end goes to the server as descriptor 3, where it writes the
  // display number it chose.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull >= 0) posix_spawn_file_actions_adddup2(&actions, devNull, 2);  // its start-up chatter
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset: an X server resets when its last client leaves, and a client
  // connecting meanwhile is turned away; a test polling the server with
  // short-lived clients (xwininfo) would race the program it starts.
  // Only the abstract socket: its name is the kernel's and goes with the
  // server. A socket file would not: a new server taking the number of one
  // still shutting down unlinks the old file and binds its own, which the
  // old one then unlinks on its way out.
  const char* argv[] = {binary.c_str(), "-displayfd", "3",    "-screen",   "0",    screen.c_str(), "-noreset",
                        "-nolisten",   "tcp",        "-nolisten", "unix", nullptr};
  const int rc = posix_spawn(&mPid, binary.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (devNull >= 0) close(devNull);
  close(fds[1]);
  if (rc != 0) {
    mPid = -1;
    close(fds[0]);
    mError = std::string("cannot start Xvfb: ") + std::strerror(rc);
    return false;
  }

  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    mError = "Xvfb did not report a display";
    return false;
  }
  number.erase(number.find('\n'));
  mDisplay = ":" + number;
  setenv("DISPLAY", mDisplay.c_str(), 1);
  return true;
}

XvfbServer::~XvfbServer() {
  if (mPid <= 0) return;
  kill(mPid, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(mPid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(mPid, SIGKILL);
      waitpid(mPid, &status, 0);
      break;
    }
    usleep(10000);
  }
}

}  // namespace sdltest
