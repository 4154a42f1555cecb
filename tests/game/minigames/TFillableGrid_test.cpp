// The fillable grid on textures of chosen alpha: the weights, the strokes
// on one node, when a node counts as filled, completion with its callback,
// the brush rectangle, presses outside the mesh, a texture that cannot be
// locked, and the saved record.
#include <gtest/gtest.h>

#include <string>

#include "GridTestSupport.h"
#include "core/foundation/TBuffer.h"

namespace {

class FillableGridTest : public GridRenderTest {
 protected:
  void SetUp() override {
    GridRenderTest::SetUp();
    // Opaque on the left half, transparent on the right.
    Image("img/half", 100, 100, [](int x, int) { return x < 50 ? 0xffffffffu : 0x00ffffffu; });
    // Alpha 204 everywhere: weight 0.8.
    Image("img/veil", 100, 100, [](int, int) { return 0xccffffffu; });
  }
  TFillableGrid* Fill(const std::string& keys, const std::string& name = "fill") {
    return Make<TFillableGrid>("FillableGrid", name, keys);
  }
  std::uint32_t AlphaAt(TFillableGrid* grid, int row, int column) { return grid->GetNode(row, column)->colour >> 24; }
  int Calls() {
    lua_State* state = mWindows->script->GetState();
    lua_getglobal(state, "gCalls");
    const int calls = static_cast<int>(lua_tonumber(state, -1));
    lua_pop(state, 1);
    return calls;
  }
};

TEST_F(FillableGridTest, WeightsAreTheMeanAlphaWithinHalfACellOfEachNode) {
  // Eleven by eleven nodes lie 10 pixels apart on the 100-pixel image, and node column c averages
  // the alpha over x from 10c − 5 to 10c + 5, clipped to the image.
  TFillableGrid* grid = Fill("image = 'img/half'");
  ASSERT_EQ(grid->GetWeights().size(), 121u);
  const auto weight = [&](int row, int column) { return grid->GetWeights()[static_cast<std::size_t>(row * 11 + column)]; };
  EXPECT_FLOAT_EQ(weight(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(weight(5, 4), 1.0f);
  EXPECT_FLOAT_EQ(weight(10, 5), 0.5f) << "half of [45, 55) is opaque";
  EXPECT_FLOAT_EQ(weight(3, 6), 0.0f);
  // Columns 0 to 5 have a nonzero weight, so 6 columns × 11 rows are fillable; column 5 counts
  // despite a weight of only 0.5.
  EXPECT_EQ(grid->GetFillableCount(), 6 * 11);
}

TEST_F(FillableGridTest, TenStrokesClearAnOpaqueNodeAndAClearedNodeRefusesMore) {
  TFillableGrid* grid = Fill("image = 'img/half'");
  // Each stroke truncates: the losses add up to a whole byte by the end.
  const std::uint32_t expected[] = {229, 203, 177, 151, 125, 99, 73, 47, 21, 0};
  for (std::uint32_t alpha : expected) {
    // A step of 0.1 is 25.5 of 255: 255 − 25.5 = 229.5 truncates to 229, and each later stroke
    // drops another 26 until the tenth takes 21 to 0.
    EXPECT_TRUE(grid->BrushNode(2, 2, 0.1f));
    EXPECT_EQ(AlphaAt(grid, 2, 2), alpha);
  }
  EXPECT_EQ(AlphaAt(grid, 2, 2), 0u);
  // A node already at alpha 0 reports false, as does row 11, which lies past the last row index
  // 10.
  EXPECT_FALSE(grid->BrushNode(2, 2, 0.1f));
  EXPECT_FALSE(grid->BrushNode(11, 2, 0.1f)) << "outside the grid";

  // A big step on a faint node ends at 0, never at a wrapped byte.
  TFillableGrid::TNode& faint = *grid->GetNode(3, 3);
  // Alpha 0x18 is 24, and a step of 0.3 is 76.5, so the subtraction must stop at 0.
  grid->SetNodeColor(faint, 0x18ffffffu);
  EXPECT_TRUE(grid->BrushNode(3, 3, 0.3f));
  EXPECT_EQ(AlphaAt(grid, 3, 3), 0u);
}

TEST_F(FillableGridTest, ANodeCountsOnceOnTheStrokeThatTakesItsCoveredAlphaToTheThreshold) {
  struct Case {
    const char* keys;
    int row, column;
    int countedOn;  // the stroke that counts it; 0 for never
  };
  const Case cases[] = {
      {"image = 'img/veil', alphaThreshold = 0.5", 4, 4, 4},
      {"image = 'img/veil', alphaThreshold = 0.85", 4, 4, 1},
      {"image = 'img/veil', alphaThreshold = 0.5, defaultAlpha = 0.5", 4, 4, 0},
      {"image = 'img/half', alphaThreshold = 0.5", 4, 8, 0},
      {"image = 'img/half', alphaThreshold = 0", 4, 0, 10},
  };
  // The counter gives each case's grid its own name, g1 to g5.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TFillableGrid* grid = Fill(c.keys, "g" + std::to_string(++n));
    int countedOn = 0;
    // Twelve strokes exceed the ten that clear an opaque node, so the last strokes would show a
    // node counted a second time.
    for (int stroke = 1; stroke <= 12; ++stroke) {
      const int before = grid->GetFilledCount();
      grid->BrushNode(c.row, c.column, 0.1f);
      if (grid->GetFilledCount() != before) {
        EXPECT_EQ(countedOn, 0) << "counted twice";
        countedOn = stroke;
      }
    }
    EXPECT_EQ(countedOn, c.countedOn);
  }
}

TEST_F(FillableGridTest, FillPercentCompletesOnTheRightStrokeAndCallsBackOnce) {
  mWindows->script->RunString("gCalls = 0 function Done() gCalls = gCalls + 1 end");
  // The callback is named as a Lua global, and each call raises gCalls, which Calls reads back.
  TFillableGrid* grid = Fill("image = 'img/half', alphaThreshold = 0.95, fillPercent = 0.5, onFillComplete = Done");
  // Half of 66 fillable nodes is 33, the count at which the grid completes.
  ASSERT_EQ(grid->GetFillableCount(), 66);
  // Each first stroke on a weighted node fills it: 33 nodes make a half.
  int strokes = 0;
  for (int row = 0; row <= 10 && !grid->IsComplete(); ++row) {
    for (int column = 0; column <= 5 && !grid->IsComplete(); ++column) {
      // At grid origin (0, 0), a press at (column × 10, row × 10) lands on node (row, column);
      // rows 0 to 4 give 30 nodes and three more in row 5 reach 33.
      EXPECT_TRUE(grid->OnMouseDown({column * 10, row * 10}));
      EXPECT_TRUE(grid->OnMouseUp({0, 0}));
      ++strokes;
    }
  }
  EXPECT_EQ(strokes, 33);
  EXPECT_EQ(grid->GetFilledCount(), 33);
  EXPECT_EQ(Calls(), 1);
  // After completion a press and a move still brush, but the callback is not run again.
  grid->OnMouseDown({90, 90});
  grid->OnMouseMove({0, 90});
  grid->OnMouseUp({0, 0});
  EXPECT_EQ(Calls(), 1);
  EXPECT_EQ(AlphaAt(grid, 9, 0), 229u) << "brushing goes on after completion";
}

TEST_F(FillableGridTest, TheBrushRectangleCoversItsBlockOfNodesAndPressesOutsideAreLeftAlone) {
  // The grid sits at (100, 50), and a brush of ±10 pixels around the press covers the node under
  // it and its eight neighbours.
  TFillableGrid* grid = Fill("image = 'img/half', x = 100, y = 50, brushRect = { x = -10, y = -10, w = 20, h = 20 }");
  // (99, 100) lies left of the grid, and (150, 150) is at local (50, 100), on the bottom edge,
  // which is outside.
  EXPECT_FALSE(grid->OnMouseDown({99, 100}));
  EXPECT_FALSE(grid->OnMouseDown({150, 150})) << "right and bottom are outside";
  EXPECT_FALSE(grid->IsPressed());
  EXPECT_FALSE(grid->OnMouseMove({150, 100}));
  // Local (50, 50) is node (5, 5), so rows and columns 4 to 6 each lose one step, ending at 229.
  EXPECT_TRUE(grid->OnMouseDown({150, 100}));
  EXPECT_TRUE(grid->IsPressed());
  for (int row = 0; row <= 10; ++row) {
    for (int column = 0; column <= 10; ++column) {
      const bool brushed = row >= 4 && row <= 6 && column >= 4 && column <= 6;
      EXPECT_EQ(AlphaAt(grid, row, column), brushed ? 229u : 255u) << row << ", " << column;
    }
  }
  // Moving while pressed brushes; after the release it does not.
  EXPECT_TRUE(grid->OnMouseMove({100, 50}));
  EXPECT_EQ(AlphaAt(grid, 0, 0), 229u);
  grid->OnMouseUp({0, 0});
  EXPECT_FALSE(grid->OnMouseMove({100, 50}));
  EXPECT_EQ(AlphaAt(grid, 0, 0), 229u);
}

TEST_F(FillableGridTest, ATextureThatCannotBeLockedLeavesTheGridUnweightedWithALogLine) {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // A lock held on mImages[0] while the grid is built makes the grid's own lock on that texture
  // fail.
  ASSERT_TRUE(mImages[0]->Lock(pixels, pitch, 1));
  TFillableGrid* grid = Fill("image = 'img/half', alphaThreshold = 0.95");
  mImages[0]->Unlock();
  EXPECT_TRUE(mLog.Contains("TFillableGrid \"fill\": can't lock texture"));
  EXPECT_TRUE(grid->GetWeights().empty());
  grid->OnMouseDown({0, 0});
  EXPECT_EQ(AlphaAt(grid, 0, 0), 229u) << "the node still fades";
  EXPECT_EQ(grid->GetFilledCount(), 0);
  EXPECT_FALSE(grid->IsComplete());
}

TEST_F(FillableGridTest, TheSavedRecordCarriesTheCountsAndTheCompleteFlag) {
  TFillableGrid* saved = Fill("image = 'img/half', alphaThreshold = 0.95, fillPercent = 0.01, alphaStep = 0.25", "saved");
  // A fill percent of 0.01 of 66 nodes is 0.66, so the first node filled completes the grid.
  saved->OnMouseDown({0, 0});
  ASSERT_TRUE(saved->IsComplete());
  VK50::TBuffer buffer;
  saved->Serialize(buffer);
  buffer.SetPosition(0);
  // The target asks for 4 rows; the record's shape takes over, giving 121 nodes again.
  TFillableGrid* restored = Fill("image = 'img/half', rows = 4", "restored");
  ASSERT_TRUE(restored->Deserialize(buffer));
  EXPECT_TRUE(restored->IsComplete());
  EXPECT_EQ(restored->GetFilledCount(), 1);
  EXPECT_EQ(restored->GetFillableCount(), 66);
  EXPECT_FLOAT_EQ(restored->GetAlphaStep(), 0.25f);
  EXPECT_EQ(restored->GetWeights().size(), 121u) << "weighed again for the rebuilt mesh";
  // A step of 0.25 is 63.75, and 255 − 63.75 truncates to 191.
  EXPECT_EQ(AlphaAt(restored, 0, 0), 191u);
}

}  // namespace
