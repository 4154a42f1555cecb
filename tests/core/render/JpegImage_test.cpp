/*
 * Tests the libjpeg-based reader and writer, ReadJpegImage and WriteJpegImage. Decode wraps the
 * reader, copying its new[] buffer into a vector and then freeing it. The tests decode baseline,
 * grey and progressive files, accept a truncated file with a warning, refuse broken headers and
 * expect a given log text for each, and write from padded rows. They also check that the quality
 * setting scales the standard quantisation tables, reading those tables back with libjpeg
 * directly, and that a failed write returns false and leaves no file behind.
 */
#include <cstdio>  // before jpeglib.h

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>

#include "tests/common/ImageFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/render/ImageFiles.h"

using namespace VK50;

namespace {

// Holds a reader result; pixels stays empty when ok is false.
struct TDecoded {
  bool ok = false;
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
};

TDecoded Decode(const char* name) {
  TDecoded result;
  std::uint32_t* pixels = nullptr;
  result.ok = ReadJpegImage(name, pixels, result.width, result.height);
  // The product is taken in size_t, so large sides do not overflow int.
  if (result.ok) result.pixels.assign(pixels, pixels + std::size_t(result.width) * result.height);
  // Runs on failure as well, when pixels may still be null; delete[] of a null pointer does
  // nothing.
  delete[] pixels;
  return result;
}

// JPEG stores no alpha, so the reader must fill the top byte with 255 for every pixel.
bool AllOpaque(const std::vector<std::uint32_t>& pixels) {
  for (std::uint32_t p : pixels) {
    if ((p >> 24) != 255) return false;
  }
  return true;
}

TEST(JpegImage, DecodesBaselineGreyAndProgressiveFiles) {
  TempGameFolder folder;
  const int width = 24, height = 16;
  const std::vector<std::uint32_t> pattern = Pattern(width, height);
  std::vector<std::uint32_t> greyPattern;
  // The grey encoding is compared against the low (blue) byte of each pixel, repeated in all three
  // channels.
  for (std::uint32_t p : pattern) greyPattern.push_back(Bgra(p & 0xFF, p & 0xFF, p & 0xFF));
  const struct {
    const char* name;
    std::string bytes;
    const std::vector<std::uint32_t>& expected;
  } cases[] = {
      {"baseline", EncodeJpeg(pattern, width, height, 100), pattern},
      {"grey", EncodeJpeg(pattern, width, height, 100, true), greyPattern},
      {"progressive", EncodeJpeg(pattern, width, height, 100, false, true), pattern},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes to the same asset name, and each write replaces the one before.
    folder.Write("assets/photo.jpg", c.bytes);
    const TDecoded decoded = Decode("photo.jpg");
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_TRUE(AllOpaque(decoded.pixels));
    // Tolerance 16: JPEG is lossy; quality 100 with 4:2:0 chroma on a
    // gradient of up to 13 steps per pixel stays within about one step.
    EXPECT_LE(MaxChannelDifference(decoded.pixels.data(), c.expected.data(), c.expected.size()), 16);
  }
}

TEST(JpegImage, FileCutAfterItsFirstScanlinesLoadsWithAWarning) {
  TempGameFolder folder;
  const int width = 64, height = 256;
  const std::string whole = EncodeJpeg(Pattern(width, height), width, height, 90);
  // Cut halfway through the entropy-coded data.
  const std::size_t sos = whole.find("\xFF\xDA", 0, 2);
  ASSERT_NE(sos, std::string::npos);
  folder.Write("assets/whole.jpg", whole);
  folder.Write("assets/cut.jpg", whole.substr(0, sos + (whole.size() - sos) / 2));
  const TDecoded full = Decode("whole.jpg");
  ASSERT_TRUE(full.ok);
  const std::size_t mark = LogMark();
  const TDecoded cut = Decode("cut.jpg");
  ASSERT_TRUE(cut.ok);
  EXPECT_EQ(cut.width, width);
  EXPECT_EQ(cut.height, height);
  EXPECT_NE(LogSince(mark).find("Premature end of JPEG file"), std::string::npos);
  // The first MCU rows were in the file and decode as in the whole one.
  const std::size_t firstRows = std::size_t(width) * 64;
  EXPECT_EQ(std::vector<std::uint32_t>(cut.pixels.begin(), cut.pixels.begin() + firstRows),
            std::vector<std::uint32_t>(full.pixels.begin(), full.pixels.begin() + firstRows));
  // The rest of the image must differ, which shows that data was lost and the reader filled the
  // remaining rows without failing.
  EXPECT_NE(cut.pixels, full.pixels);
}

TEST(JpegImage, HostileFilesFailCleanly) {
  TempGameFolder folder;
  const std::vector<std::uint32_t> pattern = Pattern(16, 16);
  const std::string good = EncodeJpeg(pattern, 16, 16, 90);
  // Finds the SOF0 and SOS markers; the patches below are offsets from them.
  const std::size_t sof = good.find("\xFF\xC0", 0, 2);
  const std::size_t sos = good.find("\xFF\xDA", 0, 2);
  ASSERT_NE(sof, std::string::npos);
  ASSERT_NE(sos, std::string::npos);
  // SOF0: marker, length (2), precision (1), height (2), width (2) ...
  auto patched = [&](std::size_t offset, std::uint16_t value) {
    std::string bytes = good;
    PutBigEndian16(bytes, offset, value);
    return bytes;
  };
  std::string huge = good;
  // Following the layout above, height is at sof + 5 and width at sof + 7. Both are set to 60000.
  PutBigEndian16(huge, sof + 5, 60000);
  PutBigEndian16(huge, sof + 7, 60000);
  std::string twelveBits = good;
  // sof + 4 is the precision byte.
  twelveBits[sof + 4] = 12;
  const struct {
    const char* name;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"empty", "", "Empty input file"},
      {"start marker only", good.substr(0, 2), "no image"},
      {"cut inside the header", good.substr(0, sos - 40), "bad.jpg could not be read"},
      {"huge dimensions", huge, "image size 60000 x 60000 refused"},
      {"zero height", patched(sof + 5, 0), "Empty JPEG image"},
      {"12-bit samples", twelveBits, "Unsupported JPEG data precision"},
      {"bogus marker length", patched(sof + 2, 3), "Bogus marker length"},
      {"a PNG", std::string("\x89PNG\r\n\x1a\n", 8) + good, "Not a JPEG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("assets/bad.jpg", c.bytes);
    std::uint32_t* pixels = nullptr;
    int width = -1, height = -1;
    const std::size_t mark = LogMark();
    EXPECT_FALSE(ReadJpegImage("bad.jpg", pixels, width, height));
    EXPECT_EQ(pixels, nullptr);
    // Streams the captured log on failure, so the actual message can be seen.
    EXPECT_NE(LogSince(mark).find(c.logged), std::string::npos) << LogSince(mark);
  }
}

TEST(JpegImage, WrittenImageReadsBackFromLongerRows) {
  TempGameFolder folder;
  // Each source row is 23 pixels long but only 20 are image pixels; the 3 padding pixels hold a
  // fixed value, and the stride passed is 23 * 4 = 92 bytes.
  const int width = 20, height = 12, rowPixels = 23;
  const std::vector<std::uint32_t> pattern = Pattern(width, height);
  std::vector<std::uint32_t> rows(std::size_t(rowPixels) * height, 0x00FF00FF);
  for (int y = 0; y < height; ++y) {
    std::copy_n(pattern.begin() + y * width, width, rows.begin() + y * rowPixels);
  }
  // A "desktop:" name is written under desktop/ in the temp folder, and the reader accepts the
  // same prefixed name.
  ASSERT_TRUE(WriteJpegImage("desktop:shot.jpg", rows.data(), rowPixels * 4, width, height, 1.0f));
  const TDecoded decoded = Decode("desktop:shot.jpg");
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, width);
  EXPECT_EQ(decoded.height, height);
  EXPECT_TRUE(AllOpaque(decoded.pixels));
  // Tolerance 16: lossy, as above; padding bleeding in would be off by 255.
  EXPECT_LE(MaxChannelDifference(decoded.pixels.data(), pattern.data(), pattern.size()), 16);
}

// Quantisation tables as libjpeg scales the standard ones (natural order).
const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Reads only the header. With libjpeg's standard error manager a fatal error ends the process, so
// the input must be a valid JPEG. Table slots 0 and 1 hold luminance and chrominance, and the
// function returns false if either is missing.
bool ReadQuantTables(const std::string& bytes, int luminance[64], int chrominance[64]) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  const bool ok = cinfo.quant_tbl_ptrs[0] != nullptr && cinfo.quant_tbl_ptrs[1] != nullptr;
  for (int i = 0; ok && i < 64; ++i) {
    luminance[i] = cinfo.quant_tbl_ptrs[0]->quantval[i];
    chrominance[i] = cinfo.quant_tbl_ptrs[1]->quantval[i];
  }
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

// Quality q becomes the percent q * 100, truncated and clamped to 1..100. The scale is 5000 /
// percent below 50 and 200 - 2 * percent from 50 up, so 0.75 gives 75, which gives 50.
TEST(JpegImage, QualityScalesBothStandardTables) {
  TempGameFolder folder;
  const std::vector<std::uint32_t> pattern = Pattern(8, 8);
  const struct {
    float quality;
    int scale;
  } cases[] = {
      {0.75f, 50}, {0.5f, 100}, {0.0f, 5000}, {1.5f, 0},
      {0.29f, 5000 / 28},  // 0.29f lies just below 0.29: 28 percent
      {0.57f, 200 - 2 * 56},
      {-3.0f, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    ASSERT_TRUE(WriteJpegImage("user:q.jpg", pattern.data(), 8 * 4, 8, 8, c.quality));
    int luminance[64], chrominance[64];
    // The file is written through the "user:" name and read back as raw bytes from user/.
    ASSERT_TRUE(ReadQuantTables(folder.Read("user/q.jpg"), luminance, chrominance));
    for (int i = 0; i < 64; ++i) {
      // Example: luminance entry 0 is 16. At 0.29 the scale is 178, so (16 * 178 + 50) / 100 = 28.
      // At 1.5 the scale is 0, which gives 0 and is clamped up to 1.
      const long expectedLuminance = std::clamp((kLuminance[i] * long(c.scale) + 50) / 100, 1L, 255L);
      const long expectedChrominance = std::clamp((kChrominance[i] * long(c.scale) + 50) / 100, 1L, 255L);
      ASSERT_EQ(luminance[i], expectedLuminance) << "entry " << i;
      ASSERT_EQ(chrominance[i], expectedChrominance) << "entry " << i;
    }
  }
}

// A full disk while saving a screenshot: false, the partial file removed,
// and the process goes on.
TEST(JpegImage, FailedWriteReturnsFalseAndRemovesThePartialFile) {
  TempGameFolder folder;
  const int side = 128;
  // Noise compresses poorly, so even at quality 1.0 a 128 x 128 image goes past the 2000-byte
  // limit.
  const std::vector<std::uint32_t> noise = Noise(side, side, 777);
  const std::size_t mark = LogMark();
  {
    // The limit holds only inside this block and ends at its closing brace.
    TFileSizeLimit limit(2000);
    EXPECT_FALSE(WriteJpegImage("desktop:full.jpg", noise.data(), side * 4, side, side, 1.0f));
  }
  EXPECT_NE(LogSince(mark).find("Output file write error"), std::string::npos);
  // The failed write must not leave a partial file behind.
  EXPECT_FALSE(folder.Exists("desktop/full.jpg"));
  // A plain file sits where a folder is needed, so the path below cannot be opened.
  folder.Write("desktop/blocker", "a file where a folder should be");
  EXPECT_FALSE(WriteJpegImage("desktop:blocker/x.jpg", noise.data(), side * 4, side, side, 1.0f));
  // Zero width is refused.
  EXPECT_FALSE(WriteJpegImage("desktop:empty.jpg", noise.data(), side * 4, 0, side, 1.0f));
  // A later write must still succeed after the failures above.
  EXPECT_TRUE(WriteJpegImage("desktop:after.jpg", noise.data(), side * 4, side, side, 0.5f));
}

}  // namespace
