/*
 * Tests the libpng-based reader and writer, ReadPngImage and WritePngImage. DecodeCases builds a
 * TPngSpec for each colour type with MakePng, together with the BGRA pixels it should decode to,
 * and EncodePng turns a spec into file bytes. The tests cover conversion of each colour type to
 * BGRA, gAMA correction, refusal of damaged files, round trips from padded rows, failed writes,
 * and reads and writes from four threads at once. The reader takes a buffer the caller already
 * holds: it releases it and, on failure, leaves the pointer null.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "tests/common/ImageFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/render/ImageFiles.h"

using namespace VK50;

namespace {

struct TPngCase {
  const char* name;
  TPngSpec spec;
  std::vector<std::uint32_t> expected;
};

// Splits each pixel into 8-bit R, G, B samples in that order (bits 16-23, 8-15, 0-7) and drops
// alpha, as an 8-bit RGB image needs.
std::vector<std::uint8_t> RgbSamples(const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint8_t> samples;
  for (std::uint32_t p : pixels) {
    samples.push_back(std::uint8_t(p >> 16));
    samples.push_back(std::uint8_t(p >> 8));
    samples.push_back(std::uint8_t(p));
  }
  return samples;
}

std::vector<TPngCase> DecodeCases() {
  const std::vector<std::uint32_t> pattern = Pattern(13, 11);
  // The interlace flag is set after MakePng, so the same samples are encoded interlaced.
  TPngSpec interlaced = MakePng(13, 11, PNG_COLOR_TYPE_RGB, 8, RgbSamples(pattern));
  interlaced.interlaced = true;
  // Two traced cases: the palette tRNS {255, 0} makes entry 1 fully transparent, and entry 2,
  // which has no tRNS value, stays opaque. The 2-bit byte 0x18 splits into the indices 0, 1, 2,
  // with 2 padding bits.
  return {
      {"palette with tRNS",
       MakePng(2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 1}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {255, 0}),
       {Bgra(255, 0, 0), Bgra(0, 255, 0, 0), Bgra(0, 0, 255), Bgra(0, 255, 0, 0)}},
      {"2-bit palette", MakePng(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x18}, {10, 20, 30, 40, 50, 60, 70, 80, 90}),
       {Bgra(10, 20, 30), Bgra(40, 50, 60), Bgra(70, 80, 90)}},
      {"grey", MakePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x00, 0x80}), {Bgra(0, 0, 0), Bgra(128, 128, 128)}},
      {"16-bit grey keeps the high byte", MakePng(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}),
       {Bgra(0x12, 0x12, 0x12), Bgra(0xAB, 0xAB, 0xAB)}},
      {"1-bit grey", MakePng(4, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}),
       {Bgra(255, 255, 255), Bgra(0, 0, 0), Bgra(255, 255, 255), Bgra(0, 0, 0)}},
      {"grey with a transparent value", MakePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {5, 9}, {}, {9}),
       {Bgra(5, 5, 5), Bgra(9, 9, 9, 0)}},
      {"grey with alpha", MakePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 50}), {Bgra(100, 100, 100, 50)}},
      {"RGB", MakePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}), {Bgra(1, 2, 3)}},
      {"RGB with a transparent colour", MakePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {4, 5, 6}),
       {Bgra(1, 2, 3), Bgra(4, 5, 6, 0)}},
      {"16-bit RGBA", MakePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x11, 0, 0x22, 0, 0x33, 0, 0x44, 0}),
       {Bgra(0x11, 0x22, 0x33, 0x44)}},
      {"interlaced RGB", interlaced, pattern},
  };
}

TEST(PngImage, DecodesEveryColourTypeToBgraWithAlpha) {
  TempGameFolder folder;
  for (const TPngCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    folder.Write("assets/image.png", EncodePng(c.spec));
    // A buffer already there is released first (ASan reports it otherwise).
    std::uint32_t* pixels = new std::uint32_t[4];
    int width = 0, height = 0;
    bool hasAlpha = false;
    // The reader must release the 4-pixel buffer passed in before it stores its own.
    ASSERT_TRUE(ReadPngImage("image.png", pixels, width, height, hasAlpha));
    EXPECT_EQ(width, c.spec.width);
    EXPECT_EQ(height, c.spec.height);
    // Every case expects the flag set, including the ones with no transparency.
    EXPECT_TRUE(hasAlpha);
    EXPECT_EQ(std::vector<std::uint32_t>(pixels, pixels + c.expected.size()), c.expected);
    delete[] pixels;
  }
}

TEST(PngImage, GammaChunkCorrectsForAScreenOf22) {
  TempGameFolder folder;
  struct {
    double fileGamma;
    int expected[3];
  } cases[] = {
      {1.0, {0, 186, 255}},       // linear samples brighten: 255 * (128 / 255)^(1 / 2.2)
      {1 / 2.2, {0, 128, 255}},   // already for the screen
  };
  for (const auto& c : cases) {
    TPngSpec spec = MakePng(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 128, 255});
    // Sets the gamma value the encoded file declares.
    spec.gamma = c.fileGamma;
    folder.Write("assets/gamma.png", EncodePng(spec));
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    bool hasAlpha = false;
    ASSERT_TRUE(ReadPngImage("gamma.png", pixels, width, height, hasAlpha));
    for (int i = 0; i < 3; ++i) {
      // Tolerance 1: libpng's gamma tables round.
      EXPECT_NEAR(int(pixels[i] & 0xFF), c.expected[i], 1) << "file gamma " << c.fileGamma << ", pixel " << i;
    }
    delete[] pixels;
  }
}

TEST(PngImage, HostileFilesFailCleanly) {
  TempGameFolder folder;
  const std::vector<std::uint32_t> pattern = Pattern(4, 4);
  const std::string good = EncodePng(MakePng(4, 4, PNG_COLOR_TYPE_RGB, 8, RgbSamples(pattern)));
  // Both offsets point at a chunk's length field; its data starts 8 bytes later, after the length
  // and type.
  const std::size_t ihdr = FindPngChunk(good, "IHDR");
  const std::size_t idat = FindPngChunk(good, "IDAT");
  ASSERT_NE(ihdr, std::string::npos);
  ASSERT_NE(idat, std::string::npos);
  // Rebuilds IHDR with new sides and a new CRC, so only the size checks can fail. 25 is 4 (length)
  // + 4 (type) + 13 (data) + 4 (CRC).
  auto withSize = [&](std::uint32_t width, std::uint32_t height) {
    std::string ihdrData = good.substr(ihdr + 8, 13);
    PutBigEndian32(ihdrData, 0, width);
    PutBigEndian32(ihdrData, 4, height);
    return good.substr(0, ihdr) + PngChunk("IHDR", ihdrData) + good.substr(ihdr + 25);
  };
  // XORs one byte without updating any CRC.
  auto flipped = [&](std::size_t offset) {
    std::string bytes = good;
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5A);
    return bytes;
  };
  // Reads only the low 16 bits of the big-endian length; the IDAT of a 4 x 4 RGB image is far
  // below 64 KiB.
  const std::uint32_t idatLength = std::uint32_t(std::uint8_t(good[idat + 2])) << 8 | std::uint8_t(good[idat + 3]);
  std::string badZlib = good.substr(idat + 8, idatLength);
  // The damaged zlib stream is wrapped in a new chunk with a valid CRC, so the decompression fails
  // rather than the CRC check.
  badZlib[0] = static_cast<char>(badZlib[0] ^ 0x0F);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"signature only", good.substr(0, 8)},
      {"truncated in the image data", good.substr(0, idat + 12)},
      {"truncated before the end chunk", good.substr(0, good.size() - 12)},
      {"width over the side limit", withSize(100000, 4)},
      {"sides allowed, pixels over the cap", withSize(16384, 16384)},
      {"zero height", withSize(4, 0)},
      {"bad header checksum", flipped(ihdr + 8 + 13)},
      {"bad image data checksum", flipped(idat + 8 + 2)},
      {"bad compressed data", good.substr(0, idat) + PngChunk("IDAT", badZlib) + good.substr(idat + 12 + idatLength)},
      {"no image data", good.substr(0, idat) + good.substr(idat + 12 + idatLength)},
      {"a JPEG", EncodeJpeg(pattern, 4, 4, 90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("assets/bad.png", c.bytes);
    // A buffer already exists, so the test checks that the reader frees it and leaves the pointer
    // null.
    std::uint32_t* pixels = new std::uint32_t[1];
    int width = -1, height = -1;
    bool hasAlpha = false;
    const std::size_t mark = LogMark();
    EXPECT_FALSE(ReadPngImage("bad.png", pixels, width, height, hasAlpha));
    EXPECT_EQ(pixels, nullptr);
    // The log line must carry the function name and the file name.
    EXPECT_NE(LogSince(mark).find("ReadPngImage: bad.png"), std::string::npos);
  }
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  bool hasAlpha = false;
  // A missing file also fails; its log is not checked.
  EXPECT_FALSE(ReadPngImage("missing.png", pixels, width, height, hasAlpha));
}

TEST(PngImage, WrittenImageReadsBackFromLongerRows) {
  TempGameFolder folder;
  const int width = 7, height = 5, rowPixels = 9;
  // Each row is 9 pixels long but only 7 are image pixels, a stride of 36 bytes; the padding holds
  // a fixed value that must not appear in the read-back image.
  std::vector<std::uint32_t> rows(std::size_t(rowPixels) * height, 0xDEADBEEF);
  std::vector<std::uint32_t> expected;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Alpha runs up to 6 * 36 + 4 = 220, and the round trip must keep it exactly, since PNG is
      // lossless.
      const std::uint32_t p = Bgra(x * 30, y * 50, 255 - x * 20, x * 36 + y);
      rows[std::size_t(y) * rowPixels + x] = p;
      expected.push_back(p);
    }
  }
  ASSERT_TRUE(WritePngImage("user:shots/shot.png", rows.data(), width, height, rowPixels * 4));
  std::uint32_t* pixels = nullptr;
  int w = 0, h = 0;
  bool hasAlpha = false;
  ASSERT_TRUE(ReadPngImage("user:shots/shot.png", pixels, w, h, hasAlpha));
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(std::vector<std::uint32_t>(pixels, pixels + expected.size()), expected);
  delete[] pixels;
}

// A failed write leaves no partial file, and an earlier file at the name as
// it was.
TEST(PngImage, FailedWriteReturnsFalseAndLeavesNoPartialFile) {
  TempGameFolder folder;
  const int side = 200;
  const std::vector<std::uint32_t> noise = Noise(side, side, 12345);
  folder.Write("user/kept.png", "the earlier picture");
  {
    // A disk that fills after 2000 bytes.
    TFileSizeLimit limit(2000);
    // A 200 x 200 noise image cannot fit in 2000 bytes, so both writes fail.
    EXPECT_FALSE(WritePngImage("user:full.png", noise.data(), side, side, side * 4));
    EXPECT_FALSE(WritePngImage("user:kept.png", noise.data(), side, side, side * 4));
  }
  EXPECT_FALSE(folder.Exists("user/full.png"));
  // The file that was already at that name must keep its old contents after the failed write.
  EXPECT_EQ(folder.Read("user/kept.png"), "the earlier picture");
  folder.Write("user/blocker", "a file where a folder should be");
  EXPECT_FALSE(WritePngImage("user:blocker/x.png", noise.data(), side, side, side * 4));
  // A stride one byte shorter than width * 4 is refused, and no file is made.
  EXPECT_FALSE(WritePngImage("user:short-rows.png", noise.data(), side, side, side * 4 - 1));
  EXPECT_FALSE(folder.Exists("user/short-rows.png"));
}

// Loader thread and main thread read and save at the same time: the reader
// and the writer keep no state between calls.
TEST(PngImage, ReadsAndWritesRunOnSeveralThreadsAtOnce) {
  TempGameFolder folder;
  const std::vector<std::uint32_t> pattern = Pattern(13, 11);
  TPngSpec spec = MakePng(13, 11, PNG_COLOR_TYPE_RGB, 8, RgbSamples(pattern));
  spec.interlaced = true;
  folder.Write("assets/shared.png", EncodePng(spec));
  // Atomic, because all four threads increment it.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const TString name = TString::Printf("user:thread%d.png", t);
      for (int i = 0; i < 25; ++i) {
        std::uint32_t* pixels = nullptr;
        int width = 0, height = 0;
        bool hasAlpha = false;
        // Each of the four threads does 25 rounds: it reads the shared file, writes its own file,
        // and reads that file back.
        if (!ReadPngImage("shared.png", pixels, width, height, hasAlpha) ||
            std::vector<std::uint32_t>(pixels, pixels + pattern.size()) != pattern) {
          ++failures;
        }
        // If the read failed, pixels is null, so the pattern is written instead and the round can
        // go on.
        if (!WritePngImage(name, pixels != nullptr ? pixels : pattern.data(), 13, 11, 13 * 4)) ++failures;
        // Passes in the buffer from the first read; the reader releases it before storing the new
        // one.
        if (!ReadPngImage(name, pixels, width, height, hasAlpha) ||
            std::vector<std::uint32_t>(pixels, pixels + pattern.size()) != pattern) {
          ++failures;
        }
        // Frees only the buffer from the second read of the round.
        delete[] pixels;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
