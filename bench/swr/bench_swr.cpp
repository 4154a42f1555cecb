// Fill-rate benchmark of the software rasterizer, measured in the same run
// as SDL2's own software renderer drawing the same frame.
//
// The benchmark frame: a full-screen opaque background, 200 alpha-blended
// sprites of 64 to 256 pixels (one in eight rotated, one in eight scaled)
// and 2,000 additive 16x16 particles, at 1024x768. SDL2 draws it with
// nearest sampling, its only filter for rotated geometry; we draw it with
// point and with bilinear sampling, on one thread and on all cores.
//
// The scene frame, closer to the game: a full-screen background, 60 layered
// alpha sprites of 100 to 400 pixels (one in five scaled by the letterbox
// factor with bilinear filtering), 500 additive particles and 2,000 glyph
// quads of 8 to 24 pixels from a glyph atlas.
//
// The fullscreen frame: the benchmark frame drawn into 1280x960, the game's
// letterbox in a 1280x1024 window, so every quad is scaled by 1.25 and the
// background is bilinear too, as the game draws its full-screen images.
// SDL2 draws it at the same scale.
//
// The pond frame: the night pond scene of the game at that scale (see
// PondFrame), with its meshes: triangles of one colour and triangles
// coloured per vertex, magnified.
//
// After the table it prints, from the medians, frames per second, each
// ratio to SDL2's frame, the CPU time the calling thread spends per frame
// (recording the draws and handing them to the workers, which do the rest),
// the speed-up of all cores over one thread, the number of threads "all
// cores" used and the load average. A busy machine lowers the all-core
// figures most: read them with the load average beside them.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/swr/swr.h"

#include "bench/common/MedianRecorder.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// Each benchmark runs kRepetitions times, each for at least kMinSeconds; the
// summary takes the median, which a busy machine disturbs least. The
// repetitions of all benchmarks run interleaved in a random order, so that
// one thread and all cores, which the speed-up divides, see the same spells
// of a shared machine's load rather than one each.
constexpr double kMinSeconds = 1.0;
constexpr int kRepetitions = 5;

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
  uint32_t color = 0xFFFFFFFFu;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // A mesh cell: texture coordinates and colours of its own at each corner.
  bool cell = false;
  float u[4], v[4];
  uint32_t colors[4];

  float U(int k) const { return cell ? u[k] : k == 0 || k == 3 ? u0 : u1; }
  float V(int k) const { return cell ? v[k] : k < 2 ? v0 : v1; }
  uint32_t Color(int k) const { return cell ? colors[k] : color; }
};

// Sampling of a batch: the run's filter, or always one.
enum class Sampling { Run, Point, Linear };

// Quads drawn with one texture and one blend mode; the sprites of a frame
// are a batch each, particles and glyphs one batch per kind.
struct Batch {
  int image;
  bool additive;
  Sampling sampling;
  std::vector<Quad> quads;
};

struct FrameRecipe {
  float scale = 1.0f;  // target size over the 1024x768 the frame is laid out in
  std::vector<Image> images;
  std::vector<Batch> batches;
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

Image Background() {
  Image im{kWidth, kHeight, std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight)};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) im.px[static_cast<size_t>(y) * kWidth + x] = Argb(255, x & 255, y & 255, 96);
  return im;
}

// White glyph-like shapes with antialiased edges in 24x24 cells, 16 by 16.
Image GlyphAtlas() {
  constexpr int kCell = 24, kSide = 16 * kCell;
  Image im{kSide, kSide, std::vector<uint32_t>(static_cast<size_t>(kSide) * kSide)};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int cx = x % kCell, cy = y % kCell, g = x / kCell + 16 * (y / kCell);
      const int stroke = ((cx * (g % 7 + 1) + cy * (g % 5 + 2)) / 6) % 5;
      const int a = stroke == 0 ? 255 : stroke == 1 ? 128 : 0;
      im.px[static_cast<size_t>(y) * kSide + x] = Argb(a, 255, 255, 255);
    }
  return im;
}

Quad Corners(float cx, float cy, float hw, float hh, float angle, uint32_t color = 0xFFFFFFFFu) {
  Quad q;
  const float c = std::cos(angle), s = std::sin(angle);
  const float lx[4] = {-hw, hw, hw, -hw}, ly[4] = {-hh, -hh, hh, hh};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = cx + lx[i] * c - ly[i] * s;
    q.y[i] = cy + lx[i] * s + ly[i] * c;
  }
  q.color = color;
  return q;
}

Batch FullScreen(int image) {
  return {image, false, Sampling::Point, {Corners(kWidth * 0.5f, kHeight * 0.5f, kWidth * 0.5f, kHeight * 0.5f, 0)}};
}

const FrameRecipe& BenchmarkFrame() {
  static const FrameRecipe recipe = [] {
    FrameRecipe f;
    f.images.push_back(Background());
    const int sizes[6] = {64, 96, 128, 160, 200, 256};
    for (int i = 0; i < 6; ++i) f.images.push_back(Disc(sizes[i], i));
    f.images.push_back(Disc(16, 7));
    f.batches.push_back(FullScreen(0));

    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
      const int texture = i % 6;
      const float half = sizes[texture] * 0.5f;
      const float cx = unit(rng) * kWidth, cy = unit(rng) * kHeight;
      Quad q;
      if (i % 8 == 0) {
        q = Corners(cx, cy, half, half, unit(rng) * 6.2831853f);
      } else if (i % 8 == 4) {
        const float scale = 0.6f + unit(rng) * 0.9f;
        q = Corners(cx, cy, half * scale, half * scale, 0);
      } else {
        // Whole-pixel placement, as the engine's sprites land 1:1.
        q = Corners(std::floor(cx) + (sizes[texture] & 1) * 0.5f, std::floor(cy), half, half, 0);
      }
      f.batches.push_back({1 + texture, false, Sampling::Run, {q}});
    }
    Batch particles{7, true, Sampling::Run, {}};
    for (int i = 0; i < 2000; ++i) {
      const uint32_t color =
          Argb(255, 128 + static_cast<int>(unit(rng) * 127), 128 + static_cast<int>(unit(rng) * 127), 255);
      particles.quads.push_back(
          Corners(std::floor(unit(rng) * kWidth), std::floor(unit(rng) * kHeight), 8, 8, 0, color));
    }
    f.batches.push_back(std::move(particles));
    return f;
  }();
  return recipe;
}

const FrameRecipe& FullscreenFrame() {
  static const FrameRecipe recipe = [] {
    FrameRecipe f = BenchmarkFrame();
    f.scale = 1.25f;
    f.batches[0].sampling = Sampling::Run;
    return f;
  }();
  return recipe;
}

// Soft noise: a cloud layer or a water surface of one hue.
Image Noise(int w, int h, int hue, bool opaque) {
  Image im{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float n = 0.5f + 0.25f * std::sin(x * 0.11f + y * 0.05f) + 0.25f * std::sin(x * 0.023f - y * 0.17f);
      const int level = static_cast<int>(n * 255);
      im.px[static_cast<size_t>(y) * w + x] =
          Argb(opaque ? 255 : level, (hue * 53 + level) & 255, (hue * 97 + level / 2) & 255, 160 + level / 4);
    }
  return im;
}

// Dark everywhere but a soft round spot.
Image Overlay(int w, int h) {
  Image im{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float d = std::hypot(x - w * 0.3f, y - h * 0.6f) / (w * 0.2f);
      const int a = d < 0.5f ? 40 : d > 1.0f ? 200 : 40 + static_cast<int>(160 * (d - 0.5f) / 0.5f);
      im.px[static_cast<size_t>(y) * w + x] = Argb(a, 8, 10, 30);
    }
  return im;
}

// A grid of mesh cells over [left, right) x [top, bottom), its corners
// moved by a wave, texture coordinates scrolled by `scroll`, and a colour at
// each corner from `tint`.
Batch Mesh(int image, int columns, int rows, float left, float top, float right, float bottom, float scroll,
           uint32_t (*tint)(int, int)) {
  Batch b{image, false, Sampling::Run, {}};
  auto at = [&](int i, int j, float& x, float& y, float& u, float& v) {
    const float s = static_cast<float>(i) / columns, t = static_cast<float>(j) / rows;
    x = left + (right - left) * s + 6.0f * std::sin(j * 1.7f + i * 0.9f) * (i > 0 && i < columns);
    y = top + (bottom - top) * t + 4.0f * std::sin(i * 1.3f + j * 0.7f) * (j > 0 && j < rows);
    u = s + scroll;
    v = t + 0.01f * std::sin(i * 0.5f);
  };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      Quad q;
      q.cell = true;
      const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
      for (int k = 0; k < 4; ++k) {
        at(ci[k], cj[k], q.x[k], q.y[k], q.u[k], q.v[k]);
        q.colors[k] = tint(ci[k], cj[k]);
      }
      b.quads.push_back(q);
    }
  return b;
}

// The night pond at the game's fullscreen letterbox: a full-screen bank,
// a cloud mesh of one colour over the top 300 rows, a water mesh coloured
// per vertex, a full-screen dark overlay with a lantern spot and 40
// fireflies, everything bilinear and scaled by 1.25.
const FrameRecipe& PondFrame() {
  static const FrameRecipe recipe = [] {
    FrameRecipe f;
    f.scale = 1.25f;
    f.images.push_back(Background());
    f.images.push_back(Noise(512, 160, 1, false));
    f.images.push_back(Noise(256, 128, 4, true));
    f.images.push_back(Overlay(512, 384));
    f.images.push_back(Disc(16, 7));
    f.batches.push_back(FullScreen(0));
    f.batches[0].sampling = Sampling::Run;
    f.batches.push_back(Mesh(1, 16, 4, 0, 0, kWidth, 300, 0.37f, [](int, int) { return Argb(200, 255, 255, 255); }));
    f.batches.push_back(Mesh(2, 16, 4, 0, 470, kWidth, kHeight, 0.21f, [](int i, int j) {
      return Argb(150 + 20 * (j % 3), 120 + 8 * i, 160 + 10 * j, 255 - 5 * i);
    }));
    Batch overlay = FullScreen(3);
    overlay.sampling = Sampling::Run;
    f.batches.push_back(overlay);
    Batch fireflies{4, true, Sampling::Run, {}};
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 40; ++i)
      fireflies.quads.push_back(Corners(unit(rng) * kWidth, 300 + unit(rng) * 400, 8, 8, 0, Argb(255, 255, 240, 120)));
    f.batches.push_back(std::move(fireflies));
    return f;
  }();
  return recipe;
}

int TargetWidth(const FrameRecipe& recipe) { return static_cast<int>(std::lround(kWidth * recipe.scale)); }
int TargetHeight(const FrameRecipe& recipe) { return static_cast<int>(std::lround(kHeight * recipe.scale)); }

// A hidden-object scene at a letterbox scale: art made for 1280x960 drawn
// into 1024x768 is scaled by 0.8.
const FrameRecipe& SceneFrame() {
  static const FrameRecipe recipe = [] {
    constexpr float kLetterbox = 0.8f;
    FrameRecipe f;
    f.images.push_back(Background());
    const int sizes[7] = {100, 150, 200, 250, 300, 350, 400};
    for (int i = 0; i < 7; ++i) f.images.push_back(Disc(sizes[i], i));
    f.images.push_back(Disc(16, 7));
    f.images.push_back(GlyphAtlas());
    f.batches.push_back(FullScreen(0));

    std::mt19937 rng(4321);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 60; ++i) {
      const int texture = static_cast<int>(unit(rng) * 7) % 7;
      const float half = sizes[texture] * 0.5f;
      const float cx = std::floor(unit(rng) * kWidth), cy = std::floor(unit(rng) * kHeight);
      if (i % 5 == 0)
        f.batches.push_back({1 + texture, false, Sampling::Linear,
                             {Corners(cx, cy, half * kLetterbox, half * kLetterbox, 0)}});
      else
        f.batches.push_back({1 + texture, false, Sampling::Point, {Corners(cx, cy, half, half, 0)}});
    }
    Batch particles{8, true, Sampling::Point, {}};
    for (int i = 0; i < 500; ++i) {
      const uint32_t color = Argb(160 + static_cast<int>(unit(rng) * 95), 255, 160 + static_cast<int>(unit(rng) * 95), 64);
      particles.quads.push_back(
          Corners(std::floor(unit(rng) * kWidth), std::floor(unit(rng) * kHeight), 8, 8, 0, color));
    }
    f.batches.push_back(std::move(particles));
    Batch glyphs{9, false, Sampling::Point, {}};
    const float atlas = 16 * 24;
    for (int i = 0; i < 2000; ++i) {
      const int size = 8 + static_cast<int>(unit(rng) * 17);
      const int cell = static_cast<int>(unit(rng) * 256);
      // Lines of text: 40 lines of 50 glyphs.
      const float x = std::floor(20.0f + (i % 50) * 19.0f), y = std::floor(10.0f + (i / 50) * 19.0f);
      Quad q = Corners(x + size * 0.5f, y + size * 0.5f, size * 0.5f, size * 0.5f, 0, Argb(255, 250, 240, 200));
      q.u0 = (cell % 16) * 24 / atlas;
      q.v0 = (cell / 16) * 24 / atlas;
      q.u1 = q.u0 + size / atlas;
      q.v1 = q.v0 + size / atlas;
      glyphs.quads.push_back(q);
    }
    f.batches.push_back(std::move(glyphs));
    return f;
  }();
  return recipe;
}

void AppendQuad(std::vector<Vertex>& out, const Quad& q) {
  for (int k : {0, 1, 2, 0, 2, 3}) out.push_back({q.x[k], q.y[k], 0.1f, q.Color(k), q.U(k), q.V(k)});
}

// The engine's 2D device state: half-pixel ortho, blending always on.
struct SwrFrame {
  const FrameRecipe& recipe;
  swr::Filter filter;
  const int width = TargetWidth(recipe), height = TargetHeight(recipe);
  std::vector<uint32_t> target = std::vector<uint32_t>(static_cast<size_t>(width) * height);
  swr::Rasterizer r;
  std::vector<swr::Texture> textures;
  std::vector<std::vector<Vertex>> vertices;  // per batch

  SwrFrame(const FrameRecipe& s, swr::Filter runFilter, int threads) : recipe(s), filter(runFilter) {
    r.SetThreadCount(threads);
    r.SetColorTarget({target.data(), width, height, width});
    swr::RenderState& st = r.State();
    // The projection stays the 1024x768 layout's; the viewport scales it.
    st.viewport = {0, 0, width, height, 0, 1};
    st.zEnable = false;
    st.cull = swr::Cull::None;
    st.alphaBlend = true;
    st.alphaTest = true;
    st.alphaFunc = swr::Compare::GreaterEqual;
    st.alphaRef = 1;
    st.stage = {swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse,
                swr::StageOp::Modulate, swr::StageArg::Texture, swr::StageArg::Diffuse};
    const float l = 0.5f, rt = kWidth + 0.5f, t = 0.5f, b = kHeight + 0.5f;
    swr::Matrix ortho;
    ortho.m[0][0] = 2 / (rt - l);
    ortho.m[1][1] = 2 / (t - b);
    ortho.m[3][0] = (l + rt) / (l - rt);
    ortho.m[3][1] = (t + b) / (b - t);
    r.SetTransform(swr::TransformKind::Projection, ortho);
    for (const Image& im : recipe.images) textures.push_back({im.px.data(), im.w, im.h, im.w});
    for (const Batch& batch : recipe.batches) {
      vertices.emplace_back();
      for (const Quad& q : batch.quads) AppendQuad(vertices.back(), q);
    }
  }

  void Frame() {
    swr::RenderState& st = r.State();
    for (size_t i = 0; i < recipe.batches.size(); ++i) {
      const Batch& batch = recipe.batches[i];
      st.srcBlend = swr::Blend::SrcAlpha;
      st.dstBlend = batch.additive ? swr::Blend::One : swr::Blend::InvSrcAlpha;
      const swr::Filter f = batch.sampling == Sampling::Run      ? filter
                            : batch.sampling == Sampling::Linear ? swr::Filter::Linear
                                                                 : swr::Filter::Point;
      st.sampler = {f, f, swr::Address::Clamp, swr::Address::Clamp};
      r.SetTexture(&textures[static_cast<size_t>(batch.image)]);
      r.Draw(swr::Primitive::TriangleList, swr::VertexFormat::PosColorTex, vertices[i].data(), sizeof(Vertex),
             static_cast<int>(vertices[i].size() / 3));
    }
    r.Flush();
  }
};

double PixelsPerFrame(const FrameRecipe& recipe) {
  SwrFrame f(recipe, swr::Filter::Point, 1);
  f.Frame();
  return static_cast<double>(f.r.PixelsDrawn());
}

void Report(benchmark::State& state, const FrameRecipe& recipe) {
  static std::map<const FrameRecipe*, double> pixels;
  if (!pixels.count(&recipe)) pixels[&recipe] = PixelsPerFrame(recipe);
  const double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["Mpx/s"] = benchmark::Counter(frames * pixels[&recipe] / 1e6, benchmark::Counter::kIsRate);
}

double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The first three fields of /proc/loadavg (1, 5 and 15 minutes), or "?".
std::string LoadAverage() {
  std::string text = "?";
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    char buffer[128] = {};
    if (std::fgets(buffer, sizeof buffer, f)) {
      text = buffer;
      size_t end = 0;
      for (int field = 0; field < 3 && end != std::string::npos; ++field) end = text.find(' ', end + (field ? 1 : 0));
      text = text.substr(0, end);
    }
    std::fclose(f);
  }
  return text;
}

// The calling thread's CPU seconds per frame, every repetition, by benchmark.
std::map<std::string, std::vector<double>>& CallerSeconds() {
  static std::map<std::string, std::vector<double>> seconds;
  return seconds;
}

void SwrBenchmark(benchmark::State& state, const char* name, const FrameRecipe* recipe, swr::Filter filter,
                  int threads) {
  SwrFrame f(*recipe, filter, threads);
  state.counters["threads"] = f.r.ThreadCount();
  const double cpu = ThreadCpuSeconds();
  for (auto _ : state) {
    f.Frame();
    benchmark::DoNotOptimize(f.target.data());
    benchmark::ClobberMemory();
  }
  const double perFrame = (ThreadCpuSeconds() - cpu) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["caller_ms"] = perFrame * 1e3;
  CallerSeconds()[name].push_back(perFrame);
  Report(state, *recipe);
}

// The machine's own ceiling for the all-core figure: every thread draws the
// frame on a one-thread rasterizer of its own, into its own target, so that
// nothing is shared but the textures, the caches and the memory bus. Its
// throughput over one thread's is the most any division of one frame can
// reach here.
void IndependentBenchmark(benchmark::State& state, const FrameRecipe* recipe, swr::Filter filter) {
  SwrFrame f(*recipe, filter, 1);
  for (auto _ : state) {
    f.Frame();
    benchmark::DoNotOptimize(f.target.data());
    benchmark::ClobberMemory();
  }
}

// The same frame through SDL_RenderGeometry on an ARGB8888 software surface,
// nearest sampling throughout.
void Sdl2Benchmark(benchmark::State& state, const FrameRecipe* recipe) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, TargetWidth(*recipe), TargetHeight(*recipe), 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (renderer) SDL_RenderSetScale(renderer, recipe->scale, recipe->scale);
  if (!renderer) {
    state.SkipWithError(SDL_GetError());
    if (surface) SDL_FreeSurface(surface);
    return;
  }
  std::vector<SDL_Texture*> textures;
  for (const Image& im : recipe->images) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, im.w, im.h);
    SDL_UpdateTexture(t, nullptr, im.px.data(), im.w * 4);
    textures.push_back(t);
  }
  std::vector<std::vector<SDL_Vertex>> vertices;
  std::vector<std::vector<int>> indices;
  for (const Batch& batch : recipe->batches) {
    vertices.emplace_back();
    indices.emplace_back();
    for (const Quad& q : batch.quads) {
      const int base = static_cast<int>(vertices.back().size());
      for (int k = 0; k < 4; ++k) {
        const uint32_t c = q.Color(k);
        const SDL_Color color{static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c),
                              static_cast<Uint8>(c >> 24)};
        vertices.back().push_back({{q.x[k], q.y[k]}, color, {q.U(k), q.V(k)}});
      }
      for (int k : {0, 1, 2, 0, 2, 3}) indices.back().push_back(base + k);
    }
  }

  for (auto _ : state) {
    for (size_t i = 0; i < recipe->batches.size(); ++i) {
      const Batch& batch = recipe->batches[i];
      SDL_Texture* t = textures[static_cast<size_t>(batch.image)];
      // The background is opaque: SDL copies it, as we do.
      SDL_SetTextureBlendMode(t, i == 0 ? SDL_BLENDMODE_NONE : batch.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
      SDL_RenderGeometry(renderer, t, vertices[i].data(), static_cast<int>(vertices[i].size()), indices[i].data(),
                         static_cast<int>(indices[i].size()));
    }
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(surface->pixels);
    benchmark::ClobberMemory();
  }
  Report(state, *recipe);

  for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}


}  // namespace

int main(int argc, char** argv) {
  const int cores = swr::Rasterizer().ThreadCount();
  const FrameRecipe* bench = &BenchmarkFrame();
  const FrameRecipe* scene = &SceneFrame();
  const FrameRecipe* fullscreen = &FullscreenFrame();
  const FrameRecipe* pond = &PondFrame();
  struct Entry {
    const char* name;
    const FrameRecipe* recipe;
    swr::Filter filter;
    int threads;  // 0: all cores
  };
  auto sdlName = [&](const FrameRecipe* recipe) -> std::string {
    return recipe == bench ? "frame/SDL2" : recipe == scene ? "scene/SDL2" : recipe == pond ? "pond/SDL2" : "fullscreen/SDL2";
  };
  const Entry entries[] = {
      {"frame/point/1_thread", bench, swr::Filter::Point, 1},
      {"frame/bilinear/1_thread", bench, swr::Filter::Linear, 1},
      {"frame/point/all_cores", bench, swr::Filter::Point, 0},
      {"frame/bilinear/all_cores", bench, swr::Filter::Linear, 0},
      {"scene/1_thread", scene, swr::Filter::Point, 1},
      {"scene/all_cores", scene, swr::Filter::Point, 0},
      {"fullscreen/bilinear/1_thread", fullscreen, swr::Filter::Linear, 1},
      {"fullscreen/bilinear/all_cores", fullscreen, swr::Filter::Linear, 0},
      {"pond/1_thread", pond, swr::Filter::Linear, 1},
      {"pond/all_cores", pond, swr::Filter::Linear, 0},
  };
  for (const Entry& e : entries)
    benchmark::RegisterBenchmark(e.name, SwrBenchmark, e.name, e.recipe, e.filter, e.threads)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly()
        ->UseRealTime();
  benchmark::RegisterBenchmark("frame/point/independent", IndependentBenchmark, bench, swr::Filter::Point)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly()
      ->UseRealTime()
      ->Threads(cores);
  for (const FrameRecipe* recipe : {bench, scene, fullscreen, pond})
    benchmark::RegisterBenchmark(sdlName(recipe).c_str(), Sdl2Benchmark, recipe)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly()
        ->UseRealTime();

  // Interleaving is on unless the command line says otherwise (a later flag wins).
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();

  const auto& t = recorder.Seconds();
  auto fps = [&](const std::string& name) { return t.count(name) ? 1.0 / t.at(name) : 0.0; };
  auto ratio = [&](const std::string& ours, const std::string& sdl) {
    return t.count(ours) && t.count(sdl) ? t.at(sdl) / t.at(ours) : 0.0;
  };
  // The median over repetitions; the first run of each (the iteration
  // estimate) is a short one, kept like the others.
  auto callerMs = [](const std::string& name) { return MedianOf(CallerSeconds()[name]) * 1e3; };
  std::printf("\nall cores = %d threads; load average %s\n", cores, LoadAverage().c_str());
  std::printf("%-30s %9s %12s %16s\n", "", "fps", "vs SDL2", "caller ms/frame");
  for (const Entry& e : entries) {
    const std::string sdl = sdlName(e.recipe);
    std::printf("%-30s %9.1f %11.2fx %16.3f\n", e.name, fps(e.name), ratio(e.name, sdl), callerMs(e.name));
  }
  std::printf("%-30s %9.1f\n", "frame/SDL2", fps("frame/SDL2"));
  std::printf("%-30s %9.1f\n", "scene/SDL2", fps("scene/SDL2"));
  std::printf("%-30s %9.1f\n", "fullscreen/SDL2", fps("fullscreen/SDL2"));
  std::printf("%-30s %9.1f\n", "pond/SDL2", fps("pond/SDL2"));
  std::printf("all cores / 1 thread: point %.2fx, bilinear %.2fx, scene %.2fx, fullscreen %.2fx, pond %.2fx\n",
              ratio("frame/point/all_cores", "frame/point/1_thread"),
              ratio("frame/bilinear/all_cores", "frame/bilinear/1_thread"),
              ratio("scene/all_cores", "scene/1_thread"),
              ratio("fullscreen/bilinear/all_cores", "fullscreen/bilinear/1_thread"),
              ratio("pond/all_cores", "pond/1_thread"));
  // The library reports a threaded benchmark's wall time over the frames
  // of all its threads: the ratio is the throughput gain.
  std::printf("machine ceiling: %d independent one-thread frames at once give %.2fx one thread's point throughput\n",
              cores, ratio("frame/point/independent", "frame/point/1_thread"));
  std::printf("rasterizer/SDL2 %.1fx\n", ratio("frame/point/1_thread", "frame/SDL2"));
  return 0;
}
