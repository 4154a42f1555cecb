// Preloaded into the game by bench_app (LD_PRELOAD): wraps the SDL calls
// that put a frame on the screen, SDL_UpdateWindowSurface, its form for
// changed rows SDL_UpdateWindowSurfaceRects and SDL_RenderPresent, and writes the monotonic time each one returned into a
// file the benchmark shares (GAME_BENCH_PRESENT_LOG): word 0 counts the
// presents, word 1 + i holds the nanoseconds of present i. The game itself
// knows nothing of it.
//
// With GAME_BENCH_INPUT it also plays a player's input into the game, to
// bring it to a screen: lines "<ms> move|down|up <x> <y>" or "<ms> char <code>",
// the time counted from the first present, x and y on the game's 1024x768
// screen (mapped into the window as the game letterboxes it). The events are
// pushed into SDL's queue as the game polls it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/app/PresentLog.h"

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

struct Input {
  std::uint64_t atNs = 0;
  char kind[8] = {};
  int x = 0, y = 0;
};

std::vector<Input>& Script() {
  static std::vector<Input> script = [] {
    std::vector<Input> out;
    const char* path = std::getenv("GAME_BENCH_INPUT");
    FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) return out;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
      Input in;
      unsigned long ms = 0;
      if (std::sscanf(line, "%lu %7s %d %d", &ms, in.kind, &in.x, &in.y) < 3) continue;
      in.atNs = static_cast<std::uint64_t>(ms) * 1000000u;
      out.push_back(in);
    }
    std::fclose(file);
    return out;
  }();
  return script;
}

std::atomic<std::uint64_t> gFirstPresent{0};
SDL_Window* gWindow = nullptr;
std::size_t gNextInput = 0;

// Pushes the events that are due.
void Inject() {
  std::vector<Input>& script = Script();
  const std::uint64_t first = gFirstPresent.load();
  if (gNextInput >= script.size() || first == 0 || !gWindow) return;
  const std::uint64_t now = benchapp::NowNanoseconds() - first;
  int width = 0, height = 0;
  SDL_GetWindowSize(gWindow, &width, &height);
  const double scale = std::min(width / 1024.0, height / 768.0);
  const double left = (width - 1024.0 * scale) / 2, top = (height - 768.0 * scale) / 2;
  static Uint32 buttons = 0;
  for (; gNextInput < script.size() && script[gNextInput].atNs <= now; ++gNextInput) {
    const Input& in = script[gNextInput];
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    const int x = static_cast<int>(left + in.x * scale), y = static_cast<int>(top + in.y * scale);
    const Uint32 id = SDL_GetWindowID(gWindow);
    if (std::strcmp(in.kind, "move") == 0) {
      e.type = SDL_MOUSEMOTION;
      e.motion = {SDL_MOUSEMOTION, SDL_GetTicks(), id, 0, buttons, x, y, 0, 0};
    } else if (std::strcmp(in.kind, "down") == 0 || std::strcmp(in.kind, "up") == 0) {
      const bool down = in.kind[0] == 'd';
      buttons = down ? SDL_BUTTON_LMASK : 0;
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.type = e.type;
      e.button.timestamp = SDL_GetTicks();
      e.button.windowID = id;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    } else if (std::strcmp(in.kind, "char") == 0) {
      e.type = SDL_TEXTINPUT;
      e.text.timestamp = SDL_GetTicks();
      e.text.windowID = id;
      e.text.text[0] = static_cast<char>(in.x);
    } else {
      continue;
    }
    SDL_PushEvent(&e);
  }
}

void Record() {
  std::uint64_t* log = Log();
  if (!log) return;
  const std::uint64_t index = std::atomic_ref<std::uint64_t>(log[0]).fetch_add(1);
  const std::uint64_t now = benchapp::NowNanoseconds();
  if (index < benchapp::kPresentLogEntries) log[1 + index] = now;
  if (index == 0) gFirstPresent.store(now);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto real = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int result = real ? real(window) : -1;
  gWindow = window;
  Record();
  return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto real = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int result = real ? real(window, rects, count) : -1;
  gWindow = window;
  Record();
  return result;
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  if (real) real(renderer);
  gWindow = SDL_RenderGetWindow(renderer);
  Record();
}

extern "C" int SDL_PollEvent(SDL_Event* event) {
  static const auto real = Next<int (*)(SDL_Event*)>("SDL_PollEvent");
  Inject();
  return real ? real(event) : 0;
}
