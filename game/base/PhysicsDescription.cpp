#include "game/base/PhysicsDescription.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/TScalar.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"

using VK50::TLuaTable;

namespace {

constexpr float kDegrees = VK50::kPi / 180.0f;
// Box2D's limits on the table's values (its asserts end the program).
constexpr int kMinChainPoints = 2;
constexpr int kMinLoopPoints = 3;
// Chains longer than this are refused: a list is read into memory first.
constexpr int kMaxChainPoints = 4096;

float Finite(double value) {
  const float f = static_cast<float>(value);
  return std::isfinite(f) ? f : 0.0f;
}

// Masses and inertias below this give inverses that overflow inside a step.
constexpr float kMinMass = 1.0e-20f;

float NonNegative(float value) { return value > 0 ? value : 0.0f; }

std::unique_ptr<TLuaTable> TableAt(const TLuaTable& table, int index) {
  return std::unique_ptr<TLuaTable>(table.GetTableAt(index));
}

// Whether the table's number under the key (0 when absent) is finite as a
// float: NaN, the infinities and doubles beyond float are not.
bool IsFiniteAt(const TLuaTable& table, const char* key) {
  return std::isfinite(static_cast<float>(table.GetNumber(key, 0)));
}

bool IsFiniteVector(const TLuaTable* vector) {
  return vector == nullptr || (IsFiniteAt(*vector, "x") && IsFiniteAt(*vector, "y"));
}

bool IsFiniteVectorKey(const TLuaTable& table, const char* key) {
  std::unique_ptr<TLuaTable> vector(table.GetTable(key));
  return IsFiniteVector(vector.get());
}

// Entries 1..count, each a vector when it is a table.
bool ArePointsFinite(const TLuaTable& table, int count) {
  for (int i = 1; i <= count; ++i) {
    if (!IsFiniteVector(TableAt(table, i).get())) return false;
  }
  return true;
}

// Box2D welds points closer than half a slop, then wraps the rest in a hull
// whose area must be positive; a polygon it would refuse is refused here.
bool IsUsablePolygon(const b2Vec2* points, int count) {
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  b2Vec2 kept[b2_maxPolygonVertices];
  int keptCount = 0;
  for (int i = 0; i < count; ++i) {
    if (!points[i].IsValid()) return false;
    bool unique = true;
    for (int j = 0; j < keptCount && unique; ++j) {
      unique = b2DistanceSquared(points[i], kept[j]) >= (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    }
    if (unique) kept[keptCount++] = points[i];
  }
  if (keptCount < 3) return false;
  // Twice the hull's area: the monotone chain over the sorted points.
  // At most eight points: an insertion sort (std::sort's unrolled steps for
  // longer ranges make g++ 12 warn about indexes past this array).
  for (int i = 1; i < keptCount; ++i) {
    const b2Vec2 p = kept[i];
    int j = i;
    for (; j > 0 && (p.x < kept[j - 1].x || (p.x == kept[j - 1].x && p.y < kept[j - 1].y)); --j) kept[j] = kept[j - 1];
    kept[j] = p;
  }
  b2Vec2 hull[2 * b2_maxPolygonVertices];
  int n = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const int start = n;
    for (int k = 0; k < keptCount; ++k) {
      const b2Vec2& p = kept[pass == 0 ? k : keptCount - 1 - k];
      while (n >= start + 2 && b2Cross(hull[n - 1] - hull[n - 2], p - hull[n - 2]) <= 0) --n;
      hull[n++] = p;
    }
    --n;
  }
  if (n < 3) return false;
  double area = 0;
  for (int i = 1; i + 1 < n; ++i) area += b2Cross(hull[i] - hull[0], hull[i + 1] - hull[0]);
  area *= 0.5;
  // Box2D's centroid and mass asserts demand more than b2_epsilon; keep a
  // margin for its own rounding.
  return std::isfinite(area) && area > 16.0 * b2_epsilon;
}

// Entries 1..count of the table as points: a slot whose entry is not a table
// stays (0, 0). Answers the number of table entries read.
int ReadPoints(const TLuaTable& table, int count, float inverseScale, b2Vec2* points) {
  int tables = 0;
  for (int i = 0; i < count; ++i) {
    points[i].SetZero();
    if (ReadVec2At(table, i + 1, points[i])) ++tables;
    points[i] = LimitWorld(inverseScale * points[i]);
  }
  return tables;
}

b2Shape* ReadCircle(const TLuaTable& table, float inverseScale) {
  if (!IsFiniteAt(table, "radius") || !IsFiniteVectorKey(table, "center")) return nullptr;
  const float radius = LimitWorld(ReadFiniteNumber(table, "radius", 0) * inverseScale);
  b2Vec2 center(0, 0);
  ReadVec2Key(table, "center", center);
  center = LimitWorld(inverseScale * center);
  // A negative radius would give Box2D an inverted bounding box.
  if (!(radius >= 0) || !std::isfinite(radius) || !center.IsValid()) return nullptr;
  auto circle = std::make_unique<b2CircleShape>();
  circle->m_radius = radius;
  circle->m_p = center;
  return circle.release();
}

b2Shape* ReadEdge(const TLuaTable& table, float inverseScale) {
  if (!ArePointsFinite(table, 2)) return nullptr;
  b2Vec2 v1(0, 0), v2(0, 0);
  ReadVec2At(table, 1, v1);
  ReadVec2At(table, 2, v2);
  v1 = LimitWorld(inverseScale * v1);
  v2 = LimitWorld(inverseScale * v2);
  if (!v1.IsValid() || !v2.IsValid()) return nullptr;
  // "prev" and "next" are ghost vertices, which only one-sided edges use:
  // the edge is two-sided, so they are dropped.
  auto edge = std::make_unique<b2EdgeShape>();
  edge->SetTwoSided(v1, v2);
  return edge.release();
}

b2Shape* ReadPolygon(const TLuaTable& table, float inverseScale) {
  const int count = table.GetLength();
  if (count <= 0) {
    if (!IsFiniteAt(table, "hx") || !IsFiniteAt(table, "hy") || !IsFiniteAt(table, "angle") ||
        !IsFiniteVectorKey(table, "center"))
      return nullptr;
    const float hx = LimitWorld(ReadFiniteNumber(table, "hx", 0) * inverseScale);
    const float hy = LimitWorld(ReadFiniteNumber(table, "hy", 0) * inverseScale);
    b2Vec2 center(0, 0);
    ReadVec2Key(table, "center", center);
    center = LimitWorld(inverseScale * center);
    const float angle = ReadFiniteNumber(table, "angle", 0) * kDegrees;
    // The corners in the order SetAsBox makes them: negative or zero
    // extents give no area (or a reversed one) and are refused.
    const b2Rot rotation(angle);
    const b2Vec2 local[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    b2Vec2 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = b2Mul(rotation, local[i]) + center;
    if (!(hx > 0 && hy > 0) || !IsUsablePolygon(corners, 4)) return nullptr;
    auto polygon = std::make_unique<b2PolygonShape>();
    polygon->SetAsBox(hx, hy, center, angle);
    return polygon.release();
  }
  if (count > b2_maxPolygonVertices || !ArePointsFinite(table, count)) return nullptr;
  b2Vec2 points[b2_maxPolygonVertices];
  // Entries that are not tables leave their slot at (0, 0): the points are
  // taken as they stand, and the hull check decides.
  ReadPoints(table, count, inverseScale, points);
  if (!IsUsablePolygon(points, count)) return nullptr;
  auto polygon = std::make_unique<b2PolygonShape>();
  polygon->Set(points, count);
  return polygon.release();
}

b2Shape* ReadChain(const TLuaTable& table, float inverseScale) {
  const int count = table.GetLength();
  if (count < kMinChainPoints || count > kMaxChainPoints || !ArePointsFinite(table, count)) return nullptr;
  if (!IsFiniteVectorKey(table, "prev") || !IsFiniteVectorKey(table, "next")) return nullptr;
  std::vector<b2Vec2> points(static_cast<std::size_t>(count));
  if (ReadPoints(table, count, inverseScale, points.data()) < kMinChainPoints) return nullptr;
  const bool loop = table.GetBool("loop", false);
  if (loop && count < kMinLoopPoints) return nullptr;
  const float minDistance = b2_linearSlop * b2_linearSlop;
  for (int i = 0; i < count; ++i) {
    if (!points[i].IsValid()) return nullptr;
    if (i > 0 && !(b2DistanceSquared(points[i - 1], points[i]) > minDistance)) return nullptr;
  }
  // A loop's closing segment has the same limit.
  if (loop && !(b2DistanceSquared(points[count - 1], points[0]) > minDistance)) return nullptr;
  auto chain = std::make_unique<b2ChainShape>();
  if (loop) {
    chain->CreateLoop(points.data(), count);
    return chain.release();
  }
  b2Vec2 next = points[count - 1];
  b2Vec2 prev = points[0];
  if (ReadVec2Key(table, "next", next)) next = LimitWorld(inverseScale * next);
  if (ReadVec2Key(table, "prev", prev)) prev = LimitWorld(inverseScale * prev);
  chain->CreateChain(points.data(), count, prev, next);
  return chain.release();
}

}  // namespace

float LimitWorld(float value) {
  if (!(value == value)) return 0;
  return std::clamp(value, -kMaxWorldValue, kMaxWorldValue);
}

b2Vec2 LimitWorld(const b2Vec2& vector) { return b2Vec2(LimitWorld(vector.x), LimitWorld(vector.y)); }

float LimitFriction(float friction) {
  // Box2D mixes frictions by a square root: a negative one gives NaN.
  return LimitWorld(NonNegative(friction));
}

float LimitDensity(float density) {
  if (!(density > 0)) return 0;
  return std::min(density, kMaxDensity);
}

bool IsMassUsable(const b2Body* body, const b2Shape* extra, float density, bool fixedRotation) {
  // Box2D's own sums, in its order (a new fixture heads the list), so that
  // the values are the ones its asserts will see.
  float mass = 0;
  float inertia = 0;
  b2Vec2 center(0, 0);
  const auto add = [&](const b2Shape* shape, float d) {
    if (d == 0.0f) return;
    b2MassData data;
    shape->ComputeMass(&data, d);
    mass += data.mass;
    center += data.mass * data.center;
    inertia += data.I;
  };
  if (extra != nullptr) add(extra, density);
  for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) add(f->GetShape(), f->GetDensity());
  if (!std::isfinite(mass) || !std::isfinite(inertia) || !center.IsValid()) return false;
  if (mass > 0.0f) {
    if (mass < kMinMass) return false;
    center *= 1.0f / mass;
  }
  if (inertia > 0.0f && !fixedRotation) {
    inertia -= mass * b2Dot(center, center);
    if (!(inertia >= kMinMass) || !std::isfinite(inertia)) return false;
  }
  return true;
}

const char* NonFiniteBodyValue(const TLuaTable& table) {
  for (const char* key : {"angle", "linearDamping", "angularDamping", "angularVelocity"}) {
    if (!IsFiniteAt(table, key)) return key;
  }
  for (const char* key : {"position", "linearVelocity"}) {
    if (!IsFiniteVectorKey(table, key)) return key;
  }
  return nullptr;
}

const char* NonFiniteFixtureValue(const TLuaTable& table) {
  for (const char* key : {"density", "friction", "restitution"}) {
    if (!IsFiniteAt(table, key)) return key;
  }
  return nullptr;
}

float ReadFiniteNumber(const TLuaTable& table, const char* key, float defaultValue) {
  return Finite(table.GetNumber(key, defaultValue));
}

int ReadTruncatedInt(const TLuaTable& table, const char* key, int defaultValue) {
  return VK50::TruncateToInt32(table.GetNumber(key, defaultValue));
}

b2Vec2 ReadVec2Table(const TLuaTable& table) {
  return b2Vec2(ReadFiniteNumber(table, "x", 0), ReadFiniteNumber(table, "y", 0));
}

namespace {

void ReadVec2Into(const TLuaTable& table, b2Vec2& vector) {
  vector.x = ReadFiniteNumber(table, "x", vector.x);
  vector.y = ReadFiniteNumber(table, "y", vector.y);
}

}  // namespace

bool ReadVec2Key(const TLuaTable& table, const char* key, b2Vec2& vector) {
  std::unique_ptr<TLuaTable> value(table.GetTable(key));
  if (value == nullptr) return false;
  ReadVec2Into(*value, vector);
  return true;
}

bool ReadVec2At(const TLuaTable& table, int index, b2Vec2& vector) {
  std::unique_ptr<TLuaTable> value(TableAt(table, index));
  if (value == nullptr) return false;
  ReadVec2Into(*value, vector);
  return true;
}

b2Vec2 ReadVec2(lua_State* state, int index) {
  b2Vec2 vector(0, 0);
  if (!lua_istable(state, index)) return vector;
  VK50::LuaProtectedGetField(state, index, "x");
  vector.x = Finite(VK50::LuaNumberAt(state, -1));
  lua_pop(state, 1);
  VK50::LuaProtectedGetField(state, index, "y");
  vector.y = Finite(VK50::LuaNumberAt(state, -1));
  lua_pop(state, 1);
  return vector;
}

b2BodyDef ReadBodyDef(const TLuaTable& table, float inverseScale) {
  b2BodyDef def;
  const int type = ReadTruncatedInt(table, "type", 0);
  def.type = type == b2_kinematicBody ? b2_kinematicBody : type == b2_dynamicBody ? b2_dynamicBody : b2_staticBody;
  ReadVec2Key(table, "position", def.position);
  def.position = LimitWorld(inverseScale * def.position);
  def.angle = LimitWorld(ReadFiniteNumber(table, "angle", 0) * kDegrees);
  def.enabled = table.GetBool("active", true);
  def.bullet = table.GetBool("bullet", false);
  def.fixedRotation = table.GetBool("fixedRotation", false);
  def.linearDamping = LimitWorld(NonNegative(ReadFiniteNumber(table, "linearDamping", 0)));
  def.angularDamping = LimitWorld(NonNegative(ReadFiniteNumber(table, "angularDamping", 0)));
  ReadVec2Key(table, "linearVelocity", def.linearVelocity);
  def.linearVelocity = LimitWorld(inverseScale * def.linearVelocity);
  def.angularVelocity = LimitWorld(ReadFiniteNumber(table, "angularVelocity", 0));
  def.allowSleep = true;
  def.awake = true;
  def.gravityScale = 1;
  return def;
}

b2Shape* ReadShapeDef(const TLuaTable& table, float inverseScale) {
  if (!std::isfinite(inverseScale)) return nullptr;
  switch (ReadTruncatedInt(table, "type", 0)) {
    case kShapeCircle: return ReadCircle(table, inverseScale);
    case kShapeEdge: return ReadEdge(table, inverseScale);
    case kShapePolygon: return ReadPolygon(table, inverseScale);
    case kShapeChain: return ReadChain(table, inverseScale);
    default: return nullptr;
  }
}

void ReadFixtureDef(const TLuaTable& table, b2FixtureDef& def, float inverseScale) {
  std::unique_ptr<TLuaTable> shape(table.GetTable("shape"));
  def.shape = shape != nullptr ? ReadShapeDef(*shape, inverseScale) : nullptr;
  def.isSensor = table.GetBool("isSensor", false);
  def.density = LimitDensity(ReadFiniteNumber(table, "density", 1.0f));
  def.friction = LimitFriction(ReadFiniteNumber(table, "friction", 1.0f));
  def.restitution = LimitWorld(ReadFiniteNumber(table, "restitution", 0));
  def.filter = b2Filter();
  std::unique_ptr<TLuaTable> filter(table.GetTable("filter"));
  if (filter != nullptr) ReadFilterDef(def.filter, *filter);
}

void ReadFilterDef(b2Filter& filter, const TLuaTable& table) {
  filter.categoryBits = static_cast<uint16>(ReadTruncatedInt(table, "categoryBits", filter.categoryBits));
  filter.maskBits = static_cast<uint16>(ReadTruncatedInt(table, "maskBits", filter.maskBits));
  filter.groupIndex = static_cast<int16>(ReadTruncatedInt(table, "groupIndex", filter.groupIndex));
}

b2FrictionJointDef ReadFrictionJointDef(const TLuaTable& table) {
  b2FrictionJointDef def;
  def.type = e_frictionJoint;
  ReadVec2Key(table, "localAnchorA", def.localAnchorA);
  ReadVec2Key(table, "localAnchorB", def.localAnchorB);
  def.localAnchorA = LimitWorld(def.localAnchorA);
  def.localAnchorB = LimitWorld(def.localAnchorB);
  def.collideConnected = table.GetBool("collideConnected", false);
  // Box2D asserts both limits are not negative.
  def.maxForce = LimitWorld(NonNegative(ReadFiniteNumber(table, "maxForce", 0)));
  def.maxTorque = LimitWorld(NonNegative(ReadFiniteNumber(table, "maxTorque", 0)));
  return def;
}

std::vector<std::unique_ptr<b2EdgeShape>> MakeChainEdges(const b2ChainShape& chain) {
  std::vector<std::unique_ptr<b2EdgeShape>> edges;
  const int count = chain.GetChildCount();
  edges.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto edge = std::make_unique<b2EdgeShape>();
    edge->SetTwoSided(chain.m_vertices[i], chain.m_vertices[i + 1]);
    edges.push_back(std::move(edge));
  }
  return edges;
}
