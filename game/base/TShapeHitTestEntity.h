// The hit shapes of a game window: Box2D shapes read from the window's
// description ("shapes", a list of shape tables read by ReadShapeDef,
// game/physics/PhysicsDescription.h; edges and chains never hit) in the
// window's local pixel frame (origin at its top-left corner), and the
// test whether a point lies in any of them. Mixed into the game items after
// TWindowRGBA. The entity owns its shapes. Main thread only.
#pragma once

#include <vector>

#include "core/foundation/TVec.h"

class b2Shape;

namespace VK50 {
class TLuaTable;
class TWindowStyle;
}  // namespace VK50

class TShapeHitTestEntity {
 public:
  TShapeHitTestEntity() = default;
  virtual ~TShapeHitTestEntity();
  TShapeHitTestEntity(const TShapeHitTestEntity&) = delete;
  TShapeHitTestEntity& operator=(const TShapeHitTestEntity&) = delete;

  // Drops the shapes and the list, then reads "shapes" when it is a table.
  void LoadShapes(VK50::TWindowStyle& style);
  // A new list (possibly empty) of the table's entries 1..n that make a
  // shape; entries that are not tables are skipped.
  void ReadShapes(const VK50::TLuaTable& table);

  // Whether the local point lies in a shape; false without shapes.
  bool HitTest(float x, float y) const;
  bool HitTestVec2(const VK50::TVec2& point) const { return HitTest(point.x, point.y); }
  bool HitTestPoint(int x, int y) const { return HitTest(static_cast<float>(x), static_cast<float>(y)); }

  // Debug drawing: circles and polygon outlines in opaque green.
  void DrawShapes() const;
  // Deletes the shapes; the list stays (empty).
  void DeleteShapes();
  // Deletes the shapes and the list.
  void ClearShapes();

  bool HasShapeList() const { return mShapes != nullptr; }
  int GetShapeCount() const { return mShapes != nullptr ? static_cast<int>(mShapes->size()) : 0; }

 private:
  std::vector<b2Shape*>* mShapes = nullptr;
};
