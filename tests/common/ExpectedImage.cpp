/*
 * Turns frames read back from the headless backend into small pictures and checks them against
 * expected PNG files. ShrinkBy averages square blocks of 32-bit pixels; CountDifferent counts
 * pixels whose largest colour-channel difference exceeds a limit; WritePicture and ReadPicture go
 * through the engine's PNG functions. CompareWithExpected chains these: in update mode it only
 * writes the expected file; otherwise it reads it, counts the differences against the tolerance
 * and writes the actual picture beside it on a mismatch or when no expected file exists.
 */
#include "tests/common/ExpectedImage.h"

#include <cstdlib>

#include "core/render/ImageFiles.h"

namespace demo_play {

namespace {

// Takes the byte at the given shift: for c = 0xff102030, shift 16 gives 0x10, 8 gives 0x20 and 0
// gives 0x30.
int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xff); }

VK50::TString RawName(const std::string& path) { return VK50::TString(("::" + path).c_str()); }

}  // namespace

TPicture Shrink(const std::vector<std::uint32_t>& pixels, int width, int height) {
  return ShrinkBy(pixels, width, height, 4);
}

TPicture ShrinkBy(const std::vector<std::uint32_t>& pixels, int width, int height, int block) {
  TPicture out;
  // Integer division drops leftover edge pixels: a 641x481 frame with block 4 gives 160x120,
  // ignoring the last column and row.
  out.width = width / block;
  out.height = height / block;
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
  const int area = block * block;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      int sum[3] = {};
      for (int dy = 0; dy < block; ++dy)
        for (int dx = 0; dx < block; ++dx) {
          const std::uint32_t c = pixels[static_cast<std::size_t>((y * block + dy) * width + x * block + dx)];
          // k = 0, 1, 2 read shifts 16, 8 and 0; alpha is not summed, and the output alpha is
          // forced to 0xff.
          for (int k = 0; k < 3; ++k) sum[k] += Channel(c, 16 - 8 * k);
        }
      // Integer means truncate: a block sum of 1023 over 16 pixels gives 63.
      out.pixels[static_cast<std::size_t>(y * out.width + x)] =
          0xff000000u | static_cast<std::uint32_t>(sum[0] / area) << 16 |
          static_cast<std::uint32_t>(sum[1] / area) << 8 | static_cast<std::uint32_t>(sum[2] / area);
    }
  return out;
}

int CountDifferent(const TPicture& a, const TPicture& b, int channel) {
  // Different sizes answer more than a's pixel count, so no pixel tolerance up to the whole
  // picture accepts them.
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int different = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    int most = 0;
    // Only the worst of the three colour channels counts; alpha is ignored. With differences 3, 0
    // and 5 and a channel limit of 4, the pixel counts as different.
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(Channel(a.pixels[i], shift) - Channel(b.pixels[i], shift)));
    different += most > channel;
  }
  return different;
}

bool WritePicture(const std::string& path, const TPicture& picture) {
  return VK50::WritePngImage(RawName(path), picture.pixels.data(), picture.width, picture.height, picture.width * 4);
}

bool ReadPicture(const std::string& path, TPicture& picture) {
  std::uint32_t* pixels = nullptr;
  bool hasAlpha = false;
  if (!VK50::ReadPngImage(RawName(path), pixels, picture.width, picture.height, hasAlpha)) return false;
  // ReadPngImage allocates the pixels with new[]; they are copied into the vector and the array is
  // freed here.
  picture.pixels.assign(pixels, pixels + picture.width * picture.height);
  delete[] pixels;
  return true;
}

std::string CompareWithExpected(const std::string& folder, const std::string& name, const TPicture& actual,
                                const TTolerance& tolerance) {
  const std::string expectedPath = folder + "/" + name + ".png";
  const std::string actualPath = folder + "/" + name + ".actual.png";
  const char* update = std::getenv("HM_UPDATE_EXPECTED");
  // Only the exact value "1" switches to update mode; an empty answer then means the expected file
  // was written.
  if (update != nullptr && std::string(update) == "1") {
    return WritePicture(expectedPath, actual) ? std::string() : "cannot write " + expectedPath;
  }
  TPicture expected;
  if (!ReadPicture(expectedPath, expected)) {
    // The write result is ignored; the message names the path either way.
    WritePicture(actualPath, actual);
    return "no expected picture " + expectedPath + "; the actual one is " + actualPath;
  }
  const int different = CountDifferent(expected, actual, tolerance.channel);
  if (different <= tolerance.pixels) return std::string();
  WritePicture(actualPath, actual);
  return name + ": " + std::to_string(different) + " pixels differ by more than " + std::to_string(tolerance.channel) +
         " (at most " + std::to_string(tolerance.pixels) + " may); the actual picture is " + actualPath;
}

}  // namespace demo_play
