// Box2D shapes from Lua shape tables, as game items' "shapes" and the physics
// field describe them. "type" (number, default 0) chooses the kind:
//   0 circle: "radius" (default 0) and "center" {x, y} (default 0, 0);
//   2 polygon: the vertices as array entries {x, y}, or, without entries, a
//     box of half extents "hx", "hy" about "center", turned by "angle"
//     (degrees).
// Every length is multiplied by the scale. Edge and chain shapes (1, 3) and
// other types give no shape here. A polygon needs 3 to 8 vertices that do not
// all lie on one line; otherwise no shape is made. Main thread only.
#pragma once

class b2Shape;

namespace VK50 {
class TLuaTable;
}

// A new shape (the caller deletes it), or null.
b2Shape* ReadShapeDef(const VK50::TLuaTable& table, float scale);
