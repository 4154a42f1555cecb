/*
 * Tests the JPEG 2000 reader, ReadJp2Image, on files that WriteJp2File builds from the shared test
 * pattern, either wrapped in JP2 boxes or as a bare codestream. Channel turns one 8-bit channel of
 * the pattern into a component of any precision. The first test checks the decoded BGRA pixels and
 * the alpha flag for each layout. The second test patches header fields of good files and expects
 * each read to fail, with a null buffer, a cleared alpha flag and a log line that names the file.
 */
#include <gtest/gtest.h>

#include "tests/common/ImageFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/render/ImageFiles.h"

using namespace VK50;

namespace {

// Sides of every test image; Pattern(kWidth, kHeight) gives 20 pixels, and Channel makes one
// sample per pixel.
const int kWidth = 5, kHeight = 4;

// Samples of a channel of the test pattern, widened to a precision: the
// 8-bit value in the high bits and noise in the low ones, so a reader that
// does not shift right shows it.
TJp2Component Channel(const std::vector<std::uint32_t>& pattern, int shift, int precision, bool alpha = false) {
  TJp2Component component;
  component.precision = precision;
  component.alpha = alpha;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // For precision 8 or more the 8-bit value goes in the high bits and the pixel index fills the
    // low bits: v = 0xAB at precision 12 and i = 21 gives (0xAB << 4) | 5. Below 8 the value is
    // truncated: 0xAB at precision 4 becomes 0xA, and a reader that widens by a left shift returns
    // 0xA0.
    const int v = int((pattern[i] >> shift) & 0xFF);
    component.samples.push_back(precision >= 8 ? (v << (precision - 8)) | int(i % (1 << (precision - 8)))
                                               : v >> (8 - precision));
  }
  return component;
}

TEST(Jp2Image, DecodesColourGreyAndAlphaComponents) {
  TempGameFolder folder;
  std::vector<std::uint32_t> pattern = Pattern(kWidth, kHeight);
  // Puts a per-pixel alpha of i * 12 in the top byte, from 0 at pixel 0 to 228 at pixel 19, so it
  // always fits in a byte.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = (pattern[i] & 0x00FFFFFF) | std::uint32_t(i * 12) << 24;
  std::vector<std::uint32_t> opaque, grey, greyAlpha, grey4;
  for (std::uint32_t p : pattern) {
    // Cases without an alpha component expect alpha 255. The grey cases decode the blue component,
    // so their expected value is the low byte repeated in all three channels.
    opaque.push_back(p | 0xFF000000u);
    const int g = int(p & 0xFF);
    grey.push_back(Bgra(g, g, g));
    greyAlpha.push_back(Bgra(g, g, g, int(p >> 24)));
    // A 4-bit sample keeps only the top nibble of the byte, and widening leaves the low nibble
    // zero.
    grey4.push_back(Bgra(g & 0xF0, g & 0xF0, g & 0xF0));
  }
  const TJp2Component red = Channel(pattern, 16, 8), green = Channel(pattern, 8, 8), blue = Channel(pattern, 0, 8);
  const TJp2Component alpha = Channel(pattern, 24, 8, true);
  const struct {
    const char* name;
    std::vector<TJp2Component> components;
    bool grey;
    bool codestream;
    // A reference to the vectors above, which outlive the cases array.
    const std::vector<std::uint32_t>& expected;
    bool hasAlpha;
  } cases[] = {
      {"RGB", {red, green, blue}, false, false, opaque, false},
      {"RGB with alpha", {red, green, blue, alpha}, false, false, pattern, true},
      {"12-bit RGB shifted right",
       {Channel(pattern, 16, 12), Channel(pattern, 8, 12), Channel(pattern, 0, 12)}, false, false, opaque, false},
      {"16-bit RGB with alpha",
       {Channel(pattern, 16, 16), Channel(pattern, 8, 16), Channel(pattern, 0, 16), Channel(pattern, 24, 16, true)},
       false, false, pattern, true},
      {"grey", {blue}, true, false, grey, false},
      {"grey with alpha", {blue, alpha}, true, false, greyAlpha, true},
      {"4-bit grey shifted left", {Channel(pattern, 0, 4)}, true, false, grey4, false},
      {"bare codestream RGB", {red, green, blue}, false, true, opaque, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteJp2File(folder.Path("assets/image.jp2"), kWidth, kHeight, c.components, c.grey, c.codestream));
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    // Starts opposite to the expected flag, so the check below passes only if the reader writes
    // hasAlpha.
    bool hasAlpha = !c.hasAlpha;
    ASSERT_TRUE(ReadJp2Image("image.jp2", pixels, width, height, hasAlpha));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(hasAlpha, c.hasAlpha);
    // Only width * height pixels are compared, because that is all the reader allocates.
    EXPECT_EQ(std::vector<std::uint32_t>(pixels, pixels + c.expected.size()), c.expected);
    // The reader allocates the buffer with new[], and the caller frees it.
    delete[] pixels;
  }
}

TEST(Jp2Image, HostileFilesFailCleanly) {
  TempGameFolder folder;
  const std::vector<std::uint32_t> pattern = Pattern(kWidth, kHeight);
  const std::vector<TJp2Component> rgb = {Channel(pattern, 16, 8), Channel(pattern, 8, 8), Channel(pattern, 0, 8)};
  ASSERT_TRUE(WriteJp2File(folder.Path("assets/good.jp2"), kWidth, kHeight, rgb, false));
  // The same components again; the last argument asks for a bare codestream, with no JP2 boxes.
  ASSERT_TRUE(WriteJp2File(folder.Path("assets/good.j2k"), kWidth, kHeight, rgb, false, true));
  const std::string jp2 = folder.Read("assets/good.jp2");
  const std::string j2k = folder.Read("assets/good.j2k");
  // SIZ follows SOC: marker, Lsiz, Rsiz, Xsiz (offset 8), Ysiz (12), ...,
  // Csiz (40).
  auto codestream = [&](std::size_t offset, std::uint32_t value, bool sixteen = false) {
    std::string bytes = j2k;
    if (sixteen) {
      PutBigEndian16(bytes, offset, std::uint16_t(value));
    } else {
      PutBigEndian32(bytes, offset, value);
    }
    return bytes;
  };
  // Sets both sides to 100000, well past any side limit.
  std::string hugeSides = codestream(8, 100000);
  PutBigEndian32(hugeSides, 12, 100000);
  // 16000 x 16000 is 256 million pixels; the case expects each side to pass and the pixel count to
  // be refused.
  std::string overCap = codestream(8, 16000);
  PutBigEndian32(overCap, 12, 16000);
  std::string badBox = jp2;
  // Offset 12 is the first box after the 12-byte signature. Its length field is set far beyond the
  // size of the file.
  PutBigEndian32(badBox, 12, 0xFFFFFFF0u);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"JP2 signature only", jp2.substr(0, 12)},
      {"JP2 cut in its header boxes", jp2.substr(0, 60)},
      {"codestream cut in its main header", j2k.substr(0, 30)},
      {"sides over the limit", hugeSides},
      {"pixels over the cap", overCap},
      {"no components", codestream(40, 0, true)},
      {"box longer than the file", badBox},
      {"neither JP2 nor codestream", std::string("\x89PNG\r\n\x1a\n", 8) + jp2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("assets/bad.jp2", c.bytes);
    std::uint32_t* pixels = nullptr;
    // On failure the test requires a null buffer and a false hasAlpha; width and height are not
    // checked.
    int width = -1, height = -1;
    bool hasAlpha = true;
    const std::size_t mark = LogMark();
    EXPECT_FALSE(ReadJp2Image("bad.jp2", pixels, width, height, hasAlpha));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_FALSE(hasAlpha);
    // Every refusal must log a line that contains the file name.
    EXPECT_NE(LogSince(mark).find("bad.jp2"), std::string::npos);
  }
}

}  // namespace
