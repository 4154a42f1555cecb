/*
 * Shared parts of the grid-mesh windows. ReadKeys reads the image, area and grid size from the
 * style into a TGridMesh and gives the window a fixed 1024 by 768 size at the origin.
 * ComputeCellSize splits the area into cells, and MakeVertex builds vertices whose texture
 * coordinates follow the grid position. Draw renders the vertex list as a textured triangle strip,
 * as grid lines, or both. WriteGridRecordHead and ReadGridRecordHead write and check the head of a
 * saved grid record in the same field order. ComputeCellSize needs the x, y, right, bottom, rows
 * and columns that ReadKeys sets.
 */
#include "game/minigames/GridMesh.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TColor.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "game/base/SavedRanges.h"

using VK50::FormatString;
using VK50::TString;

namespace {

// Direct3D primitive types.
constexpr int kLineStrip = 3;
constexpr int kTriangleStrip = 5;
// Vertex format: x, y, z, colour, u, v.
constexpr int kVertexFormat = 2;

// Defaults to 10. A larger value is logged and capped at kMaxGridSize; zero and negative values
// pass through unchanged.
std::int32_t CappedGridSize(VK50::TWindowStyle& style, const char* key, const char* className, const TString& name) {
  const std::int32_t value = style.GetInt(key, 10);
  if (value <= TGridMesh::kMaxGridSize) return value;
  VK50::Log(FormatString("Warning: %s \"%s\": %s %d capped at %d", className, name, key, value,
                         TGridMesh::kMaxGridSize));
  return TGridMesh::kMaxGridSize;
}

}  // namespace

// The texture's size overrides "w" and "h". Answers false, before the grid keys are read, when
// either size is below 1. The window is disabled unless "enabled" is true.
bool TGridMesh::ReadKeys(VK50::TWindow& window, VK50::TWindowStyle& style, const char* className) {
  const TString image = style.GetString("image", "");
  texture = image.HasText() ? VK50::TTexture::GetTexture(image) : nullptr;
  x = style.GetInt("x", 0);
  y = style.GetInt("y", 0);
  std::int32_t width = texture != nullptr ? texture->GetWidth() : style.GetInt("w", 0);
  std::int32_t height = texture != nullptr ? texture->GetHeight() : style.GetInt("h", 0);
  if (width < 1 || height < 1) return false;
  // Kept within the 32-bit range when added to the origin.
  right = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x} + width, INT32_MAX));
  bottom = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{y} + height, INT32_MAX));
  rows = CappedGridSize(style, "rows", className, window.GetName());
  columns = CappedGridSize(style, "columns", className, window.GetName());
  showGrid = style.GetBool("showGrid", false);
  // The current defaultAlpha is the default, and the value is passed through ClampUnit.
  const float alpha = static_cast<float>(style.GetNumber("defaultAlpha", defaultAlpha));
  defaultAlpha = ClampUnit(alpha);
  if (!style.GetBool("enabled", false)) window.SetFlag(VK50::kWindowEnabled, false);
  window.SetPosition(0, 0);
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->SetLayoutChanged();
  window.SetSize(1024, 768);
  return true;
}

// A zero or negative count gives a cell size of 0; x 100, right 500 and 4 columns give 100.0.
void TGridMesh::ComputeCellSize() {
  cellWidth = columns > 0 ? static_cast<float>(right - x) / static_cast<float>(columns) : 0.0f;
  cellHeight = rows > 0 ? static_cast<float>(bottom - y) / static_cast<float>(rows) : 0.0f;
}

// White, with defaultAlpha as its alpha.
std::uint32_t TGridMesh::BaseColour() const { return VK50::ColorToPacked(VK50::TColor{1, 1, 1, defaultAlpha}); }

// u = c / columns and v = r / rows, so column 2 of 4 gives u 0.5; rows and columns are expected to
// be non-zero.
VK50::TVertex2d TGridMesh::MakeVertex(float px, float py, std::int32_t c, std::int32_t r) const {
  return {px, py, 0.0f, BaseColour(), static_cast<float>(c) / static_cast<float>(columns),
          static_cast<float>(r) / static_cast<float>(rows)};
}

// Draws nothing without a texture and grid, or without vertices.
void TGridMesh::Draw() {
  if ((texture == nullptr && !showGrid) || vertices.empty()) return;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // Begins 2D only when it is not already active, and ends only a 2D block it began itself.
  const bool began = !renderer->IsIn2d() && renderer->Begin2d();
  std::shared_ptr<VK50::T2dEffect> effect = renderer->GetDefaultEffect();
  const VK50::TVertexList list(kVertexFormat, vertices.data(), static_cast<std::int32_t>(vertices.size()));
  if (texture != nullptr) {
    if (effect != nullptr) effect->SetTexture(texture);
    renderer->DrawVertices(kTriangleStrip, list);
  }
  if (showGrid) {
    // The same vertices are drawn again as untextured lines over the picture.
    if (effect != nullptr) effect->SetTexture(nullptr);
    renderer->DrawVertices(kLineStrip, list);
  }
  if (began) renderer->End2d();
}

// The field order here must match ReadGridRecordHead's.
void WriteGridRecordHead(VK50::TBuffer& buffer, const TGridMesh& mesh, std::int32_t count) {
  buffer.AppendInt(mesh.rows);
  buffer.AppendInt(mesh.columns);
  buffer.AppendInt(count);
  buffer.AppendFloat(mesh.defaultAlpha, saved_range::kUnit);
}

void LogDamagedGridRecord(const char* className, const TString& name) {
  VK50::Log(FormatString("ERROR: %s \"%s\": damaged saved record, not restored", className, name));
}

// Reads all four fields first and then checks them together. A size the mesh cannot build is
// accepted only with count 0. The records must fit in the bytes left: count 121 with 8 bytes each
// needs 968. The product is taken in 64 bits so it cannot overflow. Failure logs once and does not
// rewind the buffer.
bool ReadGridRecordHead(VK50::TBuffer& buffer, const TGridMesh& mesh, std::int32_t (*countFor)(std::int32_t, std::int32_t),
                        std::int32_t recordBytes, const char* className, const TString& name, TGridRecordHead& head) {
  head.rows = buffer.ReadInt();
  head.columns = buffer.ReadInt();
  head.count = buffer.ReadInt();
  head.defaultAlpha = buffer.ReadFloat(saved_range::kUnit);
  const std::int32_t expected = mesh.CanBuild(head.rows, head.columns) ? countFor(head.rows, head.columns) : 0;
  const std::int64_t left = std::int64_t{buffer.GetSize()} - buffer.GetPosition();
  const bool ok = !buffer.Failed() && head.rows <= TGridMesh::kMaxGridSize && head.columns <= TGridMesh::kMaxGridSize &&
                  head.count == expected &&
                  std::int64_t{head.count} * recordBytes <= left;
  if (!ok) LogDamagedGridRecord(className, name);
  return ok;
}
