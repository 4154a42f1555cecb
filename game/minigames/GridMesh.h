// What the node grid and the cell grid share: the mesh rectangle inside the
// window, its texture, the rows and columns with their cell sizes, the
// vertices drawn as one triangle strip, the description keys that set them
// up and the head of their saved record.
//
// Limits: "rows" and "columns" above kMaxGridSize are capped with a log
// line; below 1 no mesh is built and the grid draws nothing. Colours are
// packed 0xAARRGGBB. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TString.h"
#include "core/render/TVertexList.h"

namespace VK50 {
class TBuffer;
class TTexture;
class TWindow;
class TWindowStyle;
}  // namespace VK50

// The colour with its alpha byte (or its red, green and blue bytes)
// replaced.
inline std::uint32_t WithAlphaByte(std::uint32_t colour, std::uint32_t alpha) {
  return (colour & 0x00ffffffu) | (alpha << 24);
}
// 0 to 1; 0 for a value that is not a number.
inline float ClampUnit(float value) { return value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f); }
inline std::uint32_t WithRgbOf(std::uint32_t colour, std::uint32_t rgb) {
  return (colour & 0xff000000u) | (rgb & 0x00ffffffu);
}

struct TGridMesh {
  static constexpr std::int32_t kMaxGridSize = 256;

  float defaultAlpha = 1.0f;
  std::shared_ptr<VK50::TTexture> texture;
  std::int32_t x = 0, y = 0, right = 0, bottom = 0;
  std::vector<VK50::TVertex2d> vertices;
  std::int32_t rows = 10, columns = 10;
  float cellWidth = 0, cellHeight = 0;
  bool showGrid = false;

  // The keys of both grids on the window: "image", "x", "y", the size from
  // the texture or "w" and "h" (nothing more when either is below 1),
  // "rows", "columns", "showGrid", "defaultAlpha" (clamped to 0..1) and
  // "enabled" (false clears the window's enabled flag); then the window
  // covers the screen from (0, 0). False when there is no mesh rectangle.
  bool ReadKeys(VK50::TWindow& window, VK50::TWindowStyle& style, const char* className);
  // Whether a mesh of these rows and columns can be built on the rectangle.
  bool CanBuild(std::int32_t meshRows, std::int32_t meshColumns) const {
    return meshRows >= 1 && meshColumns >= 1 && meshRows <= kMaxGridSize && meshColumns <= kMaxGridSize &&
           right > x && bottom > y;
  }
  // The cell sizes of the current rows and columns.
  void ComputeCellSize();
  // White with the default alpha.
  std::uint32_t BaseColour() const;
  // A vertex at the point with the texture coordinates of grid column c
  // and row r (c / columns, r / rows).
  VK50::TVertex2d MakeVertex(float px, float py, std::int32_t c, std::int32_t r) const;
  // The textured strip, the line strip of the mesh with showGrid; nothing
  // without vertices or without both a texture and showGrid.
  void Draw();
  bool IsInside(std::int32_t px, std::int32_t py) const { return x <= px && px < right && y <= py && py < bottom; }
};

// The head of a grid's saved record after the window's own state.
struct TGridRecordHead {
  std::int32_t rows = 0, columns = 0, count = 0;
  float defaultAlpha = 0;
};

// Reads the head and checks it: rows and columns at most kMaxGridSize, the
// count equal to countFor(rows, columns) on the mesh rectangle (0 when no
// mesh can be built), the default alpha a number, and count records of
// recordBytes each within the bytes left. False, with a log line naming the
// grid, for a damaged head.
bool ReadGridRecordHead(VK50::TBuffer& buffer, const TGridMesh& mesh, std::int32_t (*countFor)(std::int32_t, std::int32_t),
                        std::int32_t recordBytes, const char* className, const VK50::TString& name,
                        TGridRecordHead& head);
void WriteGridRecordHead(VK50::TBuffer& buffer, const TGridMesh& mesh, std::int32_t count);
// The log line of a damaged grid record.
void LogDamagedGridRecord(const char* className, const VK50::TString& name);
