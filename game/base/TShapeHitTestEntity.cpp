/*
 * Keeps an owned, heap-allocated list of Box2D shapes read from a window style's "shapes" table,
 * tests local points against them, and draws them for debugging. LoadShapes and ReadShapes both
 * clear the old list first, so a new read always replaces the whole set. ClearShapes deletes every
 * shape before the list itself, and the destructor calls it.
 */
#include "game/base/TShapeHitTestEntity.h"

#include <box2d/box2d.h>

#include <memory>

#include "core/foundation/TVec.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TRenderer.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/PhysicsDescription.h"
#include "game/base/TWindowRGBA.h"

namespace {

constexpr std::uint32_t kShapeColor = 0xff00ff00;

}  // namespace

TShapeHitTestEntity::~TShapeHitTestEntity() { ClearShapes(); }

void TShapeHitTestEntity::DeleteShapes() {
  // Without a list there is nothing to delete; with one, the list object survives empty, so
  // HasShapeList stays true.
  if (mShapes == nullptr) return;
  for (b2Shape* shape : *mShapes) delete shape;
  mShapes->clear();
}

void TShapeHitTestEntity::ClearShapes() {
  DeleteShapes();
  delete mShapes;
  mShapes = nullptr;
}

void TShapeHitTestEntity::LoadShapes(VK50::TWindowStyle& style) {
  // Clearing first means a style without a shapes table ends with no list at all, while ReadShapes
  // always leaves one.
  ClearShapes();
  std::unique_ptr<VK50::TLuaTable> table(style.GetTable(ShapesKey()));
  // The style answers any value that is set; only a table gives shapes.
  if (table != nullptr && table->GetType() == LUA_TTABLE) ReadShapes(*table);
}

void TShapeHitTestEntity::ReadShapes(const VK50::TLuaTable& table) {
  ClearShapes();
  // The list exists before any entry is read, so a table with no usable entries still gives an
  // empty list rather than none.
  mShapes = new std::vector<b2Shape*>;
  const int count = table.GetLength();
  for (int i = 1; i <= count; ++i) {
    std::unique_ptr<VK50::TLuaTable> entry(table.GetTableAt(i));
    if (entry == nullptr) continue;
    // Entries for which ReadShapeDef gives null are dropped, so the count can be below the table's
    // length.
    if (b2Shape* shape = ReadShapeDef(*entry, 1.0f)) mShapes->push_back(shape);
  }
}

bool TShapeHitTestEntity::HitTest(float x, float y) const {
  if (mShapes == nullptr || mShapes->empty()) return false;
  // The shapes are already in the window's local frame, so they are tested with zero translation
  // and zero rotation.
  b2Transform identity;
  identity.Set(b2Vec2(0, 0), 0);
  const b2Vec2 point(x, y);
  for (const b2Shape* shape : *mShapes) {
    if (shape->TestPoint(identity, point)) return true;
  }
  return false;
}

void TShapeHitTestEntity::DrawShapes() const {
  if (mShapes == nullptr || mShapes->empty()) return;
  // Inside an open 2D block the shapes join it; otherwise they get their own.
  std::unique_ptr<VK50::T2dDrawScope> scope;
  if (!VK50::TRenderer::GetInstance()->IsIn2d()) scope = std::make_unique<VK50::T2dDrawScope>();
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  for (const b2Shape* shape : *mShapes) {
    if (shape->GetType() == b2Shape::e_circle) {
      const auto* circle = static_cast<const b2CircleShape*>(shape);
      draw.DrawCircle(kShapeColor, circle->m_p.x, circle->m_p.y, circle->m_radius);
    } else if (shape->GetType() == b2Shape::e_polygon) {
      const auto* polygon = static_cast<const b2PolygonShape*>(shape);
      // Box2D keeps m_count at most b2_maxPolygonVertices, so this array holds every vertex.
      VK50::TVec2 points[b2_maxPolygonVertices];
      for (int i = 0; i < polygon->m_count; ++i) points[i] = VK50::TVec2(polygon->m_vertices[i].x, polygon->m_vertices[i].y);
      draw.DrawPolyline(kShapeColor, points, polygon->m_count);
    }
  }
}
