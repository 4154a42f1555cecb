// The grid meshes of the water and the sky: two triangles per cell as
// 16-bit indices into a row-major grid of vertices.
#pragma once

#include <cstdint>
#include <vector>

// For the cell at (c, r), with a = r x columns + c and b = a + columns: a,
// a + 1, b and b, a + 1, b + 1. The grid must hold at most 65,536 vertices.
void MakeGridIndices(int columns, int rows, std::vector<std::uint16_t>& indices);

// The alpha byte of an ARGB colour replaced.
inline std::uint32_t WithAlphaByte(std::uint32_t color, std::uint8_t alpha) {
  return (color & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
}
