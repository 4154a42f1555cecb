// The window manager's drawing and input dispatch over a screen of 500
// windows in ten nested dialogs (the screen and nine dialogs, each holding
// ten panels of four children), every window filling its rectangle, at
// 1024x768 on the headless device.
//
// Prints, in one run: frames per second of TWindowManager::Render against
// the same 500 fills drawn straight through the renderer in one frame, the
// frame rate of the tree with windows that draw nothing (the cost of the
// per-window viewport, origin and clip changes alone), and mouse moves per
// second through TWindowManager::HandleInput.
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "GuiBenchSupport.h"
#include "core/render/TRenderer.h"

namespace {

using namespace VK50;
using Clock = std::chrono::steady_clock;

bool sFill = true;
std::vector<TRect> sRects;  // every window's screen rectangle, for the straight frame

class TFillWindow : public TWindow {
 public:
  explicit TFillWindow(const TColor& color) : mColor(color) {}
  void Draw() override {
    if (sFill) TRenderer::GetInstance()->FillRect(GetLocalRect(), mColor, nullptr);
  }
  bool OnMouseMove(const TPoint&) override { return false; }
  TColor mColor;
};

TWindow* Fill(TWindow* parent, int left, int top, int width, int height, int n) {
  auto* w = new TFillWindow(TColor((n * 37 % 255) / 255.0f, (n * 91 % 255) / 255.0f, (n * 53 % 255) / 255.0f, 1));
  parent->AddChild(w, false);
  w->SetPosition(left, top);
  w->SetSize(width, height);
  sRects.push_back(w->GetScreenRect());
  return w;
}

// Ten panels of four children each: 50 windows.
void Populate(TWindow* modal, int& n) {
  for (int p = 0; p < 10; ++p) {
    TWindow* panel = Fill(modal, 20 + (p % 5) * 170, 40 + (p / 5) * 300, 160, 260, n++);
    for (int c = 0; c < 4; ++c) Fill(panel, 10 + (c % 2) * 75, 10 + (c / 2) * 125, 70, 120, n++);
  }
}

}  // namespace

int main() {
  if (!gui_bench::StartRenderer()) return 1;
  TRenderer* renderer = TRenderer::GetInstance();
  using gui_bench::PerSecond;

  auto* manager = new TWindowManager;
  auto* screen = new TScreen;
  screen->SetSize(1024, 768);
  manager->SetScreen(screen);
  int n = 0;
  Populate(screen, n);
  for (int d = 0; d < 9; ++d) {
    auto* dialog = new TModalWindow;
    dialog->SetPosition(4, 4);
    dialog->SetSize(1000, 740);
    manager->PushModal(dialog);
    Populate(dialog, n);
  }

  const double treeFps = PerSecond([&](int) { manager->Render(); });
  const double straightFps = PerSecond([&](int) {
    if (!renderer->BeginDraw()) return;
    for (std::size_t i = 0; i < sRects.size(); ++i)
      renderer->FillRect(sRects[i], TColor((i * 37 % 255) / 255.0f, 0.5f, 0.5f, 1), nullptr);
    renderer->EndDraw();
  });
  sFill = false;
  const double emptyTreeFps = PerSecond([&](int) { manager->Render(); });
  sFill = true;

  constexpr int kMoves = 10000;
  TInputEvent move;
  move.type = 4;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kMoves; ++i) {
    move.x = (i * 7919) % 1024;
    move.y = (i * 104729) % 768;
    manager->HandleInput(move);
  }
  const double moveSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("windows: %d in 10 nested modal windows\n", n);
  std::printf("TWindowManager::Render:         %8.1f frames/s\n", treeFps);
  std::printf("same fills through TRenderer:   %8.1f frames/s (tree costs %.2f ms/frame more)\n", straightFps,
              1000.0 / treeFps - 1000.0 / straightFps);
  std::printf("tree with windows drawing none: %8.1f frames/s (%.2f ms/frame in viewport, origin and clip changes)\n",
              emptyTreeFps, 1000.0 / emptyTreeFps);
  std::printf("HandleInput mouse moves:        %8.0f moves/s (%d moves in %.3f s)\n", kMoves / moveSeconds, kMoves,
              moveSeconds);

  delete manager;
  gui_bench::StopRenderer();
  return 0;
}
