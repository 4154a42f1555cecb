// Preloaded into the game by bench_app (LD_PRELOAD): wraps the two SDL calls
// that put a frame on the screen, SDL_UpdateWindowSurface and
// SDL_RenderPresent, and writes the monotonic time each one returned into a
// file the benchmark shares (GAME_BENCH_PRESENT_LOG): word 0 counts the
// presents, word 1 + i holds the nanoseconds of present i. The game itself
// knows nothing of it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "bench/app/PresentLog.h"

struct SDL_Window;
struct SDL_Renderer;

namespace {

std::uint64_t* Log() {
  static std::uint64_t* log = [] {
    const char* path = std::getenv("GAME_BENCH_PRESENT_LOG");
    if (!path) return static_cast<std::uint64_t*>(nullptr);
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return static_cast<std::uint64_t*>(nullptr);
    void* map = mmap(nullptr, benchapp::kPresentLogBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return map == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(map);
  }();
  return log;
}

void Record() {
  std::uint64_t* log = Log();
  if (!log) return;
  const std::uint64_t index = std::atomic_ref<std::uint64_t>(log[0]).fetch_add(1);
  if (index < benchapp::kPresentLogEntries) log[1 + index] = benchapp::NowNanoseconds();
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto real = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int result = real ? real(window) : -1;
  Record();
  return result;
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  if (real) real(renderer);
  Record();
}
