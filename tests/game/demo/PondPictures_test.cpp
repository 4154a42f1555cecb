// The night pond's generated pictures as the build writes them into the demo
// data: the stars of the bank's sky lie apart from each other as small round
// glows, and the clouds of the scrolling sky layer repeat across its width
// without a seam where its right edge meets its left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/render/ImageFiles.h"

namespace {

struct TImage {
  int width = 0;
  int height = 0;
  std::unique_ptr<std::uint32_t[]> pixels;
  int Red(int x, int y) const { return static_cast<int>(pixels[static_cast<std::size_t>(y) * width + x] >> 16 & 0xff); }
};

TImage Read(const std::string& name) {
  const VK50::TString path(("::" + std::string(HM_DEMO_ASSETS_DIR) + "/" + name).c_str());
  std::uint32_t* pixels = nullptr;
  TImage image;
  bool hasAlpha = false;
  const bool read = name.ends_with(".jpg") ? VK50::ReadJpegImage(path, pixels, image.width, image.height)
                                           : VK50::ReadPngImage(path, pixels, image.width, image.height, hasAlpha);
  EXPECT_TRUE(read) << name;
  image.pixels.reset(pixels);
  return image;
}

struct TStar {
  int peakX = 0, peakY = 0, peak = 0;
};

// The bright spots of the sky (red far above the night's), one per group of
// touching pixels, at its brightest pixel.
std::vector<TStar> Stars(const TImage& bank, int skyHeight) {
  constexpr int kBright = 110;
  std::vector<char> seen(static_cast<std::size_t>(bank.width) * skyHeight, 0);
  std::vector<TStar> stars;
  for (int y = 0; y < skyHeight; ++y)
    for (int x = 0; x < bank.width; ++x) {
      if (seen[static_cast<std::size_t>(y) * bank.width + x] || bank.Red(x, y) < kBright) continue;
      TStar star;
      std::vector<std::pair<int, int>> open{{x, y}};
      seen[static_cast<std::size_t>(y) * bank.width + x] = 1;
      while (!open.empty()) {
        const auto [px, py] = open.back();
        open.pop_back();
        if (bank.Red(px, py) > star.peak) star = {px, py, bank.Red(px, py)};
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= bank.width || ny >= skyHeight) continue;
            char& mark = seen[static_cast<std::size_t>(ny) * bank.width + nx];
            if (mark || bank.Red(nx, ny) < kBright) continue;
            mark = 1;
            open.emplace_back(nx, ny);
          }
      }
      stars.push_back(star);
    }
  return stars;
}

TEST(PondPictures, TheStarsAreRoundGlowsApartFromEachOther) {
  const TImage bank = Read("images/pond/bank.jpg");
  ASSERT_EQ(bank.width, 1024);
  const std::vector<TStar> stars = Stars(bank, 300);
  EXPECT_GE(stars.size(), 60u);
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const TStar& a = stars[i];
    for (std::size_t j = i + 1; j < stars.size(); ++j) {
      const TStar& b = stars[j];
      EXPECT_GE(std::hypot(a.peakX - b.peakX, a.peakY - b.peakY), 16.0)
          << "stars at " << a.peakX << "," << a.peakY << " and " << b.peakX << "," << b.peakY;
    }
    // A glow falls off from its middle: the 3 x 3 pixels around the peak are
    // well below it on average, where a flat square dot would match it.
    if (a.peakX < 1 || a.peakY < 1 || a.peakX + 1 >= bank.width) continue;
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += bank.Red(a.peakX + dx, a.peakY + dy);
    EXPECT_LT(sum / 9, a.peak * 3 / 4) << "a square star at " << a.peakX << "," << a.peakY;
  }
}

TEST(PondPictures, TheCloudsRepeatAcrossTheirWidthWithoutASeam) {
  const TImage clouds = Read("images/pond/clouds.png");
  ASSERT_GT(clouds.height, 8);
  // The last column meets the first when the layer repeats: the two agree
  // row by row (each a mean over seven rows, where the grain evens out and
  // a cloud cut off at one edge only does not).
  constexpr int kRows = 3;
  const int last = clouds.width - 1;
  for (int y = kRows; y + kRows < clouds.height; ++y) {
    int left = 0, right = 0;
    for (int dy = -kRows; dy <= kRows; ++dy) {
      left += clouds.Red(0, y + dy);
      right += clouds.Red(last, y + dy);
    }
    EXPECT_LE(std::abs(left - right) / (2 * kRows + 1), 14) << "row " << y;
  }
}

}  // namespace
