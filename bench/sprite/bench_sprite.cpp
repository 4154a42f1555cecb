// What playback and frame selection cost next to drawing: 200 animated
// sprites, each playing a looping timeline over one animated texture of
// eight 32x32 frames, against 200 still sprites that draw the same frame
// textures directly, at 1024x768 on the headless device. The clock moves
// 16 ms per frame, so every animated sprite changes frame every few frames
// and the timeline jumps back at its end.
//
// The frames come from an atlas: the animation is packed into a texture
// atlas first, so every frame (animated or still) is a proxy of one page.
//
// After the table it prints both frame rates, measured again with the two
// kinds of frames taken in turns (the medians), which a busy machine
// disturbs least.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/FileSystem.h"
#include "core/render/TAssetManager.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextureAtlas.h"
#include "core/sprite/TAnimatedSprite.h"

namespace {

using namespace VK50;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprites = 200;
constexpr int kFrames = 8;
constexpr int kInterleavedPairs = 300;

const char kDescription[] = R"(<bench>
  <img name="bench.png" w="256" h="32"/>
  <framelist>
    <frame x="0" y="0" w="32" h="32" regx="16" regy="16"/><frame x="32" y="0" w="32" h="32"/>
    <frame x="64" y="0" w="32" h="32"/><frame x="96" y="0" w="32" h="32"/>
    <frame x="128" y="0" w="32" h="32"/><frame x="160" y="0" w="32" h="32"/>
    <frame x="192" y="0" w="32" h="32"/><frame x="224" y="0" w="32" h="32"/>
  </framelist>
  <timeline name="loop" frametime="50">
    <keyframe name="start" frame="1"/><keyframe frame="2"/><keyframe frame="3"/><keyframe frame="4"/>
    <keyframe frame="5"/><keyframe frame="6"/><keyframe frame="7"/><keyframe frame="8"/>
    <keyframe jumpto="start"/>
  </timeline>
</bench>)";
const char kImageBytes[] = "pixels are made in memory";

// The view, the asset manager, the animated texture and both sprite sets.
class Scene {
 public:
  Scene() {
    TDx9View* view = TDx9View::GetInstance();
    view->SetSize(kWidth, kHeight);
    view->Init();
    SetAssetManager(&mAssets);
    mRenderer = TRenderer::GetInstance();
    mRenderer->SetOption("initcache", "1");
    mRenderer->SetOption("width", "1024");
    mRenderer->SetOption("height", "768");
    mRenderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    mRenderer->SetClipRect(TRect(0, 0, kWidth, kHeight));
    RegisterAnimatedTextureKind();
    RegisterMemoryFile("anim/bench.xml", kDescription, sizeof kDescription - 1);
    RegisterMemoryFile("anim/bench.png", kImageBytes, sizeof kImageBytes - 1);
    mImage = TTexture::CreateTexture(256, 32, true, 0);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    if (mImage->Lock(pixels, pitch, 2)) {
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x) {
          const int dx = x % 32 - 16, dy = y - 16;
          const std::uint32_t alpha = dx * dx + dy * dy < 256 ? 0xff000000u : 0x40000000u;
          pixels[y * pitch + x] = alpha | static_cast<std::uint32_t>(x / 32 * 30) << 16 |
                                  static_cast<std::uint32_t>(y * 8) << 8 | 0x80u;
        }
      mImage->Unlock();
    }
    // The name under which the atlas's load of the animation asks for it.
    mAssets.RegisterAsset("anim/bench.png?noqueue,alpha,keepsurface,proxyload,slow", false, mImage);
    mAtlas = TTextureAtlas::Create("");
    mAtlas->AddImage("anim/bench");
    mTexture = mAtlas->Process() ? TAnimatedTexture::Get("anim/bench", true) : nullptr;
    if (!mTexture || mTexture->GetFrameCount() != kFrames || mTexture->GetImage()) {
      std::fprintf(stderr, "bench_sprite: the animation did not load from the atlas\n");
      std::exit(1);
    }
    std::vector<std::shared_ptr<TTexture>> frames;
    for (int i = 0; i < kFrames; ++i) frames.push_back(TProxyTexture::Resolve(TString::Printf("anim/bench[%d]", i)));
    mClock = TClock::Create();
    mClock->SetTime(0);
    for (int i = 0; i < kSprites; ++i) {
      const float x = 40.0f + static_cast<float>(i % 20) * 48.0f, y = 40.0f + static_cast<float>(i / 20) * 70.0f;
      std::shared_ptr<TAnimatedSprite> animated = TAnimatedSprite::Create();
      animated->SetAnimationClock(mClock);
      animated->SetTexture(mTexture);
      animated->PlayAnimation("loop");
      animated->GetTransform().transform[6] = x;
      animated->GetTransform().transform[7] = y;
      mAnimated.push_back(animated);
      std::shared_ptr<TSprite> still = TSprite::Create(frames[static_cast<std::size_t>(i % kFrames)]);
      still->GetTransform().flags = TTexture::kUseAnchor;
      still->GetTransform().aux[0] = 16;
      still->GetTransform().aux[1] = 16;
      still->GetTransform().transform[6] = x;
      still->GetTransform().transform[7] = y + 32;
      mStill.push_back(still);
    }
  }
  ~Scene() {
    mAnimated.clear();
    mStill.clear();
    mTexture.reset();
    mAtlas.reset();
    mImage.reset();
    TRenderer::DestroyInstance();
    SetAssetManager(nullptr);
  }

  void DrawAnimated() {
    mTime += 16;
    mClock->SetTime(mTime);
    Draw(mAnimated);
  }
  void DrawStill() { Draw(mStill); }

 private:
  template <typename T>
  void Draw(const std::vector<std::shared_ptr<T>>& sprites) {
    mRenderer->BeginDraw();
    mRenderer->Begin2d();
    const TDrawTransform identity;
    for (const std::shared_ptr<T>& sprite : sprites) sprite->Draw(identity, -1);
    mRenderer->End2d();
    mRenderer->EndDraw();
  }

  TAssetManager mAssets;
  TRenderer* mRenderer;
  std::shared_ptr<TTexture> mImage;
  std::shared_ptr<TTextureAtlas> mAtlas;
  std::shared_ptr<TAnimatedTexture> mTexture;
  std::shared_ptr<TClock> mClock;
  std::int32_t mTime = 0;
  std::vector<std::shared_ptr<TAnimatedSprite>> mAnimated;
  std::vector<std::shared_ptr<TSprite>> mStill;
};

Scene& GetScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void BM_AnimatedSprites(benchmark::State& state) {
  Scene& scene = GetScene();
  for (auto _ : state) scene.DrawAnimated();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StillSprites(benchmark::State& state) {
  Scene& scene = GetScene();
  for (auto _ : state) scene.DrawStill();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AnimatedSprites)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StillSprites)->Unit(benchmark::kMillisecond)->MinTime(1.0);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Scene& scene = GetScene();
  std::vector<double> animated, still;
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < kInterleavedPairs; ++i) {
    const auto t0 = Clock::now();
    scene.DrawAnimated();
    const auto t1 = Clock::now();
    scene.DrawStill();
    const auto t2 = Clock::now();
    animated.push_back(std::chrono::duration<double>(t1 - t0).count());
    still.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  const double a = Median(animated), s = Median(still);
  std::printf("\n%d animated sprites playing a timeline: %.1f frames/s (%.3f ms)\n", kSprites, 1.0 / a, a * 1e3);
  std::printf("%d still sprites of the same frames:    %.1f frames/s (%.3f ms)\n", kSprites, 1.0 / s, s * 1e3);
  std::printf("playback and frame selection: %+.1f%% of the still frame time (frames from an atlas)\n",
              (a / s - 1.0) * 100.0);
  benchmark::Shutdown();
  return 0;
}
