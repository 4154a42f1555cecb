// Fill-rate benchmark of the software rasterizer on a typical 2D frame,
// measured in the same run as SDL2's own software renderer drawing the same
// frame: a full-screen opaque background, 200 alpha-blended sprites of 64 to
// 256 pixels (one in eight rotated, one in eight scaled) and 2,000 additive
// 16x16 particles, at 1024x768, single-threaded. Both use nearest sampling,
// SDL2's only filter for rotated geometry.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/swr/swr.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
};

struct Vertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

struct Quad {
  float x[4], y[4];
  int texture;
  uint32_t color;
};

struct Scene {
  Image background, particle;
  std::vector<Image> sprites;
  std::vector<Quad> spriteQuads, particleQuads;
};

uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

// A soft-edged disc: opaque middle, a blended rim, transparent corners.
Image Disc(int size, int hue) {
  Image im{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
  const float c = size * 0.5f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
      const int a = d < 0.7f ? 255 : d > 1.0f ? 0 : static_cast<int>(255 * (1.0f - d) / 0.3f);
      im.px[static_cast<size_t>(y) * size + x] = Argb(a, (hue * 53 + x) & 255, (hue * 97 + y) & 255, (x ^ y) & 255);
    }
  return im;
}

void Corners(Quad& q, float cx, float cy, float hw, float hh, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float lx[4] = {-hw, hw, hw, -hw}, ly[4] = {-hh, -hh, hh, hh};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = cx + lx[i] * c - ly[i] * s;
    q.y[i] = cy + lx[i] * s + ly[i] * c;
  }
}

const Scene& GetScene() {
  static const Scene scene = [] {
    Scene s;
    s.background = {kWidth, kHeight, std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) s.background.px[static_cast<size_t>(y) * kWidth + x] = Argb(255, x & 255, y & 255, 96);
    const int sizes[6] = {64, 96, 128, 160, 200, 256};
    for (int i = 0; i < 6; ++i) s.sprites.push_back(Disc(sizes[i], i));
    s.particle = Disc(16, 7);

    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
      Quad q;
      q.texture = i % 6;
      q.color = 0xFFFFFFFFu;
      const float half = sizes[q.texture] * 0.5f;
      const float cx = unit(rng) * kWidth, cy = unit(rng) * kHeight;
      if (i % 8 == 0) {
        Corners(q, cx, cy, half, half, unit(rng) * 6.2831853f);
      } else if (i % 8 == 4) {
        const float scale = 0.6f + unit(rng) * 0.9f;
        Corners(q, cx, cy, half * scale, half * scale, 0);
      } else {
        // Whole-pixel placement, as the engine's sprites land 1:1.
        Corners(q, std::floor(cx) + (sizes[q.texture] & 1) * 0.5f, std::floor(cy), half, half, 0);
      }
      s.spriteQuads.push_back(q);
    }
    for (int i = 0; i < 2000; ++i) {
      Quad q;
      q.texture = -1;
      q.color = Argb(255, 128 + static_cast<int>(unit(rng) * 127), 128 + static_cast<int>(unit(rng) * 127), 255);
      Corners(q, std::floor(unit(rng) * kWidth), std::floor(unit(rng) * kHeight), 8, 8, 0);
      s.particleQuads.push_back(q);
    }
    return s;
  }();
  return scene;
}

void AppendQuad(std::vector<Vertex>& out, const Quad& q) {
  const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
  for (int k : {0, 1, 2, 0, 2, 3}) out.push_back({q.x[k], q.y[k], 0.1f, q.color, u[k], v[k]});
}

// The engine's 2D device state: half-pixel ortho, blending always on.
struct SwrFrame {
  std::vector<uint32_t> target = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight);
  swr::Rasterizer r;
  swr::Texture background, particle;
  std::vector<swr::Texture> sprites;
  std::vector<Vertex> backgroundVerts, particleVerts;
  std::vector<std::vector<Vertex>> spriteVerts;

  explicit SwrFrame(swr::Filter filter) {
    const Scene& s = GetScene();
    r.SetColorTarget({target.data(), kWidth, kHeight, kWidth});
    swr::RenderState& st = r.State();
    st.viewport = {0, 0, kWidth, kHeight, 0, 1};
    st.zEnable = false;
    st.cull = swr::Cull::None;
    st.alphaBlend = true;
    st.alphaTest = true;
    st.alphaFunc = swr::Compare::GreaterEqual;
    st.alphaRef = 1;
    st.stage = {swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse,
                swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse};
    st.sampler = {filter, filter, swr::Address::Clamp, swr::Address::Clamp};
    const float l = 0.5f, rt = kWidth + 0.5f, t = 0.5f, b = kHeight + 0.5f;
    swr::Matrix ortho;
    ortho.m[0][0] = 2 / (rt - l);
    ortho.m[1][1] = 2 / (t - b);
    ortho.m[3][0] = (l + rt) / (l - rt);
    ortho.m[3][1] = (t + b) / (b - t);
    r.SetTransform(swr::TransformKind::Projection, ortho);

    background = {s.background.px.data(), s.background.w, s.background.h, s.background.w};
    particle = {s.particle.px.data(), s.particle.w, s.particle.h, s.particle.w};
    for (const Image& im : s.sprites) sprites.push_back({im.px.data(), im.w, im.h, im.w});
    Quad full;
    Corners(full, kWidth * 0.5f, kHeight * 0.5f, kWidth * 0.5f, kHeight * 0.5f, 0);
    full.color = 0xFFFFFFFFu;
    AppendQuad(backgroundVerts, full);
    for (const Quad& q : s.spriteQuads) {
      spriteVerts.emplace_back();
      AppendQuad(spriteVerts.back(), q);
    }
    for (const Quad& q : s.particleQuads) AppendQuad(particleVerts, q);
  }

  void Blend(swr::Blend src, swr::Blend dst) {
    r.State().srcBlend = src;
    r.State().dstBlend = dst;
  }

  void Draw(const std::vector<Vertex>& v) {
    r.Draw(swr::Primitive::TriangleList, swr::VertexFormat::PosColorTex, v.data(), sizeof(Vertex),
           static_cast<int>(v.size() / 3));
  }

  void Frame() {
    const Scene& s = GetScene();
    Blend(swr::Blend::SrcAlpha, swr::Blend::InvSrcAlpha);
    r.SetTexture(&background);
    Draw(backgroundVerts);
    for (size_t i = 0; i < spriteVerts.size(); ++i) {
      r.SetTexture(&sprites[static_cast<size_t>(s.spriteQuads[i].texture)]);
      Draw(spriteVerts[i]);
    }
    Blend(swr::Blend::SrcAlpha, swr::Blend::One);
    r.SetTexture(&particle);
    Draw(particleVerts);
  }
};

double PixelsPerFrame() {
  static const double pixels = [] {
    SwrFrame f(swr::Filter::Point);
    f.Frame();
    return static_cast<double>(f.r.PixelsDrawn());
  }();
  return pixels;
}

void Report(benchmark::State& state) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["Mpx/s"] = benchmark::Counter(frames * PixelsPerFrame() / 1e6, benchmark::Counter::kIsRate);
}

void BM_SwrFrame(benchmark::State& state) {
  SwrFrame f(state.range(0) ? swr::Filter::Linear : swr::Filter::Point);
  for (auto _ : state) {
    f.Frame();
    benchmark::DoNotOptimize(f.target.data());
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_SwrFrame)->ArgName("linear")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same frame through SDL_RenderGeometry on an ARGB8888 software surface.
void BM_Sdl2Frame(benchmark::State& state) {
  const Scene& s = GetScene();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    state.SkipWithError(SDL_GetError());
    if (surface) SDL_FreeSurface(surface);
    return;
  }
  auto makeTexture = [&](const Image& im, SDL_BlendMode mode) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, im.w, im.h);
    SDL_UpdateTexture(t, nullptr, im.px.data(), im.w * 4);
    SDL_SetTextureBlendMode(t, mode);
    return t;
  };
  SDL_Texture* background = makeTexture(s.background, SDL_BLENDMODE_NONE);
  SDL_Texture* particle = makeTexture(s.particle, SDL_BLENDMODE_ADD);
  std::vector<SDL_Texture*> sprites;
  for (const Image& im : s.sprites) sprites.push_back(makeTexture(im, SDL_BLENDMODE_BLEND));

  auto toVertices = [](const Quad& q, std::vector<SDL_Vertex>& out) {
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    const SDL_Color color{static_cast<Uint8>(q.color >> 16), static_cast<Uint8>(q.color >> 8),
                          static_cast<Uint8>(q.color), static_cast<Uint8>(q.color >> 24)};
    for (int k = 0; k < 4; ++k) out.push_back({{q.x[k], q.y[k]}, color, {u[k], v[k]}});
  };
  auto indicesFor = [](size_t quads) {
    std::vector<int> idx;
    for (size_t i = 0; i < quads; ++i)
      for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<int>(i * 4) + k);
    return idx;
  };
  Quad full;
  Corners(full, kWidth * 0.5f, kHeight * 0.5f, kWidth * 0.5f, kHeight * 0.5f, 0);
  full.color = 0xFFFFFFFFu;
  std::vector<SDL_Vertex> backgroundVerts, particleVerts;
  toVertices(full, backgroundVerts);
  std::vector<std::vector<SDL_Vertex>> spriteVerts;
  for (const Quad& q : s.spriteQuads) {
    spriteVerts.emplace_back();
    toVertices(q, spriteVerts.back());
  }
  for (const Quad& q : s.particleQuads) toVertices(q, particleVerts);
  const std::vector<int> quadIndices = indicesFor(1), particleIndices = indicesFor(s.particleQuads.size());

  for (auto _ : state) {
    SDL_RenderGeometry(renderer, background, backgroundVerts.data(), 4, quadIndices.data(), 6);
    for (size_t i = 0; i < spriteVerts.size(); ++i)
      SDL_RenderGeometry(renderer, sprites[static_cast<size_t>(s.spriteQuads[i].texture)], spriteVerts[i].data(), 4,
                         quadIndices.data(), 6);
    SDL_RenderGeometry(renderer, particle, particleVerts.data(), static_cast<int>(particleVerts.size()),
                       particleIndices.data(), static_cast<int>(particleIndices.size()));
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(surface->pixels);
    benchmark::ClobberMemory();
  }
  Report(state);

  for (SDL_Texture* t : sprites) SDL_DestroyTexture(t);
  SDL_DestroyTexture(particle);
  SDL_DestroyTexture(background);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_Sdl2Frame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
