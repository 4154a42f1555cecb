// The node grid: mesh and node counts, keys and their limits, node lookup
// with its rounding, the node operations, and a restore that rebuilds for
// other rows before it takes the nodes.
#include <gtest/gtest.h>

#include <string>

#include "GridTestSupport.h"
#include "core/foundation/TBuffer.h"

namespace {

using NodeGridTest = GridTest;

// The alpha is the colour's top byte, so a right shift by 24 leaves only that byte: 0x7fffffff
// gives 0x7f, which is 127.
std::uint32_t AlphaOf(std::uint32_t colour) { return colour >> 24; }

// The vertex counts fit two vertices per column line in each row, plus two joining vertices
// between rows. For example, 2 rows and 3 columns give 2*2*4 + 2 = 18, and the default 10 by 10
// gives 2*10*11 + 18 = 238. Nodes are (rows + 1) * (columns + 1), and a cell is w / columns wide
// and h / rows high. Zero rows, negative columns or zero width leave an empty mesh with zero
// cells.
TEST_F(NodeGridTest, TheMeshIsOneStripWithTheVerticesOfEachGridPointOnItsNode) {
  struct Case {
    const char* keys;
    int vertices, nodes;
    float cellWidth, cellHeight;
  };
  const Case cases[] = {
      {"w = 300, h = 200, rows = 2, columns = 3", 18, 12, 100, 100},
      {"w = 300, h = 200", 238, 121, 30, 20},
      {"w = 300, h = 200, rows = 1, columns = 1", 4, 4, 300, 200},
      {"w = 300, h = 200, rows = 0", 0, 0, 0, 0},
      {"w = 300, h = 200, columns = -3", 0, 0, 0, 0},
      {"w = 0, h = 200", 0, 0, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The running counter gives each grid its own name: "g1", "g2" and so on.
    TNodeGrid* grid = Make<TNodeGrid>("NodeGrid", "g" + std::to_string(++n), c.keys);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetVertexCount(), c.vertices);
    EXPECT_EQ(static_cast<int>(grid->GetNodes().size()), c.nodes);
    EXPECT_FLOAT_EQ(grid->GetMesh().cellWidth, c.cellWidth);
    EXPECT_FLOAT_EQ(grid->GetMesh().cellHeight, c.cellHeight);
    // Every vertex sits on its node's point, and every vertex has a node.
    std::size_t attached = 0;
    for (const TNodeGrid::TNode& node : grid->GetNodes()) {
      for (std::int32_t index : node.vertices) {
        const VK50::TVertex2d& v = grid->GetMesh().vertices[static_cast<std::size_t>(index)];
        EXPECT_FLOAT_EQ(v.x, node.base.x);
        EXPECT_FLOAT_EQ(v.y, node.base.y);
        ++attached;
      }
    }
    // All the per-node index lists together must add up to as many vertices as the mesh holds.
    EXPECT_EQ(attached, grid->GetMesh().vertices.size());
  }
}

// The window rectangle is always the whole 1024 by 768 screen, whatever x, y, w and h say. The
// mesh keeps the layout instead, so x 20, y 30 and h 50 give a mesh x of 20 and a bottom of 80.
TEST_F(NodeGridTest, TheGridCoversTheScreenAndStartsDisabledUnlessEnabled) {
  TNodeGrid* off = Make<TNodeGrid>("NodeGrid", "off", "x = 20, y = 30, w = 100, h = 50");
  EXPECT_EQ(off->GetRect(), VK50::TRect(0, 0, 1024, 768));
  EXPECT_EQ(off->GetMesh().x, 20);
  EXPECT_EQ(off->GetMesh().bottom, 80);
  EXPECT_FALSE(off->GetFlags() & VK50::kWindowEnabled);
  TNodeGrid* on = Make<TNodeGrid>("NodeGrid", "on", "w = 100, h = 50, enabled = true");
  EXPECT_TRUE(on->GetFlags() & VK50::kWindowEnabled);
  TNodeGrid* none = Make<TNodeGrid>("NodeGrid", "none", "x = 5, y = 6, w = 0, h = 50");
  EXPECT_EQ(none->GetRect().right - none->GetRect().left, 0) << "no mesh: the layout stays";
}

// The 300 rows are cut to 256, and the node count follows the capped value: 257 * 3 = 771 for 2
// columns.
TEST_F(NodeGridTest, RowsAndColumnsAreCappedWithALogLine) {
  TNodeGrid* grid = Make<TNodeGrid>("NodeGrid", "big", "w = 1000, h = 1000, rows = 300, columns = 2");
  EXPECT_EQ(grid->GetMesh().rows, 256);
  EXPECT_EQ(static_cast<int>(grid->GetNodes().size()), 257 * 3);
  EXPECT_TRUE(mLog.Contains("Warning: TNodeGrid \"big\": rows 300 capped at 256"));
}

// A defaultAlpha outside 0 to 1 is clamped before it is scaled to a byte. For 0.5, 0.5 * 255 =
// 127.5 ends as 127, so the fraction is dropped. The node colour and the vertex colour both carry
// the result.
TEST_F(NodeGridTest, DefaultAlphaIsClampedToZeroToOne) {
  const struct {
    const char* value;
    std::uint32_t alpha;
  } cases[] = {{"1.7", 255}, {"-0.2", 0}, {"0.5", 127}};
  int n = 0;
  for (const auto& c : cases) {
    TNodeGrid* grid = Make<TNodeGrid>("NodeGrid", "a" + std::to_string(++n),
                                      std::string("w = 10, h = 10, rows = 1, columns = 1, defaultAlpha = ") + c.value);
    EXPECT_EQ(AlphaOf(grid->GetNodes()[0].colour), c.alpha) << c.value;
    EXPECT_EQ(AlphaOf(grid->GetMesh().vertices[0].color), c.alpha) << c.value;
  }
}

TEST_F(NodeGridTest, NodeAtRoundsHalvesAwayFromZeroOnBothSides) {
  TNodeGrid* grid = Make<TNodeGrid>("NodeGrid", "g", "w = 300, h = 200");
  const struct {
    float x, y;
    int column, row;
  } cases[] = {{45, 9, 2, 0},  {-45, 9, -2, 0}, {15, 10, 1, 1},  {-15, -10, -1, -1},
               {-9, -5, 0, 0}, {44, 29, 1, 1},  {-44, -31, -1, -2}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    // The returned point carries the column in x and the row in y.
    const VK50::TPoint at = grid->NodeAt(c.x, c.y);
    EXPECT_EQ(at.x, c.column) << c.x;
    EXPECT_EQ(at.y, c.row) << c.y;
  }
  TNodeGrid* empty = Make<TNodeGrid>("NodeGrid", "e", "w = 300, h = 200, rows = 0");
  EXPECT_EQ(empty->NodeAt(45, 9), VK50::TPoint(0, 0));
}

// GetNode takes the row first and the column second. Row 3 is past the last of 2 rows, and row -1
// is before the first, so both give null.
TEST_F(NodeGridTest, NodeOperationsReachEveryVertexOfTheNode) {
  TNodeGrid* grid = Make<TNodeGrid>("NodeGrid", "g", "w = 300, h = 200, rows = 2, columns = 3");
  TNodeGrid::TNode* node = grid->GetNode(1, 3);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(grid->GetNode(3, 0), nullptr);
  EXPECT_EQ(grid->GetNode(-1, 0), nullptr);
  // (1, 3) ends the first row's bottom and joins the rows: three vertices.
  EXPECT_EQ(node->vertices.size(), 3u);
  // Alpha 0.5 puts 0x7f in the top byte of the white colour, on the node and on each of its
  // vertices. The neighbouring node (1, 2) stays opaque white.
  grid->SetNodeAlpha(*node, 0.5f);
  EXPECT_EQ(node->colour, 0x7fffffffu);
  for (std::int32_t i : node->vertices) EXPECT_EQ(grid->GetMesh().vertices[static_cast<std::size_t>(i)].color, 0x7fffffffu);
  EXPECT_EQ(grid->GetNode(1, 2)->colour, 0xffffffffu);
  // The displacement is added to the node's base point (column 3 * 100, row 1 * 100) = (300, 100),
  // so (2, -3) puts every vertex at (302, 97).
  grid->SetNodeDisplacement(*node, VK50::TVec3(2, -3, 0));
  for (std::int32_t i : node->vertices) {
    EXPECT_FLOAT_EQ(grid->GetMesh().vertices[static_cast<std::size_t>(i)].x, 302.0f);
    EXPECT_FLOAT_EQ(grid->GetMesh().vertices[static_cast<std::size_t>(i)].y, 97.0f);
  }
  // SetNodeColor writes the whole colour, alpha included, to each vertex.
  grid->SetNodeColor(*node, 0x80102030u);
  for (std::int32_t i : node->vertices) EXPECT_EQ(grid->GetMesh().vertices[static_cast<std::size_t>(i)].color, 0x80102030u);
}

// The saved grid has 12 rows and 10 columns on a 300 by 240 area, so its cells are 30 by 20 and
// node (12, 10) sits at (300, 240). The restored grid starts with the default 10 rows and alpha
// 0.2.
TEST_F(NodeGridTest, ARestoreOfOtherRowsRebuildsBeforeTakingTheNodes) {
  TNodeGrid* saved = Make<TNodeGrid>("NodeGrid", "saved", "w = 300, h = 240, rows = 12, columns = 10");
  TNodeGrid::TNode* node = saved->GetNode(12, 10);
  saved->SetNodeAlpha(*node, 0.5f);
  saved->SetNodeDisplacement(*node, VK50::TVec3(1, 2, 0));
  VK50::TBuffer buffer;
  saved->Serialize(buffer);
  // Rewound so that Deserialize reads from the start of what Serialize wrote.
  buffer.SetPosition(0);

  TNodeGrid* restored = Make<TNodeGrid>("NodeGrid", "restored", "w = 300, h = 240, defaultAlpha = 0.2");
  // The row counts differ here, so the restore has to rebuild the mesh.
  ASSERT_EQ(restored->GetMesh().rows, 10);
  ASSERT_TRUE(restored->Deserialize(buffer));
  EXPECT_EQ(restored->GetMesh().rows, 12);
  // The default alpha is taken from the saved grid, so 0.2 is replaced by 1.0.
  EXPECT_FLOAT_EQ(restored->GetMesh().defaultAlpha, 1.0f);
  // That is 2 * 12 * 11 + 2 * 11 = 286 vertices and 13 * 11 = 143 nodes.
  EXPECT_EQ(restored->GetVertexCount(), 12 * 12 * 2 - 2);
  ASSERT_EQ(restored->GetNodes().size(), 13u * 11u);
  TNodeGrid::TNode* back = restored->GetNode(12, 10);
  EXPECT_EQ(back->colour, 0x7fffffffu);
  // The initial colour follows the restored default alpha of 1.0, while the current colour keeps
  // the saved 0x7f alpha.
  EXPECT_EQ(back->initialColour, 0xffffffffu);
  for (std::int32_t i : back->vertices) {
    const VK50::TVertex2d& v = restored->GetMesh().vertices[static_cast<std::size_t>(i)];
    EXPECT_EQ(v.color, 0x7fffffffu);
    // This is the base (300, 240) plus the saved displacement (1, 2).
    EXPECT_FLOAT_EQ(v.x, 301.0f);
    EXPECT_FLOAT_EQ(v.y, 242.0f);
  }
}

}  // namespace
