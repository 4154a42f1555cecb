/*
 * Builds triangle-list indices for a grid of columns by rows vertices, six indices per cell.
 */
#include "game/fx/GridMesh.h"

void MakeGridIndices(int columns, int rows, std::vector<std::uint16_t>& indices) {
  indices.clear();
  // Fewer than two columns or rows gives no cells, so the cleared list stays empty.
  if (columns < 2 || rows < 2) return;
  // For example, a 3 by 2 grid has 2 cells and reserves 12 indices; the first cell gives 0, 1, 3,
  // 3, 1, 4.
  indices.reserve(static_cast<std::size_t>(columns - 1) * (rows - 1) * 6);
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      const auto a = static_cast<std::uint16_t>(r * columns + c);
      const auto b = static_cast<std::uint16_t>(a + columns);
      indices.insert(indices.end(), {a, static_cast<std::uint16_t>(a + 1), b, b, static_cast<std::uint16_t>(a + 1),
                                     static_cast<std::uint16_t>(b + 1)});
    }
  }
}
