// The node grid: an image drawn as a deformable mesh. The mesh rectangle is
// cut into rows x columns cells drawn as one triangle strip, and every grid
// point (a node) holds the vertices that meet there, so moving a node or
// changing its alpha moves or fades all of them. It is the base of the
// fillable grid and has no script type name of its own.
//
// Saved record (after the TWindowRGBA state): rows, columns, node count,
// default alpha, then per node its colour, initial colour and displacement.
// A restore checks the head and reads every node before it changes anything;
// a damaged record is logged and leaves the grid as it was. Main thread
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/TVec.h"
#include "core/gui/TPoint.h"
#include "game/base/TWindowRGBA.h"
#include "game/minigames/GridMesh.h"

// The creator whose address is TNodeGrid's identity (not registered).
VK50::TWindow* NodeGrid();

class TNodeGrid : public TWindowRGBA {
 public:
  struct TNode {
    std::uint32_t colour = 0;
    std::uint32_t initialColour = 0;
    VK50::TVec3 base;
    VK50::TVec3 displacement;
    // Indices into the grid's vertices.
    std::vector<std::int32_t> vertices;
  };
  // A node's saved part.
  struct TNodeState {
    std::uint32_t colour = 0;
    std::uint32_t initialColour = 0;
    VK50::TVec3 displacement;
  };
  struct TGridRecord {
    TGridRecordHead head;
    std::vector<TNodeState> nodes;
  };
  // Colour, initial colour and three floats.
  static constexpr std::int32_t kNodeRecordBytes = 4 + 4 + 3 * 4;

  VK50_WINDOW_KIND("TNodeGrid")
  static TNodeGrid* Cast(VK50::TWindow* window);

  // The window base, the grid keys (GridMesh.h), then the mesh.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The mesh, and in edit mode the outline of its rectangle.
  void Draw() override;
  // Builds the mesh anew for the current rows and columns.
  virtual void Rebuild();

  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // Node operations.
  void SetNodeColor(TNode& node, std::uint32_t colour);
  // Replaces the alpha byte (VK50::ChannelToByte) of the node and its vertices.
  void SetNodeAlpha(TNode& node, float alpha);
  void SetNodeDisplacement(TNode& node, const VK50::TVec3& displacement);
  // The nearest node column and row of a point relative to the mesh origin,
  // halves going away from zero; (0, 0) while a cell size is 0. Not clamped
  // to the grid.
  VK50::TPoint NodeAt(float px, float py) const;
  VK50::TPoint ToGridCoordinates(const VK50::TPoint& point) const {
    return {point.x - mMesh.x, point.y - mMesh.y};
  }
  // The node at (row, column), or null outside the grid.
  TNode* GetNode(std::int32_t row, std::int32_t column);

  const TGridMesh& GetMesh() const { return mMesh; }
  std::vector<TNode>& GetNodes() { return mNodes; }
  std::int32_t GetVertexCount() const { return static_cast<std::int32_t>(mMesh.vertices.size()); }
  // (rows + 1) x (columns + 1).
  static std::int32_t NodeCountFor(std::int32_t rows, std::int32_t columns);

 protected:
  // The head and every node state, checked, with nothing changed; false
  // (logged) for a damaged record.
  bool ReadGridRecord(VK50::TBuffer& buffer, TGridRecord& record);
  // Takes the record over, rebuilding first when its rows or columns differ.
  void ApplyGridRecord(const TGridRecord& record);

  TGridMesh mMesh;

 private:
  void BuildMesh();

  std::vector<TNode> mNodes;
};
