// The single-instance guard: a named mutex held through a lock file, and a
// second process that finds the first one's window and raises it.
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform/win32/core/TestWindow.h"

extern char** environ;

namespace {

constexpr char kChildVariable[] = "HM_TEST_SECOND_INSTANCE";

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// What a second copy of the game does at start-up when the guard is taken.
// Exit codes tell the parent which step failed.
int RunSecondInstance(const char* mutexName) {
  const std::u16string name = Wide(mutexName);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (mutex == nullptr) return 10;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return 11;
  ReleaseMutex(mutex);
  HWND first = FindWindowW(kTestClass, nullptr);
  if (first == nullptr) return 12;
  if (!SetForegroundWindow(first)) return 13;
  if (!IsIconic(first)) return 14;
  ShowWindow(first, SW_RESTORE);
  if (!CloseHandle(mutex)) return 15;
  return 0;
}

// Re-executed as the second process, this binary does only that and leaves
// before any test runs.
const int kChildRun = [] {
  if (const char* name = std::getenv(kChildVariable)) std::_Exit(RunSecondInstance(name));
  return 0;
}();

// Points XDG_RUNTIME_DIR at a fresh folder for one test.
class RuntimeDir {
 public:
  RuntimeDir() {
    char pattern[] = "/tmp/hm-win32-XXXXXX";
    mPath = mkdtemp(pattern);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) mOld = old, mHadOld = true;
    setenv("XDG_RUNTIME_DIR", mPath.c_str(), 1);
  }
  ~RuntimeDir() {
    if (mHadOld) {
      setenv("XDG_RUNTIME_DIR", mOld.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(mPath);
  }
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
  std::string mOld;
  bool mHadOld = false;
};

TEST_F(Win32Test, NamedMutexSignalsPresenceUntilClosed) {
  RuntimeDir dir;
  const std::u16string name = u"Hollowmere{5D2A7C19-3E84-4B6F-A0D1-9C7E2F3B8A64} ";
  HANDLE first = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Hollowmere{5D2A7C19-3E84-4B6F-A0D1-9C7E2F3B8A64}%20.lock"));

  HANDLE second = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_FALSE(ReleaseMutex(first));   // released already
  EXPECT_FALSE(ReleaseMutex(second));  // never owned
  EXPECT_TRUE(CloseHandle(second));

  // A name that differs only in characters a file name cannot hold is another mutex.
  HANDLE other = CreateMutexW(nullptr, TRUE, u"Hollowmere{5D2A7C19-3E84-4B6F-A0D1-9C7E2F3B8A64}_");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(other));

  EXPECT_TRUE(CloseHandle(first));
  HANDLE again = CreateMutexW(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(again));
}

TEST_F(Win32Test, LockFileReplacedByALinkIsNotFollowedNorTakenForAnotherInstance) {
  RuntimeDir dir;
  const std::string target = dir.path() + "/elsewhere";
  ASSERT_EQ(symlink(target.c_str(), (dir.path() + "/Guard.lock").c_str()), 0);
  EXPECT_EQ(CreateMutexW(nullptr, TRUE, u"Guard"), nullptr);
  // Neither "already exists" (183) nor "access denied" (5): the start-up then
  // runs without a guard instead of leaving as a second instance.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(Win32Test, SecondProcessFindsAndRaisesTheFirst) {
  RuntimeDir dir;
  const std::string name = "Hollowmere{5D2A7C19-3E84-4B6F-A0D1-9C7E2F3B8A64} " + std::to_string(getpid());
  HANDLE guard = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
  ASSERT_NE(guard, nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  ReleaseMutex(guard);
  ShowWindow(mHwnd, SW_SHOWNORMAL);
  ShowWindow(mHwnd, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(mHwnd));
  Log().clear();

  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  environment.push_back(std::string(kChildVariable) + "=" + name);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()), 0);

  // Run the loop as the game would while the other process asks; the bound
  // only keeps a broken build from hanging the test run.
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    headless::Pump();
    const pid_t done = waitpid(child, &status, WNOHANG);
    ASSERT_NE(done, -1);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > giveUp) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the second process did not finish";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  headless::Pump();  // requests that arrived just before the child left
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_FALSE(IsIconic(mHwnd));
  EXPECT_EQ(GetForegroundWindow(), mHwnd);
  std::vector<WPARAM> activations;
  for (const Received& r : Only(WM_ACTIVATE)) activations.push_back(r.wParam);
  EXPECT_EQ(activations, (std::vector<WPARAM>{MAKEWPARAM(WA_ACTIVE, 1), MAKEWPARAM(WA_ACTIVE, 0)}));

  const std::string socket = dir.path() + "/Hollowmere{5D2A7C19-3E84-4B6F-A0D1-9C7E2F3B8A64}%20" +
                             std::to_string(getpid()) + ".sock";
  EXPECT_TRUE(std::filesystem::exists(socket));
  EXPECT_TRUE(CloseHandle(guard));
  EXPECT_FALSE(std::filesystem::exists(socket));  // the listener is gone with the lock
}

// A raw client of an instance's socket, as any local program could be.
int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends one request line and answers the reply line, or "" when there is none.
std::string Request(const std::string& path, const std::string& line) {
  const int fd = Connect(path);
  if (fd < 0) return "";
  std::string reply;
  const std::string text = line + "\n";
  if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') reply += c;
  }
  close(fd);
  return reply;
}

TEST_F(Win32Test, PeerTricklingARequestCannotHoldTheGuardOpen) {
  RuntimeDir dir;
  HANDLE guard = CreateMutexW(nullptr, TRUE, u"Trickle");
  ASSERT_NE(guard, nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  const int fd = Connect(dir.path() + "/Trickle.sock");
  ASSERT_GE(fd, 0);

  // A request that never ends: one byte every 1.5 s, each well inside the
  // time a reply may take, for 6 s in all.
  std::atomic<bool> stop{false};
  std::atomic<bool> ranOut{false};
  std::thread peer([&] {
    for (int i = 0; i < 300 && !stop; ++i) {
      if (i % 75 == 0 && send(fd, "F", 1, MSG_NOSIGNAL) != 1) return;  // the listener hung up
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ranOut = !stop;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the listener is reading by now
  EXPECT_TRUE(CloseHandle(guard));
  EXPECT_FALSE(ranOut) << "closing the guard waited for the peer to give up";
  stop = true;
  peer.join();
  close(fd);
}

TEST_F(Win32Test, PeersMayRaiseTheWindowButNotHideOrMinimiseIt) {
  RuntimeDir dir;
  HANDLE guard = CreateMutexW(nullptr, TRUE, u"Raise");
  ASSERT_NE(guard, nullptr);
  ShowWindow(mHwnd, SW_SHOWNORMAL);
  const std::string path = dir.path() + "/Raise.sock";
  const std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(mHwnd));

  struct Case {
    int cmd;
    const char* reply;
  };
  for (const Case& c : {Case{SW_HIDE, "ERROR"}, Case{SW_MINIMIZE, "ERROR"}, Case{2 /* SW_SHOWMINIMIZED */, "ERROR"},
                        Case{SW_RESTORE, "1"}}) {
    SCOPED_TRACE(c.cmd);
    EXPECT_EQ(Request(path, "SHOW " + id + " " + std::to_string(c.cmd)), c.reply);
    headless::Pump();
    EXPECT_TRUE(IsWindowVisible(mHwnd));
    EXPECT_FALSE(IsIconic(mHwnd));
  }
  EXPECT_TRUE(CloseHandle(guard));
}

TEST_F(Win32Test, PeersCannotQueueRaisesWithoutBound) {
  RuntimeDir dir;
  HANDLE guard = CreateMutexW(nullptr, TRUE, u"Flood");
  ASSERT_NE(guard, nullptr);
  ShowWindow(mHwnd, SW_SHOWNORMAL);
  const std::string path = dir.path() + "/Flood.sock";
  const std::string foreground = "FOREGROUND " + std::to_string(reinterpret_cast<std::uintptr_t>(mHwnd));

  // While this thread does not look at its queue, requests pile up only so far.
  int accepted = 0;
  for (int i = 0; i < 200; ++i) accepted += Request(path, foreground) == "1";
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, 200);
  headless::Pump();
  EXPECT_EQ(Request(path, foreground), "1");  // room again once they were applied
  EXPECT_TRUE(CloseHandle(guard));
}

TEST_F(Win32Test, SimulatedOtherInstanceRecordsTheRaise) {
  headless::SimulateOtherInstance(u"BrackwellSDKWinClass", true);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Hollowmere{5D2A7C19-3E84-4B6F-A0D1-9C7E2F3B8A64} ");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(FindWindowW(u"SomeOtherClass", nullptr), nullptr);
  HWND other = FindWindowW(u"BrackwellSDKWinClass", nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, mHwnd);
  EXPECT_EQ(FindWindowW(u"BrackwellSDKWinClass", nullptr), other);  // the same window keeps its handle
  EXPECT_TRUE(IsWindow(other));
  // Not one of this process's windows: calls that only local windows answer refuse it.
  RECT rect{};
  EXPECT_FALSE(GetWindowRect(other, &rect));
  EXPECT_FALSE(PostMessageW(other, WM_USER, 0, 0));
  EXPECT_TRUE(SetForegroundWindow(other));
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  EXPECT_TRUE(CloseHandle(mutex));

  const headless::SimulatedInstance state = headless::GetOtherInstance();
  EXPECT_EQ(state.calls, (std::vector<std::string>{"FindWindowW", "FindWindowW", "FindWindowW",
                                                   "SetForegroundWindow", "IsIconic", "ShowWindow 9"}));
  EXPECT_FALSE(state.iconic);
  EXPECT_TRUE(state.foreground);
  EXPECT_TRUE(Only(WM_ACTIVATE).empty());  // our own window was not touched

  headless::Reset();
  EXPECT_FALSE(IsWindow(other));
}

}  // namespace
