// Writes the demo game's pictures and sounds into a game data folder (its
// one argument): the 1024x768 JPEG backgrounds of the room, its close-up
// and the hidden-object desk, the items as PNGs with alpha together with
// their contours ("contours/" outlines and "contours/hidden/" silhouettes),
// the bars, buttons and the cursor, the front end's dialog pictures
// ("images/ui/"), the chest lock's wheels and the
// picture puzzle's pieces, "images/common/red.png", the night pond's
// pictures ("images/pond/") and its firefly's glows ("anim/firefly.png"),
// and the Ogg sounds (the find and reward chimes, a wrong-use buzz, a music
// and an ambient loop). Everything is drawn from numbers here, the same
// bytes on every run. Run by the build; answers 0 on success.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/render/ImageFiles.h"
#include "scripts/demo_assets/OggVorbisEncoder.h"

namespace {

// Colours are 0xAARRGGBB words.
constexpr std::uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
         static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t Rgb(int r, int g, int b) { return Argb(255, r, g, b); }

int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xff); }

// A small hash: the same grain on every run.
int Grain(int x, int y, int amplitude) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<int>(h % static_cast<std::uint32_t>(2 * amplitude + 1)) - amplitude;
}

std::uint32_t Shade(std::uint32_t c, int delta) {
  auto one = [&](int shift) { return std::clamp(Channel(c, shift) + delta, 0, 255); };
  return Argb(Channel(c, 24), one(16), one(8), one(0));
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t) {
  auto one = [&](int shift) {
    return static_cast<int>(std::lround(Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * t));
  };
  return Argb(one(24), one(16), one(8), one(0));
}

struct TCanvas {
  int width, height;
  std::vector<std::uint32_t> pixels;

  TCanvas(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}

  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  void Put(int x, int y, std::uint32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) At(x, y) = c;
  }
  void Each(const std::function<bool(int, int)>& inside, std::uint32_t c, int grain = 0) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (inside(x, y)) At(x, y) = grain != 0 ? Shade(c, Grain(x, y, grain)) : c;
  }
  void Rect(int x0, int y0, int w, int h, std::uint32_t c, int grain = 0) {
    Each([=](int x, int y) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; }, c, grain);
  }
  void Ellipse(float cx, float cy, float rx, float ry, std::uint32_t c, int grain = 0) {
    Each([=](int x, int y) {
      const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      return dx * dx + dy * dy <= 1.0f;
    }, c, grain);
  }
  void VerticalGradient(int y0, int y1, std::uint32_t top, std::uint32_t bottom, int grain) {
    for (int y = y0; y < y1 && y < height; ++y) {
      const std::uint32_t c = Mix(top, bottom, static_cast<float>(y - y0) / std::max(1, y1 - y0 - 1));
      for (int x = 0; x < width; ++x) At(x, y) = Shade(c, Grain(x, y, grain));
    }
  }
  // A convex polygon given clockwise or anticlockwise.
  void Polygon(const std::vector<std::pair<float, float>>& points, std::uint32_t c, int grain = 0) {
    Each([&](int x, int y) {
      const float px = x + 0.5f, py = y + 0.5f;
      bool positive = false, negative = false;
      for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        const float cross = (b.first - a.first) * (py - a.second) - (b.second - a.second) * (px - a.first);
        positive |= cross > 0;
        negative |= cross < 0;
      }
      return !(positive && negative);
    }, c, grain);
  }
  void Frame(int x0, int y0, int w, int h, int t, std::uint32_t c) {
    Rect(x0, y0, w, t, c);
    Rect(x0, y0 + h - t, w, t, c);
    Rect(x0, y0, t, h, c);
    Rect(x0 + w - t, y0, t, h, c);
  }
};

// Outline of an item's opaque pixels (contour) and its flat silhouette.
TCanvas Contour(const TCanvas& item, bool hidden) {
  TCanvas out(item.width, item.height);
  auto opaque = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < item.width && y < item.height &&
           Channel(item.pixels[static_cast<std::size_t>(y * item.width + x)], 24) > 127;
  };
  for (int y = 0; y < item.height; ++y)
    for (int x = 0; x < item.width; ++x) {
      if (!opaque(x, y)) continue;
      if (hidden) {
        out.At(x, y) = Argb(255, 40, 34, 52);
        continue;
      }
      bool edge = false;
      for (int d = -2; d <= 2 && !edge; ++d) edge = !opaque(x + d, y) || !opaque(x, y + d);
      if (edge) out.At(x, y) = Argb(255, 250, 236, 190);
    }
  return out;
}

bool g_ok = true;

void Png(const std::filesystem::path& root, const std::string& name, const TCanvas& c) {
  const std::filesystem::path path = root / name;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (!VK50::WritePngImage(VK50::TString(("::" + path.string()).c_str()), c.pixels.data(), c.width, c.height,
                           c.width * 4)) {
    std::fprintf(stderr, "make_demo_assets: cannot write %s\n", path.c_str());
    g_ok = false;
  }
}

void Jpeg(const std::filesystem::path& root, const std::string& name, const TCanvas& c) {
  const std::filesystem::path path = root / name;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (!VK50::WriteJpegImage(VK50::TString(("::" + path.string()).c_str()), c.pixels.data(), c.width * 4, c.width,
                            c.height, 0.9f)) {
    std::fprintf(stderr, "make_demo_assets: cannot write %s\n", path.c_str());
    g_ok = false;
  }
}

// An item picture with its two contours.
void Item(const std::filesystem::path& root, const std::string& name, const TCanvas& c) {
  Png(root, "images/items/" + name + ".png", c);
  Png(root, "contours/" + name + ".png", Contour(c, false));
  Png(root, "contours/hidden/" + name + ".png", Contour(c, true));
}

// --- pictures ---

TCanvas Room() {
  TCanvas c(1024, 768);
  c.VerticalGradient(0, 520, Rgb(46, 52, 84), Rgb(70, 66, 96), 4);
  c.VerticalGradient(520, 768, Rgb(92, 64, 44), Rgb(60, 40, 28), 6);
  // Floor boards.
  for (int x = 0; x < 1024; x += 128) c.Rect(x, 520, 3, 248, Rgb(48, 32, 22));
  // The window with the mere outside.
  c.Rect(80, 110, 240, 260, Rgb(36, 30, 44));
  c.Rect(92, 122, 216, 236, Rgb(24, 44, 78), 3);
  c.Ellipse(250, 170, 22, 22, Rgb(236, 226, 180));
  c.Rect(92, 300, 216, 58, Rgb(30, 70, 96), 5);
  c.Rect(196, 122, 8, 236, Rgb(36, 30, 44));
  c.Rect(92, 236, 216, 8, Rgb(36, 30, 44));
  // The shelf (the close-up's place).
  c.Rect(420, 180, 260, 14, Rgb(120, 84, 52), 4);
  c.Rect(420, 300, 260, 14, Rgb(120, 84, 52), 4);
  c.Rect(440, 140, 30, 40, Rgb(150, 60, 50), 5);
  c.Rect(480, 150, 24, 30, Rgb(60, 110, 80), 5);
  c.Ellipse(600, 280, 26, 20, Rgb(170, 150, 110), 5);
  // The desk (the way to the hidden-object scene).
  c.Rect(740, 400, 240, 24, Rgb(110, 74, 44), 4);
  c.Rect(752, 424, 18, 150, Rgb(90, 60, 36), 3);
  c.Rect(950, 424, 18, 150, Rgb(90, 60, 36), 3);
  c.Rect(780, 370, 70, 30, Rgb(220, 210, 180), 4);
  c.Rect(870, 360, 60, 40, Rgb(160, 130, 90), 4);
  return c;
}

TCanvas CloseUp() {
  TCanvas c(640, 480);
  c.VerticalGradient(0, 480, Rgb(72, 60, 70), Rgb(52, 44, 56), 4);
  c.Rect(0, 330, 640, 40, Rgb(130, 92, 58), 5);
  c.Rect(0, 370, 640, 110, Rgb(96, 70, 48), 5);
  c.Rect(40, 180, 110, 150, Rgb(150, 60, 50), 6);
  c.Rect(170, 220, 80, 110, Rgb(60, 110, 80), 6);
  c.Ellipse(520, 290, 70, 46, Rgb(170, 150, 110), 6);
  c.Frame(0, 0, 640, 480, 8, Rgb(200, 170, 110));
  return c;
}

TCanvas Desk() {
  TCanvas c(1024, 768);
  c.VerticalGradient(0, 768, Rgb(104, 72, 46), Rgb(74, 50, 32), 7);
  // Papers, a blotter and a map on the desk top.
  c.Rect(60, 60, 340, 240, Rgb(214, 204, 176), 5);
  c.Rect(470, 90, 260, 180, Rgb(58, 80, 64), 4);
  c.Rect(760, 340, 220, 260, Rgb(196, 176, 132), 6);
  c.Polygon({{120, 380}, {420, 340}, {460, 560}, {160, 600}}, Rgb(180, 164, 140), 5);
  for (int i = 0; i < 6; ++i) c.Rect(90, 90 + i * 30, 280, 4, Rgb(120, 110, 96));
  return c;
}

TCanvas Bar(int w, int h, std::uint32_t fill, std::uint32_t rim) {
  TCanvas c(w, h, fill);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.At(x, y) = Shade(fill, Grain(x, y, 3) - y / 8);
  c.Frame(0, 0, w, h, 3, rim);
  return c;
}

TCanvas Arrow(bool left) {
  TCanvas c(40, 60);
  if (left)
    c.Polygon({{32, 6}, {32, 54}, {6, 30}}, Argb(255, 232, 208, 150));
  else
    c.Polygon({{8, 6}, {8, 54}, {34, 30}}, Argb(255, 232, 208, 150));
  return c;
}

TCanvas Cursor(int frame) {
  // A lantern-light pointer whose glow brightens and fades over four frames.
  TCanvas c(32, 32);
  const int glow = 150 + 30 * (frame < 2 ? frame : 4 - frame);
  c.Ellipse(8, 8, 7, 7, Argb(120, glow, glow, 90));
  c.Polygon({{2, 2}, {2, 24}, {8, 18}, {14, 28}, {17, 26}, {12, 17}, {20, 16}}, Argb(255, 250, 240, 200));
  return c;
}

// The items: small pictures on transparent ground.
TCanvas Cup() {
  TCanvas c(64, 64);
  c.Polygon({{14, 16}, {50, 16}, {44, 56}, {20, 56}}, Rgb(226, 226, 236), 6);
  c.Ellipse(52, 34, 9, 12, Rgb(210, 210, 222));
  c.Ellipse(52, 34, 4, 7, 0);
  return c;
}
TCanvas Candle() {
  TCanvas c(40, 80);
  c.Rect(12, 26, 16, 50, Rgb(240, 230, 200), 4);
  c.Ellipse(20, 16, 6, 11, Rgb(255, 190, 60));
  c.Ellipse(20, 19, 3, 6, Rgb(255, 240, 170));
  return c;
}
TCanvas Book() {
  TCanvas c(72, 56);
  c.Rect(6, 6, 60, 44, Rgb(130, 40, 40), 6);
  c.Rect(10, 10, 8, 36, Rgb(200, 160, 70));
  return c;
}
TCanvas Feather() {
  TCanvas c(80, 40);
  c.Polygon({{4, 34}, {30, 8}, {76, 4}, {50, 30}}, Rgb(236, 240, 250), 8);
  c.Polygon({{4, 34}, {6, 36}, {74, 6}, {72, 4}}, Rgb(150, 150, 170));
  return c;
}
TCanvas Lantern() {
  TCanvas c(56, 80);
  c.Rect(10, 20, 36, 50, Rgb(60, 60, 70));
  c.Rect(16, 26, 24, 38, Rgb(250, 210, 110), 6);
  c.Ellipse(28, 12, 10, 8, Rgb(60, 60, 70));
  c.Ellipse(28, 12, 5, 4, 0);
  return c;
}
TCanvas Apple() {
  TCanvas c(56, 60);
  c.Ellipse(28, 34, 22, 22, Rgb(200, 40, 40), 8);
  c.Rect(26, 4, 4, 12, Rgb(90, 60, 30));
  c.Ellipse(38, 10, 8, 4, Rgb(70, 150, 60));
  return c;
}
TCanvas Bell() {
  TCanvas c(60, 64);
  c.Polygon({{18, 10}, {42, 10}, {54, 50}, {6, 50}}, Rgb(196, 200, 212), 6);
  c.Ellipse(30, 10, 12, 8, Rgb(196, 200, 212));
  c.Ellipse(30, 56, 6, 6, Rgb(150, 150, 160));
  return c;
}
TCanvas Shell() {
  TCanvas c(64, 56);
  c.Polygon({{32, 50}, {4, 20}, {20, 6}, {44, 6}, {60, 20}}, Rgb(236, 190, 170), 8);
  for (int i = 0; i < 5; ++i) c.Polygon({{32, 50}, {33, 50}, {12.0f + i * 10, 8}, {11.0f + i * 10, 8}}, Rgb(190, 130, 120));
  return c;
}
// The two halves of the key: the bow half and the bit half, and the whole.
TCanvas KeyHalf(bool bow) {
  TCanvas c(72, 40);
  const std::uint32_t brass = Rgb(214, 170, 60);
  if (bow) {
    c.Ellipse(20, 20, 16, 16, brass, 6);
    c.Ellipse(20, 20, 7, 7, 0);
    c.Rect(34, 16, 36, 8, brass, 6);
  } else {
    c.Rect(2, 16, 50, 8, brass, 6);
    c.Rect(44, 24, 8, 12, brass, 6);
    c.Rect(56, 16, 12, 8, Rgb(180, 140, 50));
    c.Rect(30, 24, 6, 10, brass, 6);
  }
  return c;
}
TCanvas Chest(bool open) {
  TCanvas c(180, 140);
  const std::uint32_t wood = Rgb(120, 76, 40), band = Rgb(70, 60, 50);
  if (open) {
    c.Polygon({{10, 10}, {170, 10}, {176, 56}, {4, 56}}, Shade(wood, -20), 6);
    c.Rect(14, 56, 152, 20, Rgb(40, 26, 16));
    c.Ellipse(90, 66, 30, 10, Rgb(250, 210, 90));
  } else {
    c.Ellipse(90, 56, 84, 40, wood, 6);
    c.Rect(0, 56, 180, 10, wood);
  }
  c.Rect(6, 60, 168, 76, wood, 6);
  c.Rect(6, 60, 168, 8, band);
  c.Rect(40, 60, 10, 76, band);
  c.Rect(130, 60, 10, 76, band);
  c.Rect(80, 76, 20, 24, Rgb(214, 170, 60));
  c.Rect(87, 84, 6, 10, Rgb(40, 30, 20));
  return c;
}

// The night pond: the bank under a starry sky, the clouds drifting over it
// (the sky layer, its holes show the stars), the pond (the water) and the
// dark that a lantern's spot cuts open. The dark has the window's size, so
// the lantern's spot, at its centre, lands on the point the flashlight is
// given.
// A star: a round glow a few pixels across, brightest in its middle,
// blended over what is there.
void Star(TCanvas& c, float cx, float cy, float radius, std::uint32_t light) {
  for (int y = static_cast<int>(cy - 2 * radius) - 1; y <= static_cast<int>(cy + 2 * radius) + 1; ++y)
    for (int x = static_cast<int>(cx - 2 * radius) - 1; x <= static_cast<int>(cx + 2 * radius) + 1; ++x) {
      if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
      const float t = std::clamp(1.25f - d * 0.75f, 0.0f, 1.0f);
      if (t > 0) c.At(x, y) = Mix(c.At(x, y), light, t * t);
    }
}

TCanvas PondBank() {
  TCanvas c(1024, 768);
  c.VerticalGradient(0, 420, Rgb(10, 14, 40), Rgb(30, 34, 70), 3);
  // Stars strewn by the grain hash over the sky, each at least kApart from
  // the others, so that none line up in rows; some larger and brighter.
  constexpr int kStars = 90;
  constexpr float kApart = 28.0f;
  std::vector<std::pair<float, float>> stars;
  for (int i = 0; i < 5000 && static_cast<int>(stars.size()) < kStars; ++i) {
    const float x = 6.0f + static_cast<float>((Grain(i, 17, 1000) + 1000) % 1012);
    const float y = 6.0f + static_cast<float>((Grain(i, 41, 1000) + 1000) % 290);
    const bool near = std::any_of(stars.begin(), stars.end(), [&](const std::pair<float, float>& other) {
      return std::hypot(other.first - x, other.second - y) < kApart;
    });
    if (near) continue;
    stars.emplace_back(x, y);
    const bool bright = Grain(i, 5, 3) == 3;
    Star(c, x + 0.5f, y + 0.5f, bright ? 1.6f : 1.1f, bright ? Rgb(250, 248, 232) : Rgb(226, 224, 204));
  }
  c.VerticalGradient(420, 768, Rgb(40, 56, 36), Rgb(24, 34, 22), 6);
  // Reeds on the near bank (the rollover's place).
  for (int i = 0; i < 9; ++i) c.Rect(760 + i * 22, 470 + (i % 3) * 12, 6, 150, Rgb(96, 120, 56), 4);
  return c;
}

// The sky layer scrolls and repeats across its width: its clouds are drawn
// wrapped round the side edges, so its right edge meets its left edge.
TCanvas PondClouds() {
  TCanvas c(1024, 300);
  c.VerticalGradient(0, 300, Rgb(70, 74, 104), Rgb(52, 56, 84), 8);
  for (int i = 0; i < 8; ++i)
    for (int shift : {-1024, 0, 1024})
      c.Ellipse(64.0f + i * 128 + shift, 120.0f + (i % 2) * 60, 100, 50, Rgb(96, 100, 130), 6);
  return c;
}

TCanvas PondWater() {
  TCanvas c(640, 200);
  c.VerticalGradient(0, 200, Rgb(30, 60, 96), Rgb(16, 34, 60), 5);
  for (int y = 12; y < 200; y += 24) c.Rect(40 + (y % 48), y, 420, 3, Rgb(90, 130, 170));
  return c;
}

TCanvas LanternDark() {
  TCanvas c(1024, 768);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) {
      const float d = std::hypot(x + 0.5f - 512.0f, y + 0.5f - 384.0f);
      const float t = std::clamp((d - 90.0f) / 60.0f, 0.0f, 1.0f);
      c.At(x, y) = Argb(static_cast<int>(std::lround(190 * t)), 4, 4, 12);
    }
  return c;
}

// A firefly's three glows, dim to bright, side by side in one strip: the
// frames of "anim/firefly.xml". Each is a soft yellow-green disc whose
// alpha falls off from the middle.
TCanvas FireflyStrip() {
  constexpr int kFrame = 24;
  TCanvas c(3 * kFrame, kFrame);
  const float radius[3] = {5.0f, 8.0f, 11.0f};
  for (int frame = 0; frame < 3; ++frame)
    for (int y = 0; y < kFrame; ++y)
      for (int x = 0; x < kFrame; ++x) {
        const float d = std::hypot(x + 0.5f - kFrame / 2.0f, y + 0.5f - kFrame / 2.0f) / radius[frame];
        if (d >= 1.0f) continue;
        c.At(frame * kFrame + x, y) = Argb(static_cast<int>(std::lround(255 * (1 - d * d))), 220, 255, 120);
      }
  return c;
}

// --- the chest's wheels and the picture's pieces ---

// A gear wheel seen from the front: a rim of teeth, a body, a hub and a
// spoke that shows its turn.
TCanvas Gear(int size, int teeth, std::uint32_t metal) {
  TCanvas c(size, size);
  const float centre = size / 2.0f, outer = size / 2.0f - 1, inner = outer - 8;
  for (int k = 0; k < teeth; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(teeth);
    const float half = 3.14159265f / static_cast<float>(teeth) * 0.5f;
    auto at = [&](float r, float angle) {
      return std::make_pair(centre + r * std::cos(angle), centre + r * std::sin(angle));
    };
    c.Polygon({at(inner, a - half * 1.4f), at(outer, a - half), at(outer, a + half), at(inner, a + half * 1.4f)},
              metal);
  }
  c.Ellipse(centre, centre, inner + 1, inner + 1, metal, 5);
  c.Ellipse(centre, centre, inner - 8, inner - 8, Shade(metal, -30), 4);
  c.Rect(static_cast<int>(centre) - 3, static_cast<int>(centre - inner + 10), 6, static_cast<int>(inner - 10),
         Shade(metal, 30));
  c.Ellipse(centre, centre, 8, 8, Rgb(60, 50, 40));
  return c;
}

// The chest's lock: a brass plate with three pegs on one line (100 and 90
// pixels apart) and a tray for the loose wheel below.
TCanvas LockPlate() {
  TCanvas c(500, 380);
  c.VerticalGradient(0, 380, Rgb(92, 64, 40), Rgb(70, 48, 30), 5);
  c.Frame(0, 0, 500, 380, 8, Rgb(214, 170, 60));
  c.Rect(40, 250, 420, 110, Rgb(58, 40, 26), 4);
  for (int x : {138, 238, 328}) c.Ellipse(static_cast<float>(x), 160, 7, 7, Rgb(30, 24, 20));
  return c;
}

// The picture to join: a lake under a moon in a frame, and its backdrop.
TCanvas Picture() {
  TCanvas c(240, 160);
  c.VerticalGradient(0, 100, Rgb(30, 44, 90), Rgb(70, 80, 130), 3);
  c.VerticalGradient(100, 160, Rgb(30, 70, 96), Rgb(20, 50, 70), 5);
  c.Ellipse(170, 44, 20, 20, Rgb(236, 226, 180));
  c.Polygon({{0, 100}, {60, 60}, {120, 100}}, Rgb(40, 56, 50), 4);
  c.Polygon({{90, 100}, {150, 70}, {240, 100}}, Rgb(52, 66, 58), 4);
  c.Rect(150, 110, 40, 4, Rgb(236, 226, 180));
  return c;
}

// A loose piece has a dark edge; the placed look, which a snapped piece
// blends into, has none, so the joined picture shows no seams.
TCanvas PieceOf(const TCanvas& whole, int column, int row, bool edged) {
  TCanvas c(whole.width / 2, whole.height / 2);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      c.At(x, y) = whole.pixels[static_cast<std::size_t>((row * c.height + y) * whole.width + column * c.width + x)];
  if (edged) c.Frame(0, 0, c.width, c.height, 1, Rgb(40, 30, 24));
  return c;
}

TCanvas PictureFrame(bool filled) {
  TCanvas c(200, 140, Rgb(150, 110, 60));
  c.Frame(0, 0, 200, 140, 4, Rgb(214, 170, 60));
  c.Rect(14, 14, 172, 112, Rgb(50, 40, 44), 3);
  if (filled) {
    const TCanvas picture = Picture();
    for (int y = 0; y < 112; ++y)
      for (int x = 0; x < 172; ++x)
        c.At(14 + x, 14 + y) = picture.pixels[static_cast<std::size_t>((y * 160 / 112) * 240 + x * 240 / 172)];
  }
  return c;
}

TCanvas JoinBoard() {
  TCanvas c(500, 420);
  c.VerticalGradient(0, 420, Rgb(64, 56, 72), Rgb(46, 40, 54), 4);
  c.Frame(0, 0, 500, 420, 8, Rgb(214, 170, 60));
  c.Frame(126, 76, 248, 168, 4, Rgb(150, 110, 60));
  c.Rect(130, 80, 240, 160, Rgb(34, 28, 36));
  return c;
}

TCanvas SkipIcon() {
  TCanvas c(40, 40);
  c.Ellipse(20, 20, 19, 19, Rgb(60, 90, 120));
  c.Polygon({{10, 11}, {20, 20}, {10, 29}}, Rgb(250, 236, 200));
  c.Polygon({{20, 11}, {30, 20}, {20, 29}}, Rgb(250, 236, 200));
  return c;
}

// The front end's dialogs: the veil that dims the screen below a dialog,
// the dialogs' panels, the text field's box, the looks of the list and
// toggle buttons (off, on, then both under the pointer) and the volume
// slider's rail and thumb. A slider draws its rail pieces lengthwise, so the
// rail picture is drawn standing, its width across the rail.
void FrontEndAssets(const std::filesystem::path& root) {
  Png(root, "images/ui/veil.png", TCanvas(1024, 768, Argb(184, 8, 6, 16)));
  auto panel = [](int w, int h) {
    TCanvas c(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) c.At(x, y) = Shade(Rgb(46, 38, 62), Grain(x, y, 3) - y / 40);
    c.Frame(0, 0, w, h, 4, Rgb(214, 170, 60));
    c.Frame(8, 8, w - 16, h - 16, 1, Rgb(150, 120, 80));
    return c;
  };
  Png(root, "images/ui/panel.png", panel(800, 480));
  Png(root, "images/ui/panel_small.png", panel(480, 200));
  Png(root, "images/ui/field.png", Bar(300, 40, Rgb(24, 20, 34), Rgb(150, 120, 80)));
  Png(root, "images/ui/button_small.png", Bar(160, 50, Rgb(70, 56, 90), Rgb(220, 190, 120)));
  auto look = [](bool on, bool over, bool box) {
    const std::uint32_t fill = on ? Rgb(92, 70, 118) : Argb(150, 52, 42, 70);
    TCanvas c(300, 44);
    for (int y = 0; y < 44; ++y)
      for (int x = 0; x < 300; ++x) c.At(x, y) = Shade(fill, Grain(x, y, 2) + (over ? 18 : 0));
    c.Frame(0, 0, 300, 44, on ? 3 : 1, on ? Rgb(236, 200, 110) : Rgb(120, 100, 76));
    if (box) {
      // The check box at the left: empty when off, filled when on.
      c.Rect(12, 10, 24, 24, Rgb(24, 20, 34));
      c.Frame(12, 10, 24, 24, 2, Rgb(214, 190, 140));
      if (on) c.Rect(17, 15, 14, 14, Rgb(250, 228, 168));
    }
    return c;
  };
  for (const bool box : {false, true}) {
    const std::string name = box ? "images/ui/toggle_" : "images/ui/choice_";
    Png(root, name + "off.png", look(false, false, box));
    Png(root, name + "on.png", look(true, false, box));
    Png(root, name + "off_over.png", look(false, true, box));
    Png(root, name + "on_over.png", look(true, true, box));
  }
  {
    TCanvas rail(12, 8, Rgb(30, 24, 40));
    for (int y = 0; y < 8; ++y) {
      rail.At(0, y) = rail.At(11, y) = Rgb(150, 120, 80);
      rail.At(5, y) = rail.At(6, y) = Rgb(110, 90, 130);
    }
    Png(root, "images/ui/slider_rail.png", rail);
  }
  for (const bool over : {false, true}) {
    TCanvas thumb(20, 30);
    thumb.Rect(0, 0, 20, 30, over ? Rgb(250, 228, 168) : Rgb(214, 170, 60));
    thumb.Frame(0, 0, 20, 30, 2, Rgb(90, 64, 30));
    thumb.Rect(9, 6, 2, 18, Rgb(120, 86, 40));
    Png(root, over ? "images/ui/slider_thumb_over.png" : "images/ui/slider_thumb.png", thumb);
  }
}

void PuzzleAssets(const std::filesystem::path& root) {
  Png(root, "images/items/wheel_big.png", Gear(120, 20, Rgb(196, 160, 80)));
  Png(root, "images/items/wheel_small.png", Gear(96, 10, Rgb(176, 180, 190)));
  Png(root, "images/lock_plate.png", LockPlate());
  const TCanvas picture = Picture();
  for (int k = 0; k < 4; ++k) {
    Png(root, "images/items/piece" + std::to_string(k + 1) + ".png", PieceOf(picture, k % 2, k / 2, true));
    Png(root, "images/items/piece" + std::to_string(k + 1) + "_set.png", PieceOf(picture, k % 2, k / 2, false));
  }
  Png(root, "images/items/picture_frame.png", PictureFrame(false));
  Png(root, "images/items/picture_whole.png", PictureFrame(true));
  Png(root, "images/join_board.png", JoinBoard());
  Png(root, "images/skip.png", SkipIcon());
}

// --- sounds ---

constexpr int kRate = 22050;

// Notes of (frequency, seconds), each with a short attack and a decay.
std::vector<float> Notes(const std::vector<std::pair<double, double>>& notes, double amplitude, double decay) {
  std::vector<float> samples;
  for (const auto& [frequency, seconds] : notes) {
    const int n = static_cast<int>(seconds * kRate);
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::min(1.0, t * 200) * std::exp(-t * decay);
      const double wave = std::sin(2 * M_PI * frequency * t) + 0.3 * std::sin(4 * M_PI * frequency * t);
      samples.push_back(static_cast<float>(amplitude * envelope * wave / 1.3));
    }
  }
  return samples;
}

std::vector<float> Hum(double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double wobble = 0.5 + 0.5 * std::sin(2 * M_PI * 0.5 * t);
    samples[i] = static_cast<float>(0.15 * (std::sin(2 * M_PI * 55 * t) + wobble * 0.5 * std::sin(2 * M_PI * 82.5 * t)) +
                                    0.02 * Grain(static_cast<int>(i), 7, 50) / 50.0);
  }
  return samples;
}

void Ogg(const std::filesystem::path& root, const std::string& name, const std::vector<float>& samples) {
  const std::filesystem::path path = root / name;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const std::string bytes = EncodeOggVorbis(1, kRate, 0.3f, static_cast<int>(samples.size()),
                                            [&samples](int frame) { return samples[static_cast<std::size_t>(frame)]; });
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_demo_assets: cannot write %s\n", path.c_str());
    g_ok = false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_assets <game data folder>\n");
    return 2;
  }
  const std::filesystem::path root(argv[1]);

  Jpeg(root, "images/room.jpg", Room());
  Jpeg(root, "images/closeup.jpg", CloseUp());
  Jpeg(root, "images/ispy_desk.jpg", Desk());

  Item(root, "it_cup", Cup());
  Item(root, "it_candle", Candle());
  Item(root, "it_book", Book());
  Item(root, "it_feather", Feather());
  Item(root, "it_lantern", Lantern());
  Item(root, "it_apple", Apple());
  Item(root, "it_silver_bell", Bell());
  Item(root, "it_shell", Shell());
  Item(root, "key", KeyHalf(true));
  Item(root, "keyhalf", KeyHalf(false));
  Png(root, "images/items/chest.png", Chest(false));
  Png(root, "images/items/chest_open.png", Chest(true));
  PuzzleAssets(root);

  Png(root, "images/inventory_bar.png", Bar(1024, 120, Rgb(58, 44, 40), Rgb(150, 120, 80)));
  Png(root, "images/hud_bar.png", Bar(1024, 120, Rgb(40, 46, 62), Rgb(150, 130, 90)));
  Png(root, "images/button.png", Bar(240, 50, Rgb(70, 56, 90), Rgb(220, 190, 120)));
  // The game window's Menu button: a picture draws at its own size, so the
  // smaller button has its own, frame and all.
  Png(root, "images/button_small.png", Bar(130, 40, Rgb(70, 56, 90), Rgb(220, 190, 120)));
  Png(root, "images/tip_back.png", Bar(260, 32, Rgb(30, 26, 36), Rgb(120, 100, 70)));
  FrontEndAssets(root);
  Png(root, "images/scroll_left.png", Arrow(true));
  Png(root, "images/scroll_right.png", Arrow(false));
  {
    TCanvas close(40, 40);
    close.Ellipse(20, 20, 19, 19, Rgb(120, 40, 40));
    close.Polygon({{11, 13}, {13, 11}, {29, 27}, {27, 29}}, Rgb(250, 236, 200));
    close.Polygon({{27, 11}, {29, 13}, {13, 29}, {11, 27}}, Rgb(250, 236, 200));
    Png(root, "images/close.png", close);
  }
  {
    // The cursor's animated texture: four frames in one strip and its
    // description, whose default timeline ("main") runs through them.
    TCanvas strip(128, 32);
    for (int frame = 0; frame < 4; ++frame) {
      const TCanvas one = Cursor(frame);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) strip.At(frame * 32 + x, y) = one.pixels[static_cast<std::size_t>(y * 32 + x)];
    }
    Png(root, "cursor/cursor.png", strip);
    std::string xml = "<cursor name=\"cursor\">\n  <img name=\"cursor.png\" w=\"128\" h=\"32\"/>\n  <framelist>\n";
    for (int frame = 0; frame < 4; ++frame)
      xml += "    <frame x=\"" + std::to_string(frame * 32) + "\" y=\"0\" w=\"32\" h=\"32\"/>\n";
    xml += "  </framelist>\n</cursor>\n";
    std::ofstream file(root / "cursor" / "cursor.xml", std::ios::trunc);
    file << xml;
    file.close();
    if (!file) g_ok = false;
  }
  Png(root, "images/common/red.png", TCanvas(8, 8, Rgb(255, 0, 0)));
  {
    // The loading screen's backdrop: the night's blues.
    TCanvas night(1024, 768);
    night.VerticalGradient(0, 768, Rgb(20, 24, 60), Rgb(44, 34, 70), 3);
    Png(root, "images/common/night.png", night);
  }
  Png(root, "images/spark.png", [] {
    // The effects' sparkle: one warm white whose alpha falls off softly from
    // the centre, with four thin rays; nothing opaque at its edge. The
    // effects scale it (pScale 1 draws these 32 pixels).
    constexpr int kSize = 32;
    constexpr float kHalf = kSize / 2.0f;
    TCanvas spark(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float dx = std::fabs(x + 0.5f - kHalf) / kHalf, dy = std::fabs(y + 0.5f - kHalf) / kHalf;
        const float glow = std::pow(std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy)), 2.2f);
        const float rays = std::max(std::exp(-dy * 14.0f) * (1.0f - dx), std::exp(-dx * 14.0f) * (1.0f - dy));
        const float alpha = std::min(1.0f, glow + 0.7f * rays * rays);
        spark.At(x, y) = Argb(static_cast<int>(std::lround(alpha * 255.0f)), 255, 246, 222);
      }
    }
    return spark;
  }());

  Jpeg(root, "images/pond/bank.jpg", PondBank());
  Png(root, "images/pond/clouds.png", PondClouds());
  Png(root, "images/pond/water.png", PondWater());
  Png(root, "images/pond/dark.png", LanternDark());
  Png(root, "anim/firefly.png", FireflyStrip());

  Ogg(root, "audio/common/ispy_sound.ogg", Notes({{1318.5, 0.18}, {1760.0, 0.3}}, 0.5, 8));
  Ogg(root, "audio/common/reward.ogg", Notes({{523.3, 0.15}, {659.3, 0.15}, {784.0, 0.15}, {1046.5, 0.5}}, 0.5, 4));
  Ogg(root, "audio/common/wrong.ogg", Notes({{146.8, 0.2}, {110.0, 0.35}}, 0.5, 6));
  // A piece placed in a mini-game (the first of its numbered sounds).
  Ogg(root, "audio/common/apply_item1.ogg", Notes({{880.0, 0.08}, {1174.7, 0.12}}, 0.5, 10));
  Ogg(root, "audio/music/mere.ogg",
      Notes({{293.7, 0.5}, {349.2, 0.5}, {440.0, 0.5}, {392.0, 0.5}, {349.2, 0.5}, {329.6, 0.5}, {293.7, 1.0}}, 0.3, 1.5));
  Ogg(root, "audio/ambient/room.ogg", Hum(4.0));
  return g_ok ? 0 : 1;
}
