// The three ways SDL can put a 1024x768 frame into an X11 window, measured on
// Xvfb 1280x1024x24 (Mesa runs OpenGL in software there), to choose the
// real-window backend's present path:
//   present/opengl/*    SDL's OpenGL renderer: streaming texture, clear, copy
//                       scaled to the window, present
//   present/software/*  SDL's software renderer, the same calls
//   present/surface/*   the window surface (X11 shared memory): rows copied,
//                       or SDL_BlitScaled when the sizes differ, then
//                       SDL_UpdateWindowSurface
// ".../same" shows the frame in a 1024x768 window, ".../scaled" in a
// 1280x960 one. Each iteration presents one frame, unpaced; the time is real
// time, which includes the X server's work (SDL waits for it), and the
// counter x_ms is the X server's CPU per present.
//
// After the table it prints, per window size, the surface's time against
// each renderer's.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/common/XvfbServer.h"
#include "bench/app/ProcessCpu.h"
#include "bench/common/MedianRecorder.h"

namespace {

using benchapp::CpuSeconds;

enum class Path { OpenGl, Software, Surface };

constexpr int kFrameWidth = 1024, kFrameHeight = 768;

sdltest::XvfbServer* gXvfb = nullptr;

void Present(benchmark::State& state, Path path, int windowWidth, int windowHeight) {
  if (!gXvfb) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Window* window = SDL_CreateWindow("present", 0, 0, windowWidth, windowHeight, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  if (window && path != Path::Surface) {
    renderer = SDL_CreateRenderer(window, -1, path == Path::OpenGl ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    if (renderer)
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kFrameWidth,
                                  kFrameHeight);
  }
  SDL_RendererInfo info{};
  if (renderer) SDL_GetRendererInfo(renderer, &info);
  const bool ready = window && (path == Path::Surface ? true : texture != nullptr) &&
                     (path != Path::OpenGl || std::strncmp(info.name, "opengl", 6) == 0);
  if (!ready) {
    state.SkipWithError("the path is not available here");
  } else {
    std::vector<std::uint32_t> frame(static_cast<size_t>(kFrameWidth) * kFrameHeight);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), kFrameWidth, kFrameHeight, 32,
                                                             kFrameWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    const double xFrom = CpuSeconds(gXvfb->pid());
    std::uint32_t tick = 0;
    for (auto _ : state) {
      frame[tick++ % frame.size()] ^= 0x00ffffffu;  // a frame that changes, as the game's do
      if (path == Path::Surface) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface->w == kFrameWidth && surface->h == kFrameHeight) {
          for (int y = 0; y < kFrameHeight; ++y)
            std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                        frame.data() + static_cast<size_t>(y) * kFrameWidth, kFrameWidth * 4);
        } else {
          SDL_BlitScaled(source, nullptr, surface, nullptr);
        }
        SDL_UpdateWindowSurface(window);
      } else {
        SDL_UpdateTexture(texture, nullptr, frame.data(), kFrameWidth * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
      }
    }
    state.counters["x_ms"] = benchmark::Counter((CpuSeconds(gXvfb->pid()) - xFrom) * 1e3 /
                                                    static_cast<double>(state.iterations()));
    SDL_FreeSurface(source);
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

int main(int argc, char** argv) {
  sdltest::XvfbServer xvfb;
  if (sdltest::XvfbServer::Available() && xvfb.Start(1280, 1024)) gXvfb = &xvfb;
  struct Entry {
    const char* name;
    Path path;
  };
  const Entry paths[] = {{"opengl", Path::OpenGl}, {"software", Path::Software}, {"surface", Path::Surface}};
  for (const char* size : {"same", "scaled"})
    for (const Entry& e : paths) {
      const bool same = std::strcmp(size, "same") == 0;
      const Path path = e.path;
      benchmark::RegisterBenchmark((std::string("present/") + e.name + "/" + size).c_str(),
                                   [path, same](benchmark::State& state) {
                                     Present(state, path, same ? 1024 : 1280, same ? 768 : 960);
                                   })
          ->Repetitions(5)
          ->ReportAggregatesOnly()
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const std::map<std::string, double>& s = recorder.Seconds();
  for (const char* size : {"same", "scaled"}) {
    const std::string base = "present/";
    auto at = [&](const char* path) {
      auto it = s.find(base + path + "/" + size);
      return it == s.end() ? 0.0 : it->second * 1e3;
    };
    if (at("surface") <= 0) continue;
    std::printf("%-6s window: surface %.2f ms per present", size, at("surface"));
    for (const char* path : {"opengl", "software"})
      if (at(path) > 0) std::printf("; %s renderer %.2f ms (x%.1f)", path, at(path), at(path) / at("surface"));
    std::printf("\n");
  }
  return 0;
}
