/*
 * Keeps an image as a deformable mesh. BuildMesh lays out (rows + 1) x (columns + 1) nodes and a
 * single triangle strip, and records in each node the index of every vertex placed at its point.
 * The node setters write colour, alpha or a displaced position through to each of those vertices.
 * Serialize writes the window state, a head and then each node. Deserialize reads the whole record
 * into a TGridRecord before changing anything, then applies it, rebuilding when the saved size
 * differs.
 */
#include "game/minigames/TNodeGrid.h"

#include <cmath>

#include "core/foundation/TBuffer.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/TDraw2d.h"
#include "game/base/DeveloperFlags.h"
#include "game/base/SavedRanges.h"

using VK50::TWindow;

namespace {

// The nearest integer, halves away from zero, kept inside the int range.
std::int32_t RoundAway(double value) {
  // NaN fails both tests and gives 0; 2e9 gives 1000000000.
  if (!(value > -1e9 && value < 1e9)) return value > 0 ? 1000000000 : (value < 0 ? -1000000000 : 0);
  // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  return VK50::TruncateToInt32(std::round(value));
}

}  // namespace

VK50_NO_ICF TWindow* NodeGrid() { return new TNodeGrid; }

bool TNodeGrid::IsA(VK50::TTypeIdentity identity) const {
  return identity == VK50::TypeIdentityOf(&NodeGrid) || TWindowRGBA::IsA(identity);
}

TNodeGrid* TNodeGrid::Cast(TWindow* window) {
  return VK50::CastByIdentity<TNodeGrid>(window, VK50::TypeIdentityOf(&NodeGrid));
}

// 2 rows and 3 columns give 3 x 4 = 12 nodes.
std::int32_t TNodeGrid::NodeCountFor(std::int32_t rows, std::int32_t columns) { return (rows + 1) * (columns + 1); }

void TNodeGrid::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  // The mesh is built only when the grid keys were read.
  if (mMesh.ReadKeys(*this, style, "TNodeGrid")) BuildMesh();
}

void TNodeGrid::BuildMesh() {
  const std::int32_t rows = mMesh.rows;
  const std::int32_t columns = mMesh.columns;
  // A size that cannot be built leaves the vertices and nodes as they were; after Rebuild's
  // clearing, that means empty.
  if (!mMesh.CanBuild(rows, columns)) return;
  mMesh.ComputeCellSize();
  mNodes.assign(static_cast<std::size_t>(NodeCountFor(rows, columns)), TNode());
  std::vector<VK50::TVertex2d>& vertices = mMesh.vertices;
  vertices.clear();
  // Each row emits 2 x (columns + 1) vertices, plus 2 joining vertices for every row but the last.
  // For 2 rows and 3 columns that is 16 + 2 = 18, which is 2 x 5 x 2 - 2.
  vertices.reserve(static_cast<std::size_t>(rows * (columns + 2) * 2 - 2));
  const auto add = [&](std::int32_t r, std::int32_t c) {
    const float px = static_cast<float>(mMesh.x) + static_cast<float>(c) * mMesh.cellWidth;
    const float py = static_cast<float>(mMesh.y) + static_cast<float>(r) * mMesh.cellHeight;
    vertices.push_back(mMesh.MakeVertex(px, py, c, r));
    // Nodes are row-major, and the vertex index is the slot just pushed.
    TNode& node = mNodes[static_cast<std::size_t>(r * (columns + 1) + c)];
    node.base = VK50::TVec3(px, py, 0.0f);
    node.vertices.push_back(static_cast<std::int32_t>(vertices.size()) - 1);
  };
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c <= columns; ++c) {
      add(r, c);
      // Top then bottom in each column, so consecutive pairs form the strip's zigzag.
      add(r + 1, c);
    }
    // Degenerate triangles join the rows into one strip.
    if (r + 1 < rows) {
      // The repeated vertices are recorded in their nodes too, so moving those nodes also moves
      // the duplicates.
      add(r + 1, columns);
      add(r + 1, 0);
    }
  }
  const std::uint32_t colour = mMesh.BaseColour();
  // Every node starts with the same base colour, which also becomes its initial colour.
  for (TNode& node : mNodes) {
    node.colour = colour;
    node.initialColour = colour;
  }
}

void TNodeGrid::Rebuild() {
  mMesh.vertices.clear();
  for (TNode& node : mNodes) node.vertices.clear();
  mNodes.clear();
  BuildMesh();
}

void TNodeGrid::Draw() {
  mMesh.Draw();
  // The outline is drawn only in edit mode and only while a mesh exists.
  if (IsEditMode() && !mMesh.vertices.empty()) {
    VK50::TDraw2d::GetInstance().DrawRect(VK50::TColor{0.0f, 1.0f, 0.2f, 1.0f},
                                          VK50::TRect(mMesh.x, mMesh.y, mMesh.right, mMesh.bottom));
  }
}

TNodeGrid::TNode* TNodeGrid::GetNode(std::int32_t row, std::int32_t column) {
  // The unsigned casts turn negative values huge, so one test rejects them. The bounds are
  // inclusive because each axis has rows + 1 or columns + 1 nodes.
  if (static_cast<std::uint32_t>(row) > static_cast<std::uint32_t>(mMesh.rows) ||
      static_cast<std::uint32_t>(column) > static_cast<std::uint32_t>(mMesh.columns)) {
    return nullptr;
  }
  const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(mMesh.columns + 1) +
                            static_cast<std::size_t>(column);
  // The size check covers rows and columns set while no mesh is built.
  return index < mNodes.size() ? &mNodes[index] : nullptr;
}

void TNodeGrid::SetNodeColor(TNode& node, std::uint32_t colour) {
  node.colour = colour;
  for (std::int32_t index : node.vertices) mMesh.vertices[static_cast<std::size_t>(index)].color = colour;
}

void TNodeGrid::SetNodeAlpha(TNode& node, float alpha) {
  const std::uint32_t byte = VK50::ChannelToByte(alpha);
  // Only the alpha byte changes; red, green and blue stay.
  node.colour = WithAlphaByte(node.colour, byte);
  for (std::int32_t index : node.vertices) {
    VK50::TVertex2d& vertex = mMesh.vertices[static_cast<std::size_t>(index)];
    vertex.color = WithAlphaByte(vertex.color, byte);
  }
}

void TNodeGrid::SetNodeDisplacement(TNode& node, const VK50::TVec3& displacement) {
  node.displacement = displacement;
  for (std::int32_t index : node.vertices) {
    VK50::TVertex2d& vertex = mMesh.vertices[static_cast<std::size_t>(index)];
    // The position is always base plus displacement, never added to the last one, so repeating a
    // call changes nothing.
    vertex.x = node.base.x + displacement.x;
    vertex.y = node.base.y + displacement.y;
    vertex.z = node.base.z + displacement.z;
  }
}

VK50::TPoint TNodeGrid::NodeAt(float px, float py) const {
  if (mMesh.cellWidth == 0 || mMesh.cellHeight == 0) return {0, 0};
  // px 45 with cell width 20 gives 2.25, which is column 2; px 50 gives 2.5, which is column 3.
  return {RoundAway(static_cast<double>(px) / mMesh.cellWidth), RoundAway(static_cast<double>(py) / mMesh.cellHeight)};
}

void TNodeGrid::Serialize(VK50::TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  WriteGridRecordHead(buffer, mMesh, static_cast<std::int32_t>(mNodes.size()));
  for (const TNode& node : mNodes) {
    // Colours are stored as the bit pattern of a signed int.
    buffer.AppendInt(static_cast<std::int32_t>(node.colour));
    buffer.AppendInt(static_cast<std::int32_t>(node.initialColour));
    buffer.AppendFloat(node.displacement.x, saved_range::kPixels);
    buffer.AppendFloat(node.displacement.y, saved_range::kPixels);
    buffer.AppendFloat(node.displacement.z, saved_range::kPixels);
  }
}

bool TNodeGrid::ReadGridRecord(VK50::TBuffer& buffer, TGridRecord& record) {
  // The head is checked against the node count these rows and columns give and the per-node byte
  // size. On failure, no node is read.
  if (!ReadGridRecordHead(buffer, mMesh, &NodeCountFor, kNodeRecordBytes, GetClassName().Data(), GetName(),
                          record.head)) {
    return false;
  }
  record.nodes.resize(static_cast<std::size_t>(record.head.count));
  for (TNodeState& node : record.nodes) {
    node.colour = static_cast<std::uint32_t>(buffer.ReadInt());
    node.initialColour = static_cast<std::uint32_t>(buffer.ReadInt());
    node.displacement = buffer.ReadVec3(saved_range::kPixels);
  }
  // Buffer failure is tested once, after every node has been read; only the record has been
  // filled, so the grid is untouched.
  if (buffer.Failed()) {
    LogDamagedGridRecord(GetClassName().Data(), GetName());
    return false;
  }
  return true;
}

void TNodeGrid::ApplyGridRecord(const TGridRecord& record) {
  // A saved default alpha outside 0 to 1 is clamped.
  mMesh.defaultAlpha = ClampUnit(record.head.defaultAlpha);
  if (record.head.rows != mMesh.rows || record.head.columns != mMesh.columns) {
    mMesh.rows = record.head.rows;
    mMesh.columns = record.head.columns;
    Rebuild();
  }
  // The head was checked against the mesh these rows and columns build.
  for (std::size_t i = 0; i < record.nodes.size() && i < mNodes.size(); ++i) {
    TNode& node = mNodes[i];
    SetNodeColor(node, record.nodes[i].colour);
    node.initialColour = record.nodes[i].initialColour;
    // The displacement is applied on top of each node's base, which the build or rebuild has laid
    // out fresh.
    SetNodeDisplacement(node, record.nodes[i].displacement);
  }
}

bool TNodeGrid::Deserialize(VK50::TBuffer& buffer) {
  if (!TWindowRGBA::Deserialize(buffer)) return false;
  TGridRecord record;
  // On a damaged record the window base has already restored its own state; only the grid keeps
  // what it had.
  if (!ReadGridRecord(buffer, record)) return false;
  ApplyGridRecord(record);
  return true;
}
