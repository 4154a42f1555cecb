/*
 * Looks up each vertex format's stride, texture-coordinate offset and Direct3D vertex format, and
 * a draw's primitive count, from fixed tables that match the vertex structs.
 */
#include "core/render/TVertexList.h"

namespace VK50 {

int VertexStride(int format) {
  switch (format) {
    case 0: return 32;
    case 1:
    case 2: return 24;
    case 3: return 28;
    default: return 0;
  }
}

int VertexTexCoordOffset(int format) {
  switch (format) {
    case 0: return 24;
    case 1:
    case 2: return 16;
    case 3: return 20;
    default: return -1;
  }
}

std::uint32_t VertexFvf(int format) {
  switch (format) {
    case 0: return 0x112;
    case 1:
    case 2: return 0x142;
    case 3: return 0x144;
    default: return 0;
  }
}

// For example, 6 vertices give 2 triangles as a list and 4 as a strip or fan; in a line list of 7
// vertices the odd one is not drawn.
int PrimitiveCount(int type, int n) {
  switch (type) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n - 1;
    case 4: return n / 3;
    case 5:
    case 6: return n - 2;
    default: return 0;
  }
}

int DevicePrimitiveType(int type) { return type >= 2 && type <= 6 ? type : 1; }

}  // namespace VK50
