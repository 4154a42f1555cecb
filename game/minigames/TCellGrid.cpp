/*
 * Builds and keeps the cell grid. The keys read at init set up the mesh, and BuildCells lays out
 * each cell's own vertices in one triangle strip, recording their indices in the cell. The colour
 * setters write through those indices, so a colour change reaches only that cell's vertices.
 * Rebuild clears everything and builds again when rows or columns change. Serialize saves the
 * record head and each cell's colour pair; Deserialize reads all of it before it changes any
 * state.
 */
#include "game/minigames/TCellGrid.h"

#include "core/foundation/TBuffer.h"
#include "core/foundation/TColor.h"

using VK50::TWindow;

VK50_NO_ICF TWindow* CellGrid() { return new TCellGrid; }

bool TCellGrid::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&CellGrid) || TWindowRGBA::IsA(identity);
}

TCellGrid* TCellGrid::Cast(TWindow* window) {
  return VK50::CastByIdentity<TCellGrid>(window, VK50::TypeIdentityOf(&CellGrid));
}

void TCellGrid::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  if (mMesh.ReadKeys(*this, style, "TCellGrid")) BuildCells();
}

void TCellGrid::BuildCells() {
  const std::int32_t rows = mMesh.rows;
  const std::int32_t columns = mMesh.columns;
  // When no mesh can be built, the cells and vertices stay as the caller left them; Rebuild has
  // already emptied both, so Draw draws nothing.
  if (!mMesh.CanBuild(rows, columns)) return;
  mMesh.ComputeCellSize();
  // assign replaces every cell with a fresh one, so no vertex indices from an earlier build
  // survive.
  mCells.assign(static_cast<std::size_t>(CellCountFor(rows, columns)), TCell());
  std::vector<VK50::TVertex2d>& vertices = mMesh.vertices;
  vertices.clear();
  // Each row holds 4 vertices per cell, and every row but the last adds 2 joining vertices:
  // rows*(4*columns+2)-2. For 2 rows and 3 columns that is 2*7*2-2 = 26 = 24 + 2.
  vertices.reserve(static_cast<std::size_t>(rows * (2 * columns + 1) * 2 - 2));
  // Adds the top and bottom vertex of grid column c in row r to the cell.
  const auto addEdge = [&](std::int32_t r, std::int32_t c, TCell& cell) {
    const float px = static_cast<float>(mMesh.x) + static_cast<float>(c) * mMesh.cellWidth;
    // Pushes the top vertex (row r) and then the bottom vertex (row r+1) of the column edge, so
    // the strip runs down and across.
    for (std::int32_t edge = r; edge <= r + 1; ++edge) {
      const float py = static_cast<float>(mMesh.y) + static_cast<float>(edge) * mMesh.cellHeight;
      vertices.push_back(mMesh.MakeVertex(px, py, c, edge));
      cell.vertices.push_back(static_cast<std::int32_t>(vertices.size()) - 1);
    }
  };
  for (std::int32_t r = 0; r < rows; ++r) {
    TCell* rowCells = &mCells[static_cast<std::size_t>(r * columns)];
    for (std::int32_t c = 0; c < columns; ++c) {
      // Each cell gets its own left edge and then its own right edge, so the next cell's left edge
      // duplicates this right edge. The triangles between the two are zero-width, and neighbouring
      // cells share no vertex.
      addEdge(r, c, rowCells[c]);
      addEdge(r, c + 1, rowCells[c]);
    }
    // Degenerate triangles join the rows: the row's last bottom vertex again
    // (its last cell's) and the next row's top-left corner (its first cell's).
    if (r + 1 < rows) {
      TCell& last = rowCells[columns - 1];
      vertices.push_back(vertices.back());
      last.vertices.push_back(static_cast<std::int32_t>(vertices.size()) - 1);
      TCell& next = mCells[static_cast<std::size_t>((r + 1) * columns)];
      const float py = static_cast<float>(mMesh.y) + static_cast<float>(r + 1) * mMesh.cellHeight;
      // The joining vertex sits at column 0 of the next row's top edge. It is indexed by that
      // row's first cell, so it takes that cell's colour.
      vertices.push_back(mMesh.MakeVertex(static_cast<float>(mMesh.x), py, 0, r + 1));
      next.vertices.push_back(static_cast<std::int32_t>(vertices.size()) - 1);
    }
  }
  const std::uint32_t colour = mMesh.BaseColour();
  for (TCell& cell : mCells) {
    // Every cell starts at white with the default alpha, both as its current colour and as its
    // base colour.
    cell.colour = colour;
    cell.baseColour = colour;
  }
}

void TCellGrid::Rebuild() {
  mMesh.vertices.clear();
  for (TCell& cell : mCells) cell.vertices.clear();
  mCells.clear();
  BuildCells();
}

TCellGrid::TCell* TCellGrid::GetCell(std::int32_t row, std::int32_t column) {
  // The unsigned casts turn a negative value into a huge one, so one comparison rejects both ends.
  // For example, row -1 becomes 4294967295, which is at least rows.
  if (static_cast<std::uint32_t>(row) >= static_cast<std::uint32_t>(mMesh.rows) ||
      static_cast<std::uint32_t>(column) >= static_cast<std::uint32_t>(mMesh.columns)) {
    return nullptr;
  }
  const std::size_t index =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(mMesh.columns) + static_cast<std::size_t>(column);
  // This extra size check covers rows and columns that are set while no cells were built, which
  // happens when CanBuild failed.
  return index < mCells.size() ? &mCells[index] : nullptr;
}

void TCellGrid::SetCellVertexColours(TCell& cell) {
  // Copies the cell's whole packed colour, alpha included, onto each of its vertices.
  for (std::int32_t index : cell.vertices) mMesh.vertices[static_cast<std::size_t>(index)].color = cell.colour;
}

void TCellGrid::SetCellAlpha(TCell& cell, float alpha) {
  const std::uint32_t byte = VK50::ChannelToByte(alpha);
  // Only the alpha byte changes, on the cell and on each vertex, so an earlier tint is kept.
  cell.colour = WithAlphaByte(cell.colour, byte);
  for (std::int32_t index : cell.vertices) {
    VK50::TVertex2d& vertex = mMesh.vertices[static_cast<std::size_t>(index)];
    vertex.color = WithAlphaByte(vertex.color, byte);
  }
}

void TCellGrid::SetCellColor(TCell& cell, std::uint32_t colour) {
  cell.colour = WithRgbOf(cell.colour, colour);
  for (std::int32_t index : cell.vertices) {
    VK50::TVertex2d& vertex = mMesh.vertices[static_cast<std::size_t>(index)];
    vertex.color = WithRgbOf(vertex.color, colour);
  }
}

void TCellGrid::SetCellColor(TCell& cell, float r, float g, float b) {
  // The alpha of 1 here has no effect, because WithRgbOf keeps the cell's own alpha byte.
  SetCellColor(cell, VK50::ColorToPacked(VK50::TColor{r, g, b, 1.0f}));
}

void TCellGrid::ResetCellColors() {
  const std::uint32_t alpha = VK50::ChannelToByte(mMesh.defaultAlpha);
  for (TCell& cell : mCells) {
    // Base colours take the current default alpha. Cells without vertices get only this change,
    // and their current colour is left as it was.
    cell.baseColour = WithAlphaByte(cell.baseColour, alpha);
    if (cell.vertices.empty()) continue;
    cell.colour = cell.baseColour;
    SetCellVertexColours(cell);
  }
}

void TCellGrid::Serialize(VK50::TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  // The count is the number of cells actually built, which is 0 when no mesh could be built.
  WriteGridRecordHead(buffer, mMesh, static_cast<std::int32_t>(mCells.size()));
  for (const TCell& cell : mCells) {
    // Colours are stored as the int32 bit pattern of the packed value and cast back to uint32 when
    // read.
    buffer.AppendInt(static_cast<std::int32_t>(cell.colour));
    buffer.AppendInt(static_cast<std::int32_t>(cell.baseColour));
  }
}

bool TCellGrid::Deserialize(VK50::TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  TGridRecordHead head;
  if (!ReadGridRecordHead(buffer, mMesh, &CellCountFor, kCellRecordBytes, "TCellGrid", GetName(), head)) return false;
  // All head.count colour pairs are read into a local vector first, so a buffer that fails partway
  // leaves the grid untouched.
  std::vector<std::uint32_t> colours(static_cast<std::size_t>(head.count) * 2);
  for (std::uint32_t& colour : colours) colour = static_cast<std::uint32_t>(buffer.ReadInt());
  if (buffer.Failed()) {
    LogDamagedGridRecord("TCellGrid", GetName());
    return false;
  }
  mMesh.defaultAlpha = ClampUnit(head.defaultAlpha);
  // Rebuilds only when the saved size differs. Rebuild uses the new rows and columns, and the
  // rebuilt cells are then overwritten by the saved colours.
  if (head.rows != mMesh.rows || head.columns != mMesh.columns) {
    mMesh.rows = head.rows;
    mMesh.columns = head.columns;
    Rebuild();
  }
  // Bounded by both sizes, so a rebuild that produced fewer cells than were saved never indexes
  // past either vector.
  for (std::size_t i = 0; i < mCells.size() && 2 * i + 1 < colours.size(); ++i) {
    mCells[i].colour = colours[2 * i];
    mCells[i].baseColour = colours[2 * i + 1];
    SetCellVertexColours(mCells[i]);
  }
  return true;
}
