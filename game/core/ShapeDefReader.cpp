/*
 * Reads a Lua table into a newly allocated Box2D circle or polygon. ReadShapeDef switches on the
 * table's type and passes polygons to ReadPolygon. ReadPolygon reads either array vertices or a
 * box description, scales them, and checks them with IsProperPolygon before Box2D sees them. Every
 * failure returns null, and the unique_ptr frees the shape begun so far.
 */
#include "game/core/ShapeDefReader.h"

#include <box2d/box2d.h>

#include <cmath>
#include <memory>

#include "core/script/TLuaObjectWrapper.h"

using VK50::TLuaTable;

namespace {

constexpr double kPi = 3.141592653589793;
// Only types 0 and 2 are handled; 1, 3 and any other value fall through to null.
constexpr int kCircle = 0;
constexpr int kPolygon = 2;

b2Vec2 ReadVec2(const TLuaTable& table) {
  return b2Vec2(static_cast<float>(table.GetNumber("x", 0)), static_cast<float>(table.GetNumber("y", 0)));
}

b2Vec2 ReadVec2Key(const TLuaTable& table, const char* key) {
  std::unique_ptr<TLuaTable> value(table.GetTable(key));
  return value != nullptr ? ReadVec2(*value) : b2Vec2(0, 0);
}

// Box2D turns fewer than three distinct points, or points on one line, into
// a 1 x 1 box: such polygons are refused before they reach it.
bool IsProperPolygon(const b2Vec2* points, int count) {
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
  }
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      for (int k = j + 1; k < count; ++k) {
        const float cross = b2Cross(points[j] - points[i], points[k] - points[i]);
        // Returns true at the first triple whose cross product exceeds the slop squared. For
        // (0,0), (1,0), (2,0) every cross product is 0, so the result is false. Eight points give
        // at most 56 triples.
        if (std::fabs(cross) > b2_linearSlop * b2_linearSlop) return true;
      }
    }
  }
  return false;
}

b2Shape* ReadPolygon(const TLuaTable& table, float scale) {
  auto polygon = std::make_unique<b2PolygonShape>();
  const int count = table.GetLength();
  // With no array entries, the table is read as a box.
  if (count <= 0) {
    const float hx = static_cast<float>(table.GetNumber("hx", 0)) * scale;
    const float hy = static_cast<float>(table.GetNumber("hy", 0)) * scale;
    b2Vec2 center = ReadVec2Key(table, "center");
    center *= scale;
    const float angle = static_cast<float>(table.GetNumber("angle", 0) * kPi / 180.0);
    const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    // The corners are tested unrotated about the origin; turning and moving them cannot change
    // collinearity. A zero extent (hx 2, hy 0) puts all four corners on one line and gives null.
    if (!IsProperPolygon(corners, 4)) return nullptr;
    polygon->SetAsBox(hx, hy, center, angle);
    return polygon.release();
  }
  // Refused before the fixed-size array is filled, so it never overflows.
  if (count > b2_maxPolygonVertices) return nullptr;
  b2Vec2 points[b2_maxPolygonVertices];
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<TLuaTable> entry(table.GetTableAt(i + 1));
    // A missing entry, or one that is not a table, counts as the point (0, 0).
    points[i] = entry != nullptr ? ReadVec2(*entry) : b2Vec2(0, 0);
    points[i] *= scale;
  }
  if (!IsProperPolygon(points, count)) return nullptr;
  polygon->Set(points, count);
  return polygon.release();
}

}  // namespace

b2Shape* ReadShapeDef(const TLuaTable& table, float scale) {
  // The type is truncated, so 2.7 reads as a polygon.
  const int type = static_cast<int>(table.GetNumber("type", 0));
  if (type == kCircle) {
    auto circle = std::make_unique<b2CircleShape>();
    // Any radius is accepted here, 0 included.
    circle->m_radius = static_cast<float>(table.GetNumber("radius", 0)) * scale;
    circle->m_p = ReadVec2Key(table, "center");
    circle->m_p *= scale;
    return circle.release();
  }
  if (type == kPolygon) return ReadPolygon(table, scale);
  return nullptr;
}
