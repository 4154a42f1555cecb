// The other instances of the game through lock files and sockets (the real
// implementation of win32_instances.h). A named lock is an exclusive flock on
// a lock file named from the mutex name. The process that holds the lock
// listens on a unix socket beside it, so that a second process, which finds
// the lock taken, can find the first one's windows and ask for them to be
// raised. A listener thread answers from a published copy of this process's
// window state; raise requests are applied by the window's own thread on its
// next PeekMessageW.
#include <cxxabi.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/win32/core/Core.h"

using namespace win32_core;

namespace {

constexpr int kReplyTimeoutMs = 2000;
constexpr std::size_t kMaxRequest = 1024;
// Raise requests wait for the window's thread; peers cannot queue more than
// this while it is busy (one raise is all a second instance needs).
constexpr std::size_t kMaxPendingRequests = 64;

struct PublishedWindow {
  std::u16string className;
  std::u16string title;
  bool iconic = false;
  bool visible = false;
};

struct RemoteRequest {
  HWND hwnd;
  bool foreground;  // else ShowWindow with 'cmd'
  int cmd;
};

// What other processes may learn about and ask of this one. Never destroyed:
// a listener thread may still use it while the process exits.
struct Shared {
  std::mutex lock;
  std::map<std::uintptr_t, PublishedWindow> windows;
  std::vector<RemoteRequest> requests;
  std::vector<std::string> otherInstances;  // sockets of the processes holding our locks
};

Shared& TheShared() {
  static Shared* shared = new Shared;
  return *shared;
}

// The folder of lock files, and whether it is private to this user.
std::string LockFolder(bool& shared) {
  struct stat info {};
  shared = false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return runtime;
  shared = true;
  const char* temp = std::getenv("TMPDIR");
  if (temp && *temp && stat(temp, &info) == 0 && S_ISDIR(info.st_mode)) return temp;
  return "/tmp";
}

// The name as a file name: safe ASCII kept, every other byte as %XX, so that
// different names never share a lock.
std::string EncodeName(const std::string& utf8) {
  std::string out;
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '{' || c == '}') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string HashName(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
  return buffer;
}

struct GuardPaths {
  std::string lock;
  std::string socket;  // empty when no path fits a unix socket address
};

GuardPaths PathsFor(const std::string& utf8Name) {
  bool shared = false;
  const std::string folder = LockFolder(shared);
  std::string encoded = EncodeName(utf8Name);
  // Long names are hashed: file names stop at 255 bytes, socket paths far sooner.
  if (encoded.size() > 200) encoded = "mutex-" + HashName(utf8Name);
  // In a folder every user shares, each user has locks of their own, as a
  // session-local mutex would be on Windows.
  if (shared) {
    encoded += '-';
    encoded += std::to_string(getuid());
  }
  GuardPaths paths;
  paths.lock = folder + "/" + encoded + ".lock";
  paths.socket = folder + "/" + encoded + ".sock";
  if (paths.socket.size() >= sizeof(sockaddr_un::sun_path)) paths.socket = folder + "/" + HashName(encoded) + ".sock";
  if (paths.socket.size() >= sizeof(sockaddr_un::sun_path)) paths.socket.clear();
  return paths;
}

std::string Hex(const std::u16string& text) {
  const std::string utf8 = ToUtf8(text);
  std::string out;
  char pair[3];
  for (unsigned char c : utf8) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    out += pair;
  }
  return out.empty() ? "-" : out;
}

std::optional<std::u16string> Unhex(const std::string& hex) {
  if (hex == "-") return std::u16string();
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (end != pair.c_str() + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return ToUtf16(bytes);
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t end = line.find(' ', i);
    words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return words;
}

// Answers one request line of a second process.
std::string Answer(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  Shared& shared = TheShared();
  std::lock_guard<std::mutex> guard(shared.lock);
  if (words.size() == 3 && words[0] == "FIND") {
    const auto wantedClass = Unhex(words[1]);
    const auto wantedTitle = Unhex(words[2]);
    if (!wantedClass || !wantedTitle) return "ERROR";
    for (const auto& [id, window] : shared.windows) {
      if (words[1] != "-" && !SameName(window.className, *wantedClass)) continue;
      if (words[2] != "-" && window.title != *wantedTitle) continue;
      return "WINDOW " + std::to_string(id);
    }
    return "NONE";
  }
  if (words.size() < 2) return "ERROR";
  char* end = nullptr;
  const unsigned long long id = std::strtoull(words[1].c_str(), &end, 10);
  if (end == words[1].c_str() || *end != 0) return "ERROR";
  auto found = shared.windows.find(static_cast<std::uintptr_t>(id));
  if (found == shared.windows.end()) return "NONE";
  const HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
  if (words.size() == 2 && words[0] == "ICONIC") return found->second.iconic ? "1" : "0";
  if (shared.requests.size() >= kMaxPendingRequests) return "BUSY";
  if (words.size() == 2 && words[0] == "FOREGROUND") {
    shared.requests.push_back(RemoteRequest{hwnd, true, 0});
    return "1";
  }
  if (words.size() == 3 && words[0] == "SHOW") {
    // A second instance only ever raises the first; whoever else reaches the
    // socket may not hide or minimise our window.
    char* cmdEnd = nullptr;
    const long cmd = std::strtol(words[2].c_str(), &cmdEnd, 10);
    if (cmdEnd == words[2].c_str() || *cmdEnd != 0) return "ERROR";
    if (cmd != SW_RESTORE && cmd != SW_SHOWNORMAL && cmd != SW_SHOW) return "ERROR";
    shared.requests.push_back(RemoteRequest{hwnd, false, static_cast<int>(cmd)});
    return found->second.visible ? "1" : "0";
  }
  return "ERROR";
}

// Waits until 'fd' can be read, the deadline passes or 'wakeFd' (when not -1)
// becomes readable; true only for the first.
bool WaitReadable(int fd, int wakeFd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entries[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int result = poll(entries, wakeFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return false;
    if (wakeFd >= 0 && entries[1].revents != 0) return false;
    return entries[0].revents != 0;
  }
}

// Reads one line (without its '\n'); nothing when the peer is silent, too slow
// or too long-winded. The whole line must arrive within the reply time, so a
// peer that trickles bytes cannot hold the reader; a readable 'wakeFd' (the
// listener's stop signal) ends the wait at once.
std::optional<std::string> ReadLine(int fd, int wakeFd = -1) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
  std::string line;
  char c;
  while (line.size() < kMaxRequest) {
    if (!WaitReadable(fd, wakeFd, deadline)) return std::nullopt;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

class Listener {
 public:
  static std::unique_ptr<Listener> Start(const std::string& path) {
    if (path.empty()) return nullptr;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // We hold the lock, so a socket left at this path is a dead instance's.
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(path.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
      close(fd);
      return nullptr;
    }
    chmod(path.c_str(), 0600);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
      close(fd);
      unlink(path.c_str());
      return nullptr;
    }
    auto listener = std::unique_ptr<Listener>(new Listener(path, fd, wake[0], wake[1]));
    listener->mThread = std::thread([raw = listener.get()] { raw->Serve(); });
    return listener;
  }

  ~Listener() {
    const char stop = 0;
    while (write(mWakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    mThread.join();
    close(mListenFd);
    close(mWakeRead);
    close(mWakeWrite);
    unlink(mPath.c_str());
  }

 private:
  Listener(std::string path, int listenFd, int wakeRead, int wakeWrite)
      : mPath(std::move(path)), mListenFd(listenFd), mWakeRead(wakeRead), mWakeWrite(wakeWrite) {}

  void Serve() {
    for (;;) {
      pollfd entries[2] = {{mListenFd, POLLIN, 0}, {mWakeRead, POLLIN, 0}};
      if (poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[1].revents != 0) return;
      if ((entries[0].revents & POLLIN) == 0) {
        if ((entries[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;  // the socket is gone
        continue;
      }
      const int client = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        // Out of descriptors or memory, the pending connection stays and poll
        // would answer at once again: rest on the stop pipe instead of spinning.
        if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
          pollfd stop = {mWakeRead, POLLIN, 0};
          if (poll(&stop, 1, 100) > 0) return;
        }
        continue;
      }
      // Only processes of the same user may steer our windows.
      ucred peer{};
      socklen_t size = sizeof peer;
      if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid()) {
        // A request that cannot be answered (out of memory) is closed
        // unanswered: an exception leaving this thread would end the process.
        try {
          if (std::optional<std::string> line = ReadLine(client, mWakeRead)) WriteAll(client, Answer(*line) + "\n");
        } catch (abi::__forced_unwind&) {
          throw;  // a cancelled thread unwinds to its end
        } catch (const std::exception& e) {
          std::fprintf(stderr, "single instance: a request failed (%s)\n", e.what());
        } catch (...) {
          std::fprintf(stderr, "single instance: a request failed (unknown exception)\n");
        }
      }
      close(client);
    }
  }

  std::string mPath;
  int mListenFd;
  int mWakeRead;
  int mWakeWrite;
  std::thread mThread;
};

// One request to the process listening at 'path'; nothing on any failure.
std::optional<std::string> Ask(const std::string& path, const std::string& request) {
  if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  std::optional<std::string> reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && WriteAll(fd, request + "\n")) {
    reply = ReadLine(fd);
  }
  close(fd);
  return reply;
}

// The lock file held, and the listener that lets a second process find us.
class SocketLock final : public Win32InstanceLock {
 public:
  SocketLock(int lockFd, std::unique_ptr<Listener> listener) : mLockFd(lockFd), mListener(std::move(listener)) {}
  ~SocketLock() override {
    mListener.reset();
    close(mLockFd);  // lets the lock go
  }

 private:
  int mLockFd;
  std::unique_ptr<Listener> mListener;
};

class SocketInstances final : public Win32OtherInstances {
 public:
  std::unique_ptr<Win32InstanceLock> TakeLock(const std::string& utf8Name, DWORD& error) override {
    const GuardPaths paths = PathsFor(utf8Name);
    const int fd = open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Only a lock that another holder keeps is another instance. A lock file
    // that cannot be made or locked (a folder without write access, a link or
    // a stranger's file planted at its name, a file system without locks) is a
    // failure with its own error, so that the program runs without a guard
    // rather than quietly refusing to start.
    if (fd < 0) {
      error = errno == ELOOP ? ERROR_BAD_PATHNAME : ERROR_PATH_NOT_FOUND;
      return nullptr;
    }
    int locked;
    do {
      locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int lockError = errno;
      close(fd);
      if (lockError != EWOULDBLOCK) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
      }
      // Held elsewhere (another process, or another handle of this one).
      Shared& shared = TheShared();
      std::lock_guard<std::mutex> guard(shared.lock);
      shared.otherInstances.push_back(paths.socket);
      error = ERROR_ALREADY_EXISTS;
      return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::make_unique<SocketLock>(fd, Listener::Start(paths.socket));
  }

  bool FindWindow(const std::u16string& className, const std::u16string* title, Win32RemoteWindow& found) override {
    std::vector<std::string> sockets;
    {
      Shared& shared = TheShared();
      std::lock_guard<std::mutex> guard(shared.lock);
      sockets = shared.otherInstances;
    }
    for (const std::string& socket : sockets) {
      const std::optional<std::string> reply =
          Ask(socket, "FIND " + Hex(className) + " " + (title ? Hex(*title) : "-"));
      if (!reply || reply->rfind("WINDOW ", 0) != 0) continue;
      char* end = nullptr;
      const unsigned long long id = std::strtoull(reply->c_str() + 7, &end, 10);
      if (end == reply->c_str() + 7 || *end != 0) continue;
      found = Win32RemoteWindow{socket, id};
      return true;
    }
    return false;
  }

  BOOL IsIconic(const Win32RemoteWindow& window) override {
    return Yes(Ask(window.process, "ICONIC " + std::to_string(window.id)));
  }

  BOOL SetForeground(const Win32RemoteWindow& window) override {
    return Yes(Ask(window.process, "FOREGROUND " + std::to_string(window.id)));
  }

  BOOL Show(const Win32RemoteWindow& window, int cmd) override {
    return Yes(Ask(window.process, "SHOW " + std::to_string(window.id) + " " + std::to_string(cmd)));
  }

  void Forget() override {
    Shared& shared = TheShared();
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.otherInstances.clear();
    shared.requests.clear();
  }

 private:
  static BOOL Yes(const std::optional<std::string>& reply) { return reply && *reply == "1" ? TRUE : FALSE; }
};

}  // namespace

namespace win32_core {

void PublishWindow(const Window& window) {
  Shared& shared = TheShared();
  std::lock_guard<std::mutex> guard(shared.lock);
  PublishedWindow& entry = shared.windows[reinterpret_cast<std::uintptr_t>(window.handle)];
  entry.className = window.className;
  entry.title = window.title;
  entry.iconic = window.minimised;
  entry.visible = (window.style & WS_VISIBLE) != 0;
}

void UnpublishWindow(HWND hwnd) {
  Shared& shared = TheShared();
  std::lock_guard<std::mutex> guard(shared.lock);
  shared.windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
}

void ApplyRemoteRequests() {
  std::vector<RemoteRequest> taken;
  {
    Shared& shared = TheShared();
    std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.requests.empty()) return;
    taken.swap(shared.requests);
  }
  std::vector<RemoteRequest> mine;
  std::vector<RemoteRequest> others;
  for (const RemoteRequest& request : taken) {
    std::shared_ptr<Window> window;
    {
      std::lock_guard<std::mutex> guard(TheWindows().lock);
      auto it = TheWindows().windows.find(request.hwnd);
      if (it != TheWindows().windows.end()) window = it->second;
    }
    if (!window) continue;  // gone since it was asked for
    (window->owner == std::this_thread::get_id() ? mine : others).push_back(request);
  }
  if (!others.empty()) {
    // Back in front of what arrived meanwhile, for their own threads.
    Shared& shared = TheShared();
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.requests.insert(shared.requests.begin(), others.begin(), others.end());
  }
  for (const RemoteRequest& request : mine) {
    if (request.foreground) {
      SetForegroundWindow(request.hwnd);
    } else {
      ShowWindow(request.hwnd, request.cmd);
    }
  }
}

Win32OtherInstances& TheSocketInstances() {
  static SocketInstances* instances = new SocketInstances;
  return *instances;
}

}  // namespace win32_core
