// The cell grid: cells with vertices of their own, the "CellGrid_" functions
// as scripts call them (range checks included), a hard edge between two
// cells in read-back pixels, and the saved record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GridTestSupport.h"
#include "MiniGameTestSupport.h"
#include "core/foundation/TBuffer.h"

namespace {

// Every grid built here is 300 by 200 with 2 rows and 3 columns, so each cell is 100 pixels square
// and cell (row, column) sits at index row × 3 + column.
class CellGridTest : public MiniGameTest {
 protected:
  TCellGrid* MakeCells(const std::string& keys) {
    // The extra keys are pasted before the closing brace, so a caller passes them without a
    // leading comma, or an empty string for the defaults.
    Build(mField, "CellGrid { name = 'cells', w = 300, h = 200, rows = 2, columns = 3, " + keys + " }");
    return TCellGrid::Cast(Find("cells"));
  }
  // A cell is checked twice: its stored colour, and the colour of each mesh vertex it lists, which
  // must agree because drawing reads the vertices.
  static void ExpectCell(const TCellGrid* grid, int index, std::uint32_t colour) {
    const TCellGrid::TCell& cell = grid->GetCells()[static_cast<std::size_t>(index)];
    EXPECT_EQ(cell.colour, colour) << "cell " << index;
    for (std::int32_t i : cell.vertices) {
      EXPECT_EQ(grid->GetMesh().vertices[static_cast<std::size_t>(i)].color, colour) << "cell " << index;
    }
  }
};

TEST_F(CellGridTest, EachCellOwnsTheFourCornersOfItsOwnWithTheJoinsOnTheRowEnds) {
  TCellGrid* grid = MakeCells("");
  ASSERT_NE(grid, nullptr);
  // Six cells of four corners make 24 vertices; the two cells at the row ends (index 2, the last
  // of row 0, and index 3, the first of row 1) each hold one extra join vertex, giving 26.
  EXPECT_EQ(grid->GetVertexCount(), 26);
  ASSERT_EQ(grid->GetCells().size(), 6u);
  const std::size_t expected[] = {4, 4, 5, 5, 4, 4};
  for (std::size_t i = 0; i < 6; ++i) {
    const TCellGrid::TCell& cell = grid->GetCells()[i];
    EXPECT_EQ(cell.vertices.size(), expected[i]) << i;
    // The corners lie on the cell's own rectangle.
    const float left = 100.0f * static_cast<float>(i % 3);
    const float top = 100.0f * static_cast<float>(i / 3);
    for (std::int32_t v : cell.vertices) {
      const VK50::TVertex2d& vertex = grid->GetMesh().vertices[static_cast<std::size_t>(v)];
      EXPECT_TRUE(vertex.x == left || vertex.x == left + 100.0f) << i;
      EXPECT_TRUE(vertex.y == top || vertex.y == top + 100.0f) << i;
    }
  }
}

TEST_F(CellGridTest, TheLuaFunctionsColourOneCellAndResetEveryCell) {
  // A default alpha of 0.5 gives 0x7f (127.5 truncated), so every untouched cell reads 0x7fffffff.
  TCellGrid* grid = MakeCells("defaultAlpha = 0.5");
  // Row 1, column 2 is index 1 × 3 + 2 = 5, the only cell raised to full alpha.
  RunLua("CellGrid_SetCellAlpha('cells', 1, 2, 1.0)");
  for (int i = 0; i < 5; ++i) ExpectCell(grid, i, 0x7fffffffu);
  ExpectCell(grid, 5, 0xffffffffu);
  RunLua("CellGrid_SetCellColorRGB('cells', 0, 1, 1, 0, 0)");
  ExpectCell(grid, 1, 0x7fff0000u);
  // Green 0.5 becomes 0x7f and blue 2 is held at 0xff; the alpha byte keeps the default 0x7f.
  RunLua("CellGrid_SetCellColorRGB('cells', 1, 0, 0, 0.5, 2)");
  ExpectCell(grid, 3, 0x7f007fffu);
  RunLua("CellGrid_Reset('cells')");
  for (int i = 0; i < 6; ++i) {
    ExpectCell(grid, i, 0x7fffffffu);
    EXPECT_EQ(grid->GetCells()[static_cast<std::size_t>(i)].baseColour, 0x7fffffffu);
  }
}

// Rows -1 and 2, and columns -1 and 3, fall outside a 2 by 3 grid; the last calls name a window of
// another type, a missing window, or no window at all, and after each one every cell must still be
// opaque white.
TEST_F(CellGridTest, OutOfRangeCellsAndOtherWindowsAreLeftAlone) {
  TCellGrid* grid = MakeCells("");
  BuildLevel("GameItem { name = 'item' }");
  const char* calls[] = {
      "CellGrid_SetCellAlpha('cells', -1, 0, 0)", "CellGrid_SetCellAlpha('cells', 0, -1, 0)",
      "CellGrid_SetCellAlpha('cells', 2, 0, 0)",  "CellGrid_SetCellAlpha('cells', 0, 3, 0)",
      "CellGrid_SetCellColorRGB('cells', -1, 0, 1, 0, 0)", "CellGrid_SetCellColorRGB('cells', 0, 3, 1, 0, 0)",
      "CellGrid_SetCellAlpha('item', 0, 0, 0)", "CellGrid_SetCellAlpha('missing', 0, 0, 0)",
      "CellGrid_Reset('item')", "CellGrid_Reset()",
  };
  for (const char* call : calls) {
    RunLua(call);
    for (int i = 0; i < 6; ++i) ExpectCell(grid, i, 0xffffffffu);
  }
}

TEST_F(CellGridTest, ARestoreTakesTheCellColoursAndRebuildsForOtherRows) {
  TCellGrid* grid = MakeCells("");
  grid->SetCellColor(*grid->GetCell(1, 2), 0.0f, 1.0f, 0.0f);
  grid->SetCellAlpha(*grid->GetCell(0, 0), 0.25f);
  VK50::TBuffer buffer;
  grid->Serialize(buffer);
  // The buffer is rewound so that Deserialize reads the record from its first byte.
  buffer.SetPosition(0);
  Build(mField, "CellGrid { name = 'other', w = 300, h = 200, rows = 4 }");
  TCellGrid* other = TCellGrid::Cast(Find("other"));
  // The target was built with 4 rows, so the checks below show that the record's 2 by 3 shape
  // rebuilds the mesh.
  ASSERT_TRUE(other->Deserialize(buffer));
  EXPECT_EQ(other->GetMesh().rows, 2);
  EXPECT_EQ(other->GetMesh().columns, 3);
  EXPECT_EQ(other->GetVertexCount(), 26);
  ExpectCell(other, 5, 0xff00ff00u);
  // Alpha 0.25 × 255 = 63.75, which truncates to 0x3f.
  ExpectCell(other, 0, 0x3fffffffu);
  ExpectCell(other, 1, 0xffffffffu);
}

class CellGridDrawTest : public GridRenderTest {};

TEST_F(CellGridDrawTest, NeighbouringCellsShowAHardEdge) {
  Image("img/white", 200, 100, [](int, int) { return 0xffffffffu; });
  // One row of two columns on the 200 by 100 image at (100, 100) puts the left cell over x 100 to
  // 199 and the right cell over x 200 to 299.
  TCellGrid* grid = Make<TCellGrid>("CellGrid", "cells", "image = 'img/white', x = 100, y = 100, rows = 1, columns = 2");
  ASSERT_NE(grid, nullptr);
  grid->SetCellColor(*grid->GetCell(0, 0), 1.0f, 0.0f, 0.0f);
  grid->SetCellColor(*grid->GetCell(0, 1), 0.0f, 0.0f, 1.0f);
  const auto pixels = DrawFrame([&] { grid->Draw(); });
  // Exact colours: one texel of white times a vertex colour that does not
  // vary across the cell, so no tolerance is needed.
  for (int y : {110, 150, 195}) {
    EXPECT_EQ(pixels.At(105, y) & 0xffffffu, 0xff0000u) << y;
    EXPECT_EQ(pixels.At(199, y) & 0xffffffu, 0xff0000u) << y;
    EXPECT_EQ(pixels.At(200, y) & 0xffffffu, 0x0000ffu) << y;
    EXPECT_EQ(pixels.At(295, y) & 0xffffffu, 0x0000ffu) << y;
  }
  // Pixels just left of the mesh and just below it stay at the cleared value.
  EXPECT_EQ(pixels.At(99, 150) & 0xffffffu, 0u) << "outside the mesh";
  EXPECT_EQ(pixels.At(150, 201) & 0xffffffu, 0u) << "outside the mesh";

  // Rows or columns below 1: no mesh, nothing drawn.
  TCellGrid* none = Make<TCellGrid>("CellGrid", "none", "image = 'img/white', rows = 0");
  EXPECT_EQ(none->GetVertexCount(), 0);
  const auto empty = DrawFrame([&] { none->Draw(); });
  EXPECT_EQ(empty.At(50, 50) & 0xffffffu, 0u);
}

}  // namespace
