/*
 * Checks the skyline packer of the dynamic texture atlas by allocating blocks and comparing the
 * returned rectangles and skyline segments, given as x, y and width. The expected values show that
 * each block gets one pixel of spacing to its right and below, that the page keeps a one-pixel
 * border, and that the lowest resulting bottom wins, with the narrower segment breaking a tie.
 * They also show that neighbouring segments of equal height merge. CopyPixels is checked by
 * locking the page texture and reading the pixels back.
 */
#include "core/render/TDynamicTextureAtlas.h"

#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

namespace VK50::testing {
namespace {

class DynamicTextureAtlasTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }

  static void ExpectSkyline(const TDynamicTextureAtlas& atlas, const std::vector<TDynamicTextureAtlas::TSegment>& want) {
    const std::vector<TDynamicTextureAtlas::TSegment>& got = atlas.GetSkyline();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].x, want[i].x);
      EXPECT_EQ(got[i].y, want[i].y);
      EXPECT_EQ(got[i].width, want[i].width);
    }
  }
};

TEST_F(DynamicTextureAtlasTest, GlyphsStandWhereTheSkylineSays) {
  TDynamicTextureAtlas atlas(256, 256);
  ASSERT_TRUE(atlas.GetTexture());
  TRect r;
  ASSERT_TRUE(atlas.Allocate(10, 12, r));
  // A 10x12 block at the border gets (1,1)-(12,14), 10+1 wide and 12+1 high with spacing, so the
  // first segment starts at x 1 with width 11 and height 14, and the used area is 11*13.
  EXPECT_EQ(r, TRect(1, 1, 12, 14));
  ExpectSkyline(atlas, {{1, 14, 11}, {12, 1, 243}});
  EXPECT_EQ(atlas.GetUsedArea(), 11 * 13);

  // Lowest bottom wins: beside the first glyph, not on it.
  ASSERT_TRUE(atlas.Allocate(20, 5, r));
  // 20x5 takes 21x6 with spacing; at height 1 its bottom is 7, lower than 14+6 on top of the first
  // glyph.
  EXPECT_EQ(r, TRect(12, 1, 33, 7));
  ExpectSkyline(atlas, {{1, 14, 11}, {12, 7, 21}, {33, 1, 222}});

  // Two blocks of one height side by side: their segments merge.
  ASSERT_TRUE(atlas.Allocate(5, 6, r));
  EXPECT_EQ(r, TRect(33, 1, 39, 8));
  ASSERT_TRUE(atlas.Allocate(4, 6, r));
  EXPECT_EQ(r, TRect(39, 1, 44, 8));
  // 5x6 and 4x6 both reach height 8, so x 33 width 6 and x 39 width 5 merge into one segment of
  // width 11.
  ExpectSkyline(atlas, {{1, 14, 11}, {12, 7, 21}, {33, 8, 11}, {44, 1, 211}});
}

TEST_F(DynamicTextureAtlasTest, NarrowerSegmentWinsATie) {
  TDynamicTextureAtlas atlas(64, 64);
  TRect r;
  ASSERT_TRUE(atlas.Allocate(29, 9, r));   // (1,1)-(31,11)
  ASSERT_TRUE(atlas.Allocate(9, 19, r));   // (31,1)-(41,21)
  ExpectSkyline(atlas, {{1, 11, 30}, {31, 21, 10}, {41, 1, 22}});
  ASSERT_TRUE(atlas.Allocate(21, 9, r));   // lowest: (41,1)-(63,11)
  EXPECT_EQ(r, TRect(41, 1, 63, 11));
  ExpectSkyline(atlas, {{1, 11, 30}, {31, 21, 10}, {41, 11, 22}});
  // A 4 x 4 block ends at 16 on the left (width 30) and on the right (width
  // 22): the narrower right segment takes it.
  ASSERT_TRUE(atlas.Allocate(4, 4, r));
  EXPECT_EQ(r, TRect(41, 11, 46, 16));
}

TEST_F(DynamicTextureAtlasTest, TooWideOrFullPagesRefuse) {
  TDynamicTextureAtlas atlas(256, 256);
  TRect r;
  // The skyline spans x 1 to 255: 254 plus spacing would end at 256 and is refused, while 253 ends
  // at 255. The 253x1 block raises the row to 3, after which 252 high would end at 256 and 251
  // ends at 255.
  EXPECT_FALSE(atlas.Allocate(254, 1, r));
  EXPECT_TRUE(atlas.Allocate(253, 1, r));
  EXPECT_FALSE(atlas.Allocate(1, 252, r));
  EXPECT_TRUE(atlas.Allocate(1, 251, r));
}

TEST_F(DynamicTextureAtlasTest, RowOfEqualGlyphsMergesIntoOneSegment) {
  TDynamicTextureAtlas atlas(64, 64);
  TRect r;
  // Six 9x9 blocks take 10 each, 60 in all, and a 1x9 block takes the last 2, so all seven tops at
  // 11 merge into one segment from 1 of width 62.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(atlas.Allocate(9, 9, r));
  ASSERT_TRUE(atlas.Allocate(1, 9, r));
  ExpectSkyline(atlas, {{1, 11, 62}});
}

TEST_F(DynamicTextureAtlasTest, CopyPixelsWritesTheBlockWithoutItsSpacing) {
  TDynamicTextureAtlas atlas(32, 32);
  TRect r;
  // Allocate returns (1,1)-(4,4) with spacing; CopyPixels fills only the 2x2 glyph at (1,1), so
  // the spacing pixels at column 3 and row 3 stay zero.
  ASSERT_TRUE(atlas.Allocate(2, 2, r));
  const std::uint32_t glyph[4] = {0xff000001u, 0xff000002u, 0xff000003u, 0xff000004u};
  ASSERT_TRUE(atlas.CopyPixels(r, glyph));
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(atlas.GetTexture()->Lock(pixels, pitch, 1));
  // The indexing treats pitch as a count of 32-bit pixels per row.
  EXPECT_EQ(pixels[1 * pitch + 1], 0xff000001u);
  EXPECT_EQ(pixels[1 * pitch + 2], 0xff000002u);
  EXPECT_EQ(pixels[2 * pitch + 1], 0xff000003u);
  EXPECT_EQ(pixels[2 * pitch + 2], 0xff000004u);
  EXPECT_EQ(pixels[1 * pitch + 3], 0u);
  EXPECT_EQ(pixels[3 * pitch + 1], 0u);
  atlas.GetTexture()->Unlock();
  // A block reaching past the page is refused.
  EXPECT_FALSE(atlas.CopyPixels(TRect(30, 30, 40, 40), glyph));
}

}  // namespace
}  // namespace VK50::testing
