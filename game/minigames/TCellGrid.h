// The cell grid (script type "CellGrid"): an image cut into rows x columns
// cells that scripts tint and fade one by one ("CellGrid_SetCellAlpha",
// "CellGrid_SetCellColorRGB", "CellGrid_Reset"). The twin of the node grid,
// except that vertices belong to cells: neighbouring cells share none, so
// each cell's colour stays inside it.
//
// Saved record (after the TWindowRGBA state): rows, columns, cell count,
// default alpha, then per cell its colour and base colour. A restore checks
// the head and reads every cell before it changes anything; a damaged record
// is logged and leaves the grid as it was. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "game/base/TWindowRGBA.h"
#include "game/minigames/GridMesh.h"

// The script creator of "CellGrid"; its address is the class identity.
VK50::TWindow* CellGrid();

class TCellGrid : public TWindowRGBA {
 public:
  struct TCell {
    std::uint32_t colour = 0;
    std::uint32_t baseColour = 0;
    // Indices into the grid's vertices.
    std::vector<std::int32_t> vertices;
  };
  // Colour and base colour.
  static constexpr std::int32_t kCellRecordBytes = 4 + 4;

  VK50_WINDOW_KIND("TCellGrid")
  static TCellGrid* Cast(VK50::TWindow* window);

  // The window base, the grid keys (GridMesh.h), then the cells.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override { mMesh.Draw(); }
  virtual void Rebuild();

  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // The cell at (row, column), or null outside the grid (negative values
  // included).
  TCell* GetCell(std::int32_t row, std::int32_t column);
  // Replaces the alpha byte (VK50::ChannelToByte) of the cell and its vertices.
  void SetCellAlpha(TCell& cell, float alpha);
  // Replaces the red, green and blue bytes of the cell and its vertices by
  // those of the packed colour, keeping each alpha.
  void SetCellColor(TCell& cell, std::uint32_t colour);
  void SetCellColor(TCell& cell, float r, float g, float b);
  // Every cell back to its base colour with the default alpha.
  void ResetCellColors();

  const TGridMesh& GetMesh() const { return mMesh; }
  const std::vector<TCell>& GetCells() const { return mCells; }
  std::int32_t GetVertexCount() const { return static_cast<std::int32_t>(mMesh.vertices.size()); }
  static std::int32_t CellCountFor(std::int32_t rows, std::int32_t columns) { return rows * columns; }

 private:
  void BuildCells();
  void SetCellVertexColours(TCell& cell);

  TGridMesh mMesh;
  std::vector<TCell> mCells;
};
