// What a screen costs: the real game (bin/hollowmere on the demo data) is
// started, brought to a screen and left there, and watched from outside.
//
// Entries, each one run of the game, app/<display>/<screen>/<way>:
//   display  dummy: SDL's dummy video driver (no window);
//            xvfb: a real X window on Xvfb 1280x1024x24
//   screen   title: the still title screen;
//            room: the still game room (a new player is made and Play pressed);
//            pond: the night pond behind the room's window, whose water, sky,
//            firefly and star animate
//   way      drawn: GAME_BENCH_EVERY_FRAME=1, every frame rasterized and
//            presented, as before still frames were kept;
//            kept: the game as it ships, a frame that draws what the window
//            shows already neither rasterized nor presented
// The probe plays the input that brings the game to its screen (see
// present_probe.cpp); the watch begins a while after the last event.
//
// A probe preloaded into the game (present_probe.so) stamps every present.
// Counters: time to the first present from the start of the process
// (first_ms) and the CPU time the process had used by then, all threads
// (first_cpu_ms, read within a few milliseconds of it), then over 10 s beginning 2 s after it: presents per second
// (presents_s), the process's CPU time (user + system, all threads) in percent
// of one core (cpu_pct), the X server's (x_cpu_pct, Xvfb only), the 95th
// percentile of the intervals between presents (p95_ms) and the share of
// intervals within 16.7 +- 2 ms (paced_pct).
//
// After the table it prints each screen's drawn and kept figures side by
// side, with the load average of the machine, which a shared machine's other
// work inflates.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/XvfbServer.h"
#include "bench/app/ProcessCpu.h"
#include "bench/app/PresentLog.h"

extern char** environ;

namespace {

using benchapp::CpuSeconds;
using benchapp::NowNanoseconds;

constexpr double kWarmUpSeconds = 2.0;
// After the last scripted event: fades, the lantern's glide.
constexpr double kSettleSeconds = 5.0;

// Input from the first present (ms, on the 1024x768 screen), after the demo's
// own play scripts: Play, a new player "Ada" (name field, New, Done), Play.
constexpr const char* kToRoom =
    "1500 move 512 515\n1600 down 512 515\n1660 up 512 515\n"
    "3000 move 550 470\n3100 down 550 470\n3160 up 550 470\n"
    "3600 char 65\n3700 char 100\n3800 char 97\n"
    "4300 move 262 565\n4400 down 262 565\n4460 up 262 565\n"
    "5400 move 762 565\n5500 down 762 565\n5560 up 762 565\n"
    "6600 move 512 515\n6700 down 512 515\n6760 up 512 515\n";
// Then the room's window, and the pointer resting over the pond.
constexpr const char* kToPond = "9000 move 200 240\n9100 down 200 240\n9160 up 200 240\n9400 move 600 300\n";
constexpr double kScriptSeconds = 9.5;
constexpr double kWindowSeconds = 10.0;
constexpr double kStartTimeoutSeconds = 60.0;

struct Figures {
  double firstMs = 0;
  double firstCpuMs = 0;
  double presentsPerSecond = 0;
  double cpuPercent = 0;
  double xCpuPercent = -1;
  double p95Ms = 0;
  double pacedPercent = 0;
};

std::map<std::string, Figures> gResults;
sdltest::XvfbServer* gXvfb = nullptr;

std::string BinFolder() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0;
  in >> one >> five;
  char text[64];
  std::snprintf(text, sizeof text, "load average %.1f / %.1f", one, five);
  return text;
}

// The environment of this process without what the run sets itself.
std::vector<std::string> GameEnvironment(const std::vector<std::string>& extra) {
  static const char* const kOwn[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "HOME=", "XDG_",
                                     "LD_PRELOAD=", "GAME_BENCH_"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (std::none_of(std::begin(kOwn), std::end(kOwn), [&](const char* p) { return entry.rfind(p, 0) == 0; }))
      env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

class SharedLog {
 public:
  explicit SharedLog(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (ftruncate(fd, static_cast<off_t>(benchapp::kPresentLogBytes)) == 0) {
      void* map = mmap(nullptr, benchapp::kPresentLogBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) mWords = static_cast<volatile std::uint64_t*>(map);
    }
    close(fd);
  }
  ~SharedLog() {
    if (mWords) munmap(const_cast<std::uint64_t*>(mWords), benchapp::kPresentLogBytes);
  }
  bool Ok() const { return mWords != nullptr; }
  std::uint64_t Count() const { return __atomic_load_n(&mWords[0], __ATOMIC_ACQUIRE); }
  // The time of present i (the probe stamps it just after counting it).
  std::uint64_t At(std::uint64_t i) const {
    if (i >= benchapp::kPresentLogEntries) return 0;
    return mWords[1 + i];
  }

 private:
  volatile std::uint64_t* mWords = nullptr;
};

// Starts the game, watches it, ends it. An empty display means the dummy driver.
bool RunGame(bool everyFrame, const std::string& screen, const std::string& display, Figures& out,
             std::string& error) {
  char pattern[] = "/tmp/bench_app.XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) {
    error = "no temporary folder";
    return false;
  }
  const std::string root = made;
  std::filesystem::create_directories(root + "/home");
  std::filesystem::create_directories(root + "/run");
  chmod((root + "/run").c_str(), 0700);
  SharedLog log(root + "/presents");
  if (!log.Ok()) {
    error = "cannot map the present log";
    return false;
  }
  const std::string bin = BinFolder();
  std::vector<std::string> extra = {"HOME=" + root + "/home", "XDG_RUNTIME_DIR=" + root + "/run",
                                    "LD_PRELOAD=" + bin + "/present_probe.so",
                                    "GAME_BENCH_PRESENT_LOG=" + root + "/presents",
                                    std::string("GAME_BENCH_EVERY_FRAME=") + (everyFrame ? "1" : "0")};
  double warmUp = kWarmUpSeconds;
  if (screen != "title") {
    std::ofstream(root + "/input") << kToRoom << (screen == "pond" ? kToPond : "");
    extra.push_back("GAME_BENCH_INPUT=" + root + "/input");
    warmUp = kScriptSeconds + kSettleSeconds;
  }
  extra.push_back(display.empty() ? "SDL_VIDEODRIVER=dummy" : "DISPLAY=" + display);
  const std::vector<std::string> env = GameEnvironment(extra);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (root + "/game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string game = bin + "/hollowmere";
  char* argv[] = {const_cast<char*>(game.c_str()), nullptr};
  // The game finds assets/ beside itself; the working folder is its own.
  const std::uint64_t start = NowNanoseconds();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, game.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start " + game + ": " + std::strerror(rc);
    std::filesystem::remove_all(root);
    return false;
  }

  bool ok = false;
  auto exited = [&] {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
  };
  auto seconds = [](std::uint64_t ns) { return static_cast<double>(ns) / 1e9; };
  bool gone = false;
  while (log.Count() == 0 && seconds(NowNanoseconds() - start) < kStartTimeoutSeconds && !(gone = exited()))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (log.Count() == 0) {
    error = gone ? "the game ended before its first present (see its log)" : "no present within a minute";
  } else {
    out.firstCpuMs = 1e3 * CpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    out.firstMs = static_cast<double>(log.At(0) - start) / 1e6;
    std::this_thread::sleep_for(std::chrono::duration<double>(warmUp));
    const pid_t xserver = gXvfb && !display.empty() ? gXvfb->pid() : -1;
    const std::uint64_t from = NowNanoseconds();
    const double cpuFrom = CpuSeconds(pid), xFrom = xserver > 0 ? CpuSeconds(xserver) : -1;
    const std::uint64_t first = log.Count();
    std::this_thread::sleep_for(std::chrono::duration<double>(kWindowSeconds));
    const std::uint64_t last = log.Count();
    const double cpuTo = CpuSeconds(pid), xTo = xserver > 0 ? CpuSeconds(xserver) : -1;
    const double window = seconds(NowNanoseconds() - from);
    if (cpuFrom < 0 || cpuTo < 0) {
      error = "the game ended while it was watched";
    } else {
      out.presentsPerSecond = static_cast<double>(last - first) / window;
      out.cpuPercent = 100.0 * (cpuTo - cpuFrom) / window;
      if (xFrom >= 0 && xTo >= 0) out.xCpuPercent = 100.0 * (xTo - xFrom) / window;
      std::vector<double> intervals;
      const std::uint64_t end = std::min<std::uint64_t>(last, benchapp::kPresentLogEntries);
      for (std::uint64_t i = first + 1; i < end; ++i) intervals.push_back(static_cast<double>(log.At(i) - log.At(i - 1)) / 1e6);
      if (!intervals.empty()) {
        const auto paced = std::count_if(intervals.begin(), intervals.end(),
                                         [](double ms) { return ms >= 16.7 - 2.0 && ms <= 16.7 + 2.0; });
        out.pacedPercent = 100.0 * static_cast<double>(paced) / static_cast<double>(intervals.size());
        auto p95 = intervals.begin() + static_cast<std::ptrdiff_t>(0.95 * static_cast<double>(intervals.size() - 1));
        std::nth_element(intervals.begin(), p95, intervals.end());
        out.p95Ms = *p95;
      }
      ok = true;
    }
  }
  if (!gone) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  std::filesystem::remove_all(root);
  return ok;
}

void Watch(benchmark::State& state, const std::string& name, bool everyFrame, const std::string& screen, bool xvfb) {
  for (auto _ : state) {
    if (xvfb && !gXvfb) {
      state.SkipWithError("Xvfb did not start");
      return;
    }
    Figures figures;
    std::string error;
    if (!RunGame(everyFrame, screen, xvfb ? gXvfb->display() : std::string(), figures, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    gResults[name] = figures;
    state.counters["first_ms"] = figures.firstMs;
    state.counters["first_cpu_ms"] = figures.firstCpuMs;
    state.counters["presents_s"] = figures.presentsPerSecond;
    state.counters["cpu_pct"] = figures.cpuPercent;
    if (figures.xCpuPercent >= 0) state.counters["x_cpu_pct"] = figures.xCpuPercent;
    state.counters["p95_ms"] = figures.p95Ms;
    state.counters["paced_pct"] = figures.pacedPercent;
  }
}

void PrintComparison(const std::string& key) {
  const std::string before = "app/" + key + "/drawn", after = "app/" + key + "/kept";
  if (!gResults.count(before) || !gResults.count(after)) return;
  const Figures& b = gResults[before];
  const Figures& a = gResults[after];
  std::printf("%-12s presents/s %5.1f -> %5.1f   cpu %6.1f%% -> %5.1f%%", key.c_str(), b.presentsPerSecond,
              a.presentsPerSecond, b.cpuPercent, a.cpuPercent);
  if (a.xCpuPercent >= 0 && b.xCpuPercent >= 0)
    std::printf("   X server %5.1f%% -> %4.1f%%   together %6.1f%% -> %5.1f%%", b.xCpuPercent, a.xCpuPercent,
                b.cpuPercent + b.xCpuPercent, a.cpuPercent + a.xCpuPercent);
  std::printf("   first present %6.0f -> %6.0f ms\n", b.firstMs, a.firstMs);
}

}  // namespace

int main(int argc, char** argv) {
  sdltest::XvfbServer xvfb;
  if (sdltest::XvfbServer::Available() && xvfb.Start(1280, 1024)) gXvfb = &xvfb;
  std::vector<std::string> keys;
  for (const char* display : {"dummy", "xvfb"})
    for (const char* screen : {"title", "room", "pond"}) {
      keys.push_back(std::string(display) + "/" + screen);
      for (const char* way : {"drawn", "kept"}) {
        const std::string name = "app/" + keys.back() + "/" + way;
        const bool everyFrame = std::string(way) == "drawn", xvfb = std::string(display) == "xvfb";
        const std::string scene = screen;
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
          Watch(state, name, everyFrame, scene, xvfb);
        })
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
      }
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("Every frame drawn -> frames that show nothing new kept (CPU in %% of one core); %s:\n",
              LoadAverage().c_str());
  for (const std::string& key : keys) PrintComparison(key);
  return 0;
}
