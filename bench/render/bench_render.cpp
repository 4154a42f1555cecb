// The cost of the renderer facade over the raw Direct3D 9 device, measured
// in one run on the same frame: a full-screen opaque background, 200
// alpha-blended sprites of 64 to 256 pixels (one in eight rotated, one in
// eight scaled) and 2,000 additive 16x16 particles, at 1024x768 (the
// rasterizer's benchmark frame).
//
// Raw device: device textures, prebuilt triangle lists, the engine's 2D
// states set by hand, one DrawPrimitiveUP per sprite and one for all
// particles. Facade: textures made in memory (TTexture::CreateTexture),
// every quad drawn with DrawWithParams inside Begin2d/End2d, batched by the
// draw cache. Both sample bilinearly (the facade's 2D default) and present
// to no window.
//
// After the table it prints both frame rates and the facade's overhead,
// measured again with raw and facade frames taken in turns (the medians),
// which a busy machine disturbs least.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "platform/d3d9.h"

#include "bench/common/MedianRecorder.h"

namespace {

using namespace VK50;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr double kMinSeconds = 1.0;
constexpr int kRepetitions = 3;
constexpr int kInterleavedPairs = 300;
// What the facade may cost: its drawing thread per quad, and its frame over
// the raw device's.
constexpr double kGoalNsPerQuad = 100;
constexpr double kGoalOverhead = 0.10;

struct Image {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
};

// One quad of the frame: the image, its centre, half size, angle and colour.
struct Sprite {
  int image;
  float cx, cy, half, angle;
  std::uint32_t color;
};

struct Frame {
  std::vector<Image> images;  // 0 background, 1-6 sprites, 7 particle
  std::vector<Sprite> sprites;
  std::vector<Sprite> particles;
};

std::uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
         static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

Image Disc(int size, int hue) {
  Image im{size, size, std::vector<std::uint32_t>(static_cast<size_t>(size) * size)};
  const float c = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
      const int a = d < 0.7f ? 255 : d > 1.0f ? 0 : static_cast<int>(255 * (1.0f - d) / 0.3f);
      im.px[static_cast<size_t>(y) * size + x] = Argb(a, (hue * 53 + x) & 255, (hue * 97 + y) & 255, (x ^ y) & 255);
    }
  return im;
}

const Frame& GetFrame() {
  static const Frame frame = [] {
    Frame f;
    Image background{kWidth, kHeight, std::vector<std::uint32_t>(static_cast<size_t>(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        background.px[static_cast<size_t>(y) * kWidth + x] = Argb(255, x & 255, y & 255, 96);
    f.images.push_back(std::move(background));
    const int sizes[6] = {64, 96, 128, 160, 200, 256};
    for (int i = 0; i < 6; ++i) f.images.push_back(Disc(sizes[i], i));
    f.images.push_back(Disc(16, 7));
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
      const int texture = i % 6;
      const float half = sizes[texture] * 0.5f;
      const float cx = unit(rng) * kWidth, cy = unit(rng) * kHeight;
      if (i % 8 == 0)
        f.sprites.push_back({1 + texture, cx, cy, half, unit(rng) * 6.2831853f, 0xffffffffu});
      else if (i % 8 == 4)
        f.sprites.push_back({1 + texture, cx, cy, half * (0.6f + unit(rng) * 0.9f), 0, 0xffffffffu});
      else
        f.sprites.push_back({1 + texture, std::floor(cx), std::floor(cy), half, 0, 0xffffffffu});
    }
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t color =
          Argb(255, 128 + static_cast<int>(unit(rng) * 127), 128 + static_cast<int>(unit(rng) * 127), 255);
      f.particles.push_back({7, std::floor(unit(rng) * kWidth), std::floor(unit(rng) * kHeight), 8, 0, color});
    }
    return f;
  }();
  return frame;
}

struct Vertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};

void AppendQuad(std::vector<Vertex>& out, const Sprite& s) {
  const float c = std::cos(s.angle), sn = std::sin(s.angle);
  const float lx[4] = {-s.half, s.half, s.half, -s.half}, ly[4] = {-s.half, -s.half, s.half, s.half};
  const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
  for (int k : {0, 1, 2, 0, 2, 3})
    out.push_back({s.cx + lx[k] * c - ly[k] * sn, s.cy + lx[k] * sn + ly[k] * c, 0.1f, s.color, u[k], v[k]});
}

// The device of the process-wide render view, made once.
IDirect3DDevice9* Device() {
  static IDirect3DDevice9* device = [] {
    TDx9View* view = TDx9View::GetInstance();
    view->SetSize(kWidth, kHeight);
    view->Init();
    return view->GetDevice();
  }();
  return device;
}

// The frame on the raw device: every state set by hand, once per frame.
class RawFrame {
 public:
  RawFrame() : mDevice(Device()) {
    const Frame& f = GetFrame();
    for (const Image& im : f.images) {
      IDirect3DTexture9* t = nullptr;
      mDevice->CreateTexture(im.w, im.h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
      D3DLOCKED_RECT lr{};
      t->LockRect(0, &lr, nullptr, 0);
      for (int y = 0; y < im.h; ++y)
        std::memcpy(static_cast<char*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch,
                    im.px.data() + static_cast<size_t>(y) * im.w, static_cast<size_t>(im.w) * 4);
      t->UnlockRect(0);
      mTextures.push_back(t);
    }
    for (int k : {0, 1, 2, 0, 2, 3}) {
      const float x[4] = {0, kWidth, kWidth, 0}, y[4] = {0, 0, kHeight, kHeight}, u[4] = {0, 1, 1, 0},
                  v[4] = {0, 0, 1, 1};
      mBackground.push_back({x[k], y[k], 0.1f, 0xffffffffu, u[k], v[k]});
    }
    for (const Sprite& s : f.sprites) {
      mSprites.emplace_back();
      AppendQuad(mSprites.back(), s);
    }
    for (const Sprite& s : f.particles) AppendQuad(mParticles, s);
  }
  ~RawFrame() {
    mDevice->SetTexture(0, nullptr);
    for (IDirect3DTexture9* t : mTextures) t->Release();
  }

  void Draw() {
    // The engine's 2D state: half-pixel ortho, blending on, alpha test, clamp.
    D3DMATRIX ortho{};
    ortho._11 = 2.0f / kWidth;
    ortho._22 = -2.0f / kHeight;
    ortho._33 = 1.0f;
    ortho._41 = (0.5f + kWidth + 0.5f) / (0.5f - (kWidth + 0.5f));
    ortho._42 = (0.5f + kHeight + 0.5f) / (kHeight + 0.5f - 0.5f);
    ortho._44 = 1.0f;
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    IDirect3DDevice9* d = mDevice;
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &ortho);
    const D3DVIEWPORT9 vp{0, 0, kWidth, kHeight, 0, 1};
    d->SetViewport(&vp);
    const RECT scissor{0, 0, kWidth, kHeight};
    d->SetScissorRect(&scissor);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    auto draw = [&](const std::vector<Vertex>& v) {
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(Vertex));
    };
    const Frame& f = GetFrame();
    d->BeginScene();
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetTexture(0, mTextures[0]);
    draw(mBackground);
    for (size_t i = 0; i < mSprites.size(); ++i) {
      d->SetTexture(0, mTextures[static_cast<size_t>(f.sprites[i].image)]);
      draw(mSprites[i]);
    }
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetTexture(0, mTextures[7]);
    draw(mParticles);
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
  }

 private:
  IDirect3DDevice9* mDevice;
  std::vector<IDirect3DTexture9*> mTextures;
  std::vector<Vertex> mBackground, mParticles;
  std::vector<std::vector<Vertex>> mSprites;
};

// A quad of the frame as a draw of its texture: scaled, turned and placed
// about the texture's centre.
void DrawSprite(TTexture& texture, const Sprite& s, float size) {
  TDrawParams params;
  // As TTexture::Draw builds it: no scale of 1 or turn of 0 is multiplied in.
  const float scale = 2 * s.half / size;
  if (scale != 1) params.transform.Scale(scale);
  if (s.angle != 0) params.transform.Rotate(s.angle);
  params.transform[6] = s.cx;
  params.transform[7] = s.cy;
  params.color = TColor(((s.color >> 16) & 255) / 255.0f, ((s.color >> 8) & 255) / 255.0f,
                        (s.color & 255) / 255.0f, 1);
  texture.DrawWithParams(params);
}

// The frame through the renderer facade, with textures made in memory.
class FacadeFrame {
 public:
  FacadeFrame() {
    Device();
    mRenderer = TRenderer::GetInstance();
    mRenderer->SetOption("initcache", "1");
    mRenderer->SetOption("width", "1024");
    mRenderer->SetOption("height", "768");
    mRenderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    mRenderer->SetClipRect(TRect(0, 0, kWidth, kHeight));
    for (const Image& im : GetFrame().images) {
      std::shared_ptr<TTexture> t = TTexture::CreateTexture(im.w, im.h, true, 0);
      std::uint32_t* pixels = nullptr;
      int pitch = 0;
      if (t && t->Lock(pixels, pitch, 2)) {
        for (int y = 0; y < im.h; ++y)
          std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * pitch, im.px.data() + static_cast<size_t>(y) * im.w,
                      static_cast<size_t>(im.w) * 4);
        t->Unlock();
      }
      mTextures.push_back(t);
    }
  }
  ~FacadeFrame() {
    mTextures.clear();
    TRenderer::DestroyInstance();
  }

  // The raw frame changed the device behind the handler's back.
  void ResyncDevice() { mRenderer->GetDisplayHandler()->RestoreRenderStates(); }

  void Draw() {
    const Frame& f = GetFrame();
    const Sprite whole{0, kWidth * 0.5f, kHeight * 0.5f, kWidth * 0.5f, 0, 0xffffffffu};
    mRenderer->BeginDraw();
    mRenderer->Begin2d();
    DrawSprite(*mTextures[0], whole, kWidth);
    for (const Sprite& s : f.sprites)
      DrawSprite(*mTextures[static_cast<size_t>(s.image)], s,
                 static_cast<float>(f.images[static_cast<size_t>(s.image)].w));
    // Particles set the additive mode once for the whole run.
    mRenderer->GetDefaultEffect()->SetBlendMode(2);
    for (const Sprite& s : f.particles) DrawSprite(*mTextures[7], s, 16);
    mRenderer->GetDefaultEffect()->SetBlendMode(0);
    mRenderer->End2d();
    mRenderer->EndDraw();
  }

 private:
  TRenderer* mRenderer;
  std::vector<std::shared_ptr<TTexture>> mTextures;
};

template <typename TFrame>
void FrameBenchmark(benchmark::State& state) {
  TFrame frame;
  for (auto _ : state) frame.Draw();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct TTimes {
  double raw = 0, facade = 0;            // wall time per frame
  double rawCpu = 0, facadeCpu = 0;      // the drawing thread's own time
};

// Raw and facade frames taken in turns, so that a busy machine slows both
// alike; the medians of the per-frame times.
TTimes Interleaved(int pairs) {
  RawFrame rawFrame;
  FacadeFrame facadeFrame;
  std::vector<double> raw, facade, rawCpu, facadeCpu;
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < pairs; ++i) {
    auto t0 = Clock::now();
    double c0 = ThreadSeconds();
    rawFrame.Draw();
    double c1 = ThreadSeconds();
    auto t1 = Clock::now();
    facadeFrame.ResyncDevice();
    auto t2 = Clock::now();
    double c2 = ThreadSeconds();
    facadeFrame.Draw();
    double c3 = ThreadSeconds();
    auto t3 = Clock::now();
    raw.push_back(std::chrono::duration<double>(t1 - t0).count());
    facade.push_back(std::chrono::duration<double>(t3 - t2).count());
    rawCpu.push_back(c1 - c0);
    facadeCpu.push_back(c3 - c2);
  }
  return {MedianOf(raw), MedianOf(facade), MedianOf(rawCpu), MedianOf(facadeCpu)};
}

}  // namespace

int main(int argc, char** argv) {
  using Body = void (*)(benchmark::State&);
  const std::pair<const char*, Body> entries[] = {{"frame/raw_device", FrameBenchmark<RawFrame>},
                                                  {"frame/facade", FrameBenchmark<FacadeFrame>}};
  for (const auto& [name, body] : entries)
    benchmark::RegisterBenchmark(name, body)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly()
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const auto& t = recorder.Seconds();
  if (t.count("frame/raw_device") && t.count("frame/facade"))
    std::printf("\nseparate runs: raw device %.1f fps, facade %.1f fps\n", 1.0 / t.at("frame/raw_device"),
                1.0 / t.at("frame/facade"));
  const TTimes times = Interleaved(kInterleavedPairs);
  std::printf("frames in turns (median of %d each): raw device %.1f fps, facade %.1f fps, overhead %.1f%%\n",
              kInterleavedPairs, 1.0 / times.raw, 1.0 / times.facade, (times.facade / times.raw - 1.0) * 100.0);
  const Frame& frame = GetFrame();
  const double quads = static_cast<double>(1 + frame.sprites.size() + frame.particles.size());
  std::printf("drawing thread per frame: raw device %.2f ms, facade %.2f ms (%.0f ns/quad of %.0f quads)\n",
              times.rawCpu * 1e3, times.facadeCpu * 1e3, times.facadeCpu * 1e9 / quads, quads);
  const bool quadGoal = times.facadeCpu * 1e9 / quads <= kGoalNsPerQuad;
  const bool frameGoal = times.facade <= times.raw * (1.0 + kGoalOverhead);
  std::printf("goals: facade drawing thread <= %.0f ns/quad %s; facade frame within %.0f%% of the raw device's %s\n",
              kGoalNsPerQuad, quadGoal ? "met" : "NOT met", kGoalOverhead * 100, frameGoal ? "met" : "NOT met");
  VK50::TDx9View::DestroyInstance();
  return 0;
}
