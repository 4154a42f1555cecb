// The cost of drawing game items over drawing their pictures straight, in
// one run at 1024x768 on the headless device: a scene of 300 static items
// (six 48x48 textures, every item at its own place, one in ten turned)
// drawn through TGameItem::Draw (each item in its window's viewport and
// clip, as the window tree draws it), against the same textures at the same
// places through TDraw2d::DrawImage in one 2D block. Both frames are taken
// in turns and their medians compared.
//
// Also times building that scene from its description text (MakeDialog with
// 300 "GameItem" tables, the items' description keys included).
//
// After the table it prints the items' overhead in percent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/MedianRecorder.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/render/TAssetManager.h"
#include "core/render/TDraw2d.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "game/items/TGameItem.h"

namespace {

using namespace VK50;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 300;
constexpr int kTextures = 6;
constexpr int kPairs = 200;

struct Scene {
  std::unique_ptr<TAssetManager> assets;
  TWindowManager* manager = nullptr;
  TScreen* screen = nullptr;
  TWindowScript* script = nullptr;
  std::vector<std::shared_ptr<TTexture>> textures;
  std::vector<TGameItem*> items;
  std::string text;
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

std::string SceneText() {
  std::string text = "MakeDialog { Window { name = 'scene', w = 1024, h = 768, ";
  for (int i = 0; i < kItems; ++i) {
    text += "GameItem { name = 'item" + std::to_string(i) + "', x = " + std::to_string((i * 97) % 976) +
            ", y = " + std::to_string((i * 53) % 720) + ", image = 'bench/t" + std::to_string(i % kTextures) +
            "', morphPhase = 0, state = 1" + (i % 10 == 0 ? ", angle = 30" : "") + " }, ";
  }
  return text + "} }";
}

bool Start() {
  Scene& s = GetScene();
  TDx9View* view = TDx9View::GetInstance();
  view->SetSize(1024, 768);
  if (!view->Init()) return false;
  TRenderer* renderer = TRenderer::GetInstance();
  renderer->SetOption("initcache", "1");
  renderer->SetOption("width", "1024");
  renderer->SetOption("height", "768");
  s.assets = std::make_unique<TAssetManager>();
  SetAssetManager(s.assets.get());
  for (int t = 0; t < kTextures; ++t) {
    std::shared_ptr<TTexture> texture = TTexture::CreateTexture(48, 48, true, 0);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!texture->Lock(pixels, pitch, 2)) return false;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x)
        pixels[y * pitch + x] = 0xff000000u | static_cast<std::uint32_t>((x * 5 + t * 40) << 16 | (y * 5) << 8 | t * 30);
    texture->Unlock();
    s.textures.push_back(texture);
    s.assets->RegisterAsset(("bench/t" + std::to_string(t)).c_str(), false, texture);
  }
  s.manager = new TWindowManager;
  s.screen = new TScreen;
  s.screen->SetSize(1024, 768);
  s.manager->SetScreen(s.screen);
  s.script = new TWindowScript;
  s.manager->RegisterBindings(s.script);
  s.script->RegisterWindowType("GameItem", &GameItem);
  s.text = SceneText();
  return true;
}

void Build() {
  Scene& s = GetScene();
  // The scene of the run before goes with its window; its empty dialog
  // stays on the modal stack.
  if (TWindow* old = TWindow::FindChild(s.screen, "scene", -1)) {
    old->GetParent()->RemoveChild(old);
    delete old;
  }
  luaL_dostring(s.script->GetState(), s.text.c_str());
  s.items.clear();
  for (int i = 0; i < kItems; ++i) {
    s.items.push_back(TGameItem::Cast(TWindow::FindChild(s.screen, ("item" + std::to_string(i)).c_str(), -1)));
    s.items.back()->LoadImage();
  }
}

void BeginFrame() {
  TRenderer* renderer = TRenderer::GetInstance();
  renderer->SetViewport(TRect(0, 0, 1024, 768));
  renderer->SetClipRect(TRect(0, 0, 1024, 768));
  renderer->BeginDraw();
}

void EndFrame() {
  TRenderer* renderer = TRenderer::GetInstance();
  renderer->Flush();
  renderer->EndDraw();
}

// What the window tree does around each item's Draw.
void ItemsFrame() {
  BeginFrame();
  TRenderer* renderer = TRenderer::GetInstance();
  for (TGameItem* item : GetScene().items) {
    const TRect own = item->GetScreenRect();
    renderer->PushViewport(TRect(0, 0, 1024, 768));
    renderer->SetProjectionOffset(TVec3(static_cast<float>(own.left), static_cast<float>(own.top), 0));
    renderer->PushClipRect(own);
    item->Draw();
    renderer->PopViewport();
    renderer->SetProjectionOffset(TVec3());
    renderer->PopClipRect();
  }
  EndFrame();
}

void ImagesFrame() {
  BeginFrame();
  TDraw2d& draw = TDraw2d::GetInstance();
  TRenderer* renderer = TRenderer::GetInstance();
  T2dDrawScope scope;
  const Scene& s = GetScene();
  for (int i = 0; i < kItems; ++i) {
    const TRect own = s.items[i]->GetScreenRect();
    renderer->SetProjectionOffset(TVec3(static_cast<float>(own.left), static_cast<float>(own.top), 0));
    draw.SetRotation(s.items[i]->GetAngle());
    draw.DrawImage(TRect(0, 0, own.right - own.left, own.bottom - own.top), s.textures[i % kTextures],
                   TColor(1, 1, 1, 1));
  }
  renderer->SetProjectionOffset(TVec3());
  scope.End();
  EndFrame();
}

double Seconds(void (*frame)()) {
  const Clock::time_point start = Clock::now();
  frame();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (!Start()) {
    std::printf("no device\n");
    return 1;
  }
  Build();
  benchmark::RegisterBenchmark("items/build_scene_from_text", [](benchmark::State& state) {
    for (auto _ : state) Build();
  })->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("items/reference_DrawImage", [](benchmark::State& state) {
    for (auto _ : state) ImagesFrame();
  })->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("items/ours_TGameItem_Draw", [](benchmark::State& state) {
    for (auto _ : state) ItemsFrame();
  })->Repetitions(3)->ReportAggregatesOnly()->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  Build();

  // The two frames in turns: the least disturbed comparison.
  std::vector<double> ours, reference;
  for (int i = 0; i < kPairs; ++i) {
    reference.push_back(Seconds(&ImagesFrame));
    ours.push_back(Seconds(&ItemsFrame));
  }
  std::sort(ours.begin(), ours.end());
  std::sort(reference.begin(), reference.end());
  const double o = ours[ours.size() / 2], r = reference[reference.size() / 2];
  std::printf("300 items: TGameItem::Draw %.3f ms, DrawImage %.3f ms, overhead %.1f%%\n", o * 1e3, r * 1e3,
              (o / r - 1.0) * 100.0);
  const auto& medians = recorder.Seconds();
  if (medians.count("items/build_scene_from_text") != 0) {
    std::printf("building the scene from its text: %.2f ms\n", medians.at("items/build_scene_from_text") * 1e3);
  }
  return 0;
}
