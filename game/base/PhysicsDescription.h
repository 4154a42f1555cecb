// Readers of the Lua tables that describe a physics field's world (the
// window description of a "PhysicsField", and the hit shapes of game items):
// bodies, fixtures, shapes, filters and friction joints become Box2D
// definitions.
//
// Units: lengths and velocities in the tables are pixels; every reader given
// an inverse scale multiplies them by it to get world units. Angles are
// degrees. Angular velocities, damping, densities, joint forces, torques and
// joint anchors are taken as they stand.
//
// Box2D keeps its asserts, which end the program, so the readers hand it only
// what it accepts: a polygon has 3 to 8 points whose hull has an area; a
// chain has at least 2 points (3 for a loop) with no two neighbours closer
// than b2_linearSlop; damping and density are never negative. A shape
// outside those limits, or holding a number that is not finite (NaN, an
// infinity, a double beyond float), is not made; other numbers that are not
// finite read as 0 (NonFiniteBodyValue and NonFiniteFixtureValue let a
// caller refuse them by name).
// World values (lengths, velocities, gravity, forces) are held within
// kMaxWorldValue and densities within kMaxDensity, so that Box2D's sums stay
// finite (a NaN inside a step also ends in an assert).
//
// Edges are two-sided; their ghost vertices are read and dropped. Chains are
// made as b2ChainShape; a physics field turns them into two-sided edges
// (MakeChainEdges). Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <lua.hpp>

#include <memory>
#include <vector>

#include "core/foundation/TBuffer.h"

namespace VK50 {
class TLuaTable;
}

inline constexpr float kMaxWorldValue = 1.0e6f;
inline constexpr float kMaxDensity = 1.0e6f;

// The ranges of a physics field's saved numbers, the same limits: world
// values (positions, angles, velocities, gravity, offsets, restitution),
// dampings and friction from 0, densities.
inline constexpr VK50::TFloatRange kSavedWorldRange{-kMaxWorldValue, kMaxWorldValue};
inline constexpr VK50::TFloatRange kSavedNonNegativeRange{0.0f, kMaxWorldValue};
inline constexpr VK50::TFloatRange kSavedDensityRange{0.0f, kMaxDensity};

// Finite and within +-kMaxWorldValue (NaN gives 0).
float LimitWorld(float value);
b2Vec2 LimitWorld(const b2Vec2& vector);
// Within 0 .. kMaxDensity, and 0 .. kMaxWorldValue (NaN gives 0).
float LimitDensity(float density);
float LimitFriction(float friction);
// Whether Box2D's mass update of the body as a dynamic body (with the extra
// shape of the density added first, when given, and the fixed-rotation flag)
// passes its asserts and leaves a mass and inertia whose inverses are
// finite. Box2D runs that update when a fixture with density is added to a
// dynamic body, and on SetType and SetFixedRotation.
bool IsMassUsable(const b2Body* body, const b2Shape* extra, float density, bool fixedRotation);

// Shape kinds of the "type" key of a shape table.
enum : int { kShapeCircle = 0, kShapeEdge = 1, kShapePolygon = 2, kShapeChain = 3 };
// The one joint type built (Box2D's friction joint).
inline constexpr int kFrictionJointType = 9;

// The first key of a body or fixture table whose number (or vector) is not
// finite, or null when every one is.
const char* NonFiniteBodyValue(const VK50::TLuaTable& table);
const char* NonFiniteFixtureValue(const VK50::TLuaTable& table);

// A number of the table (engine rules: a numeric string counts, another type
// reads 0), made finite: a value that is not reads 0.
float ReadFiniteNumber(const VK50::TLuaTable& table, const char* key, float defaultValue);
// The table's number truncated toward zero; 0 when it is not finite or does
// not fit an int.
int ReadTruncatedInt(const VK50::TLuaTable& table, const char* key, int defaultValue);

// {x, y}, each component default 0.
b2Vec2 ReadVec2Table(const VK50::TLuaTable& table);
// table[key] (or table[index]) as a vector into vector; each missing
// component keeps the vector's value. True when the entry holds a table.
bool ReadVec2Key(const VK50::TLuaTable& table, const char* key, b2Vec2& vector);
bool ReadVec2At(const VK50::TLuaTable& table, int index, b2Vec2& vector);
// The Lua argument at the index as a vector, each component default 0 (0
// also for a value that is not a table). Read through the protected access
// (core/script/LuaScriptAccess.h): a metamethod of the argument that raises
// or tries to yield fails the read (0) and hands its error to the caller's
// TLuaScriptErrorScope, which should then leave its work undone.
b2Vec2 ReadVec2(lua_State* state, int index);

b2BodyDef ReadBodyDef(const VK50::TLuaTable& table, float inverseScale);
// A new shape of the kind "type" chooses (the caller deletes it), or null.
b2Shape* ReadShapeDef(const VK50::TLuaTable& table, float inverseScale);
// Fills the definition; its shape is new (the caller deletes it) or null
// when the entry has no usable shape.
void ReadFixtureDef(const VK50::TLuaTable& table, b2FixtureDef& def, float inverseScale);
// Overwrites the filter's fields whose keys the table holds.
void ReadFilterDef(b2Filter& filter, const VK50::TLuaTable& table);
// Type 9; bodyA and bodyB are the caller's.
b2FrictionJointDef ReadFrictionJointDef(const VK50::TLuaTable& table);

// The chain's segments as two-sided edges (a closed loop includes its
// closing segment), in order.
std::vector<std::unique_ptr<b2EdgeShape>> MakeChainEdges(const b2ChainShape& chain);
