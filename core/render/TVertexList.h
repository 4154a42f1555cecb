// Vertex lists: the (format, data, count) records that callers hand to the
// renderer's draw calls, and the layouts of the vertex formats.
//
// Formats (all fields little-endian 32-bit):
//   0  x, y, z, nx, ny, nz, u, v                 32 bytes, FVF 0x112
//   1  x, y, z, colour (ARGB), u, v              24 bytes, FVF 0x142
//   2  as 1; only format 2 quads (4-vertex fans) are split for batching
//   3  x, y, z, rhw, colour, u, v                28 bytes, FVF 0x144
//   4  no vertices; drawing is refused
// Rules: a list never owns its data; the data must live until the draw call
// returns (the draw cache copies what it keeps).
#pragma once

#include <cstdint>

namespace VK50 {

struct TVertexList {
  std::int32_t format = 4;
  void* data = nullptr;
  std::int32_t count = 0;

  TVertexList() = default;
  TVertexList(std::int32_t format, void* data, std::int32_t count) : format(format), data(data), count(count) {}
  // A list with the format and count of another one over new data.
  TVertexList(const TVertexList& shape, void* newData) : format(shape.format), data(newData), count(shape.count) {}

  std::int32_t GetCount() const { return count; }
  void SetCount(std::int32_t n) { count = n; }
};

// Format 1 and 2 vertex.
struct TVertex2d {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(TVertex2d) == 24, "format 2 vertices are 24 bytes");

// Format 0 vertex.
struct TVertex3d {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(TVertex3d) == 32, "format 0 vertices are 32 bytes");

// Format 3 vertex.
struct TVertexRhw {
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(TVertexRhw) == 28, "format 3 vertices are 28 bytes");

// Stride in bytes of a format; 0 for format 4 and unknown formats.
int VertexStride(int format);
// Byte offset of the texture coordinates in a vertex; -1 without them.
int VertexTexCoordOffset(int format);
// The Direct3D vertex format of a format; 0 when it has none.
std::uint32_t VertexFvf(int format);
// Primitives drawn from n vertices (or indices) of a Direct3D primitive type;
// 0 for a type outside 1 to 6.
int PrimitiveCount(int type, int n);
// The Direct3D primitive type used for an engine type: itself for 2 to 6,
// else 1 (point list).
int DevicePrimitiveType(int type);

}  // namespace VK50
