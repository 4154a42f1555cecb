// Texture atlas packing: 1,000 images of random sizes from 8 to 256 pixels
// (a fixed seed) packed into pages by the atlas's rules (page size from the
// total area, growth by 2^(1/12), one-pixel gaps, turning where it fits
// better).
//
// "atlas/pack" is the packing alone: page sizes and the packing tree, page
// after page until every image is placed. "atlas/build" is the whole build
// of an atlas of the same images made in memory: packing, page textures,
// pixel copies (turned ones pixel by pixel), proxies and page copies. After
// the table it prints the pages, their fill ratio (image area / page area)
// and the share of the build that packing takes, and one packing page by page
// (size, images placed, time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/render/TAssetManager.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"

namespace {

using namespace VK50;

constexpr int kImages = 1000;
constexpr int kMinSide = 8;
constexpr int kMaxSide = 256;

std::vector<TRect> Sizes() {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> side(kMinSide, kMaxSide);
  std::vector<TRect> sizes;
  for (int i = 0; i < kImages; ++i) {
    const int w = side(random);
    sizes.emplace_back(0, 0, w, side(random));
  }
  return sizes;
}

struct TPacking {
  int pages = 0;
  long long pageArea = 0;
  long long imageArea = 0;
};

// Per page of one packing: its size, the images it took and the time its
// sizing and packing took.
struct TPageFigures {
  int width, height, placed;
  double ms;
};

TPacking PackAll(const std::vector<TRect>& sizes, std::vector<TPageFigures>* figures = nullptr) {
  std::vector<TImageInfo> records(sizes.size());
  std::vector<TImageInfo*> left;
  TPacking result;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    records[i].rect = sizes[i];
    left.push_back(&records[i]);
    result.imageArea += static_cast<long long>(sizes[i].right) * sizes[i].bottom;
  }
  while (!left.empty()) {
    int width = 0, height = 0;
    const auto start = std::chrono::steady_clock::now();
    const int placed = TTextureAtlasData::FitPage(left, width, height);
    if (figures)
      figures->push_back({width, height, placed,
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()});
    ++result.pages;
    result.pageArea += static_cast<long long>(width) * height;
    left.erase(left.begin(), left.begin() + placed);
  }
  return result;
}

TPacking sPacking;

void PackBenchmark(benchmark::State& state) {
  const std::vector<TRect> sizes = Sizes();
  for (auto _ : state) {
    sPacking = PackAll(sizes);
    benchmark::DoNotOptimize(sPacking);
  }
  state.counters["pages"] = sPacking.pages;
  state.counters["fill"] = static_cast<double>(sPacking.imageArea) / static_cast<double>(sPacking.pageArea);
}

// The render view, asset manager and renderer the build needs, made once.
struct TRenderSetup {
  TRenderSetup() {
    TDx9View* view = TDx9View::GetInstance();
    view->SetSize(1024, 768);
    view->Init();
    SetAssetManager(&assets);
    TRenderer::GetInstance();
  }
  TAssetManager assets;
};

void BuildBenchmark(benchmark::State& state) {
  static TRenderSetup setup;
  const std::vector<TRect> sizes = Sizes();
  std::vector<std::shared_ptr<TSurfaceTexture>> images;
  std::vector<TString> names;
  for (int i = 0; i < kImages; ++i) {
    const TRect& r = sizes[static_cast<std::size_t>(i)];
    images.push_back(TSurfaceTexture::CreateEmpty(r.right, r.bottom, true, 0, false));
    names.push_back(TString::Printf("bench/%d.png", i));
  }
  std::size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous build's proxies took over the names.
    for (int i = 0; i < kImages; ++i)
      setup.assets.RegisterAsset(TAsset::AddOptions(names[static_cast<std::size_t>(i)], "slow,proxyload"), false,
                                 images[static_cast<std::size_t>(i)]);
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
    for (const TString& name : names) atlas->AddImage(name);
    state.ResumeTiming();
    if (!atlas->Process()) state.SkipWithError("the build failed");
    pages = atlas->GetData().GetPages().size();
    state.PauseTiming();
    atlas.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
}

class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median" || (!run.aggregate_name.size() && !mSeconds.count(run.run_name.function_name)))
        mSeconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& Seconds() const { return mSeconds; }

 private:
  std::map<std::string, double> mSeconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("atlas/pack", PackBenchmark)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(3)
      ->ReportAggregatesOnly();
  benchmark::RegisterBenchmark("atlas/build", BuildBenchmark)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(3)
      ->ReportAggregatesOnly();
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& t = recorder.Seconds();
  std::printf("\n%d images of %d to %d px: %d pages, fill ratio %.3f (image area %lld px / page area %lld px)\n",
              kImages, kMinSide, kMaxSide, sPacking.pages,
              static_cast<double>(sPacking.imageArea) / static_cast<double>(sPacking.pageArea), sPacking.imageArea,
              sPacking.pageArea);
  std::vector<TPageFigures> figures;
  PackAll(Sizes(), &figures);
  for (const TPageFigures& f : figures)
    std::printf("  page %dx%d: %d images, %.2f ms\n", f.width, f.height, f.placed, f.ms);
  if (t.count("atlas/pack") && t.count("atlas/build"))
    std::printf("packing %.2f ms, whole build %.2f ms: packing is %.1f%% of the build\n", t.at("atlas/pack") * 1e3,
                t.at("atlas/build") * 1e3, t.at("atlas/pack") / t.at("atlas/build") * 100.0);
  TRenderer::DestroyInstance();
  SetAssetManager(nullptr);
  TDx9View::DestroyInstance();
  return 0;
}
