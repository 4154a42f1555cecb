// Shared by the GUI benchmarks: the renderer on a 1024x768 headless device,
// and a rate measured over about a second.
#pragma once

#include <chrono>
#include <cstdio>

#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"

namespace gui_bench {

// The render view and the renderer with its cache, viewport and clip set;
// false (and a line printed) without a device.
inline bool StartRenderer() {
  VK50::TDx9View* view = VK50::TDx9View::GetInstance();
  view->SetSize(1024, 768);
  if (!view->Init()) {
    std::printf("no device\n");
    return false;
  }
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  renderer->SetOption("initcache", "1");
  renderer->SetOption("width", "1024");
  renderer->SetOption("height", "768");
  renderer->SetViewport(VK50::TRect(0, 0, 1024, 768));
  renderer->SetClipRect(VK50::TRect(0, 0, 1024, 768));
  return true;
}

inline void StopRenderer() {
  VK50::TRenderer::DestroyInstance();
  VK50::TDx9View::DestroyInstance();
}

// Runs step(count) until a second has passed; answers the runs per second.
template <typename F>
double PerSecond(F&& step) {
  using Clock = std::chrono::steady_clock;
  int count = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    step(count);
    ++count;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < 1.0);
  return count / elapsed;
}

}  // namespace gui_bench
