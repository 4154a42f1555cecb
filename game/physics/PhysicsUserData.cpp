/*
 * Ties Box2D bodies and fixtures to heap records held in their user data pointers, and to Lua
 * objects in the script state. A body record owns a body wrapper whose read-only fixtures table
 * lists the fixture objects by name or number. All fixtures made from one description entry share
 * one entry record, which owns the fixture wrapper; the other fixtures of the group hold follower
 * records pointing at it. Each Lua object is a userdata box that Bind points at its wrapper and
 * Detach empties and strips of its metatable. Body methods convert vectors between pixels and
 * world units with the wrapper's scale, and angles between degrees and radians.
 */
#include "game/physics/PhysicsUserData.h"

#include <cmath>

#include "core/foundation/TScalar.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/LuaUtils.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/PhysicsDescription.h"
#include "game/physics/PhysicsLua.h"

using VK50::TLuaObjectWrapper;
using VK50::TLuaStackGuard;
using VK50::TLuaTable;
using TScope = VK50::TLuaScriptErrorScope;
using VK50::TString;

namespace {

constexpr const char* kBodyMeta = "box2d.b2body";
// Registry key of the body methods table, which also maps each body object to its property table
// {fixtures = ...}.
constexpr const char* kBodyMethods = "box2d.b2body.index";
// Fixture objects keep their methods in this metatable itself and have no methods registry entry.
constexpr const char* kFixtureMeta = "box2d.b2fixture";
// Radians per degree: scripts give and get angles in degrees, so 90 * kDegrees is about 1.5708.
// Angular velocity, torque and angular impulse pass through unconverted.
constexpr float kDegrees = VK50::kPi / 180.0f;

float NumberArg(lua_State* state, int index) { return LimitWorld(static_cast<float>(VK50::LuaNumberAt(state, index))); }

// A vector argument in pixels as world units.
b2Vec2 WorldArg(lua_State* state, int index, float inverseScale) { return LimitWorld(inverseScale * ReadVec2(state, index)); }

// Lua truthiness: a missing argument, nil or false all read as false.
bool BoolArg(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }

// Each Push helper answers 1, so a C function can return its result directly as the count of
// results.
int PushNumber(lua_State* state, float value) {
  lua_pushnumber(state, static_cast<lua_Number>(value));
  return 1;
}

int PushBool(lua_State* state, bool value) {
  lua_pushboolean(state, value ? 1 : 0);
  return 1;
}

int PushText(lua_State* state, const TString& text) {
  lua_pushlstring(state, text.Data(), static_cast<std::size_t>(text.ByteLength()));
  return 1;
}

}  // namespace

// --- user data ---

Tb2bodyUserData* GetBodyUserData(const b2Body* body) {
  // Answers null for a body without a record, since its user data pointer is then 0.
  return reinterpret_cast<Tb2bodyUserData*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

Tb2fixtureUserData* GetFixtureUserData(const b2Fixture* fixture) {
  return reinterpret_cast<Tb2fixtureUserData*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// Resolves any fixture of a group to the group's entry record, and answers null when the fixture
// has no record.
Tb2fixtureUserData* GetFixtureEntry(const b2Fixture* fixture) {
  Tb2fixtureUserData* data = GetFixtureUserData(fixture);
  return data != nullptr ? data->GetEntry() : nullptr;
}

// The record of a group's first fixture. It owns the fixture's Lua object, which is created only
// when a state is given.
Tb2fixtureUserData::Tb2fixtureUserData(const TString& name, int number, b2Fixture* fixture, lua_State* state)
    : Tb2AbstractUserData(name, number) {
  mFixtures.push_back(fixture);
  if (state != nullptr) mLuaObject = std::make_unique<b2Lua::Tb2fixtureLuaWrapper>(state, fixture);
}

// A record for each further fixture of a group, such as a chain edge after the first. It copies
// the entry's name and number, points at the entry, and has no Lua object.
Tb2fixtureUserData::Tb2fixtureUserData(Tb2fixtureUserData* entry)
    : Tb2AbstractUserData(entry->GetName(), entry->GetNumber()), mEntry(entry) {}

// Body records always carry number 0, and their Lua wrapper exists only when a state is given.
Tb2bodyUserData::Tb2bodyUserData(const TString& name, b2Body* body, lua_State* state, float scale)
    : Tb2AbstractUserData(name, 0) {
  if (state != nullptr) mLuaObject = std::make_unique<b2Lua::Tb2bodyLuaWrapper>(state, body, scale);
}

// Puts one entry record on the group's first fixture and a follower record on each of the others,
// then enters the entry's Lua object into the body's fixtures table. Named groups get number 0.
// Unnamed ones take consecutive numbers from mNextFixtureNumber, which named groups do not
// advance: unnamed, named, unnamed gives n, 0, n+1. An empty vector does nothing.
void Tb2bodyUserData::RegisterFixtures(const std::vector<b2Fixture*>& fixtures, const TString& name) {
  if (fixtures.empty()) return;
  const int number = name.HasText() ? 0 : mNextFixtureNumber++;
  // Fixture objects live in the body's state, so a body without a Lua object gives its fixtures
  // none.
  lua_State* state = mLuaObject != nullptr ? mLuaObject->GetLuaState() : nullptr;
  auto* entry = new Tb2fixtureUserData(name, number, fixtures[0], state);
  // The records are heap objects owned through the user data pointers until DeleteBodyUserData
  // deletes them.
  fixtures[0]->GetUserData().pointer = reinterpret_cast<uintptr_t>(entry);
  for (std::size_t i = 1; i < fixtures.size(); ++i) {
    fixtures[i]->GetUserData().pointer = reinterpret_cast<uintptr_t>(new Tb2fixtureUserData(entry));
    entry->AddFixture(fixtures[i]);
  }
  if (mLuaObject != nullptr && entry->GetLuaObject() != nullptr) {
    mLuaObject->AddFixture(name, number, *entry->GetLuaObject());
  }
}

void RegisterFixtures(const std::vector<b2Fixture*>& fixtures, const TString& name) {
  // A group whose first fixture already has a record is not registered twice. Fixtures of a body
  // without a record get no records.
  if (fixtures.empty() || GetFixtureUserData(fixtures[0]) != nullptr) return;
  Tb2bodyUserData* body = GetBodyUserData(fixtures[0]->GetBody());
  if (body != nullptr) body->RegisterFixtures(fixtures, name);
}

// Empty names never match, since unnamed groups are told apart by number. The first named match in
// the body's list wins, and the answer is the group's first fixture, for a chain its first edge.
b2Fixture* FindFixtureByName(b2Body* body, const TString& name) {
  if (body == nullptr || !name.HasText()) return nullptr;
  for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
    Tb2fixtureUserData* entry = GetFixtureEntry(fixture);
    if (entry != nullptr && entry->GetName() == name) return entry->GetFixtures()[0];
  }
  return nullptr;
}

// Deletes every fixture record, entries and followers alike, then the body's record, and zeroes
// each pointer so later lookups answer null. Deleting an entry destroys the Lua object it owns,
// which detaches that object from scripts.
void DeleteBodyUserData(b2Body* body) {
  for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
    delete GetFixtureUserData(fixture);
    fixture->GetUserData().pointer = 0;
  }
  delete GetBodyUserData(body);
  body->GetUserData().pointer = 0;
}

namespace b2Lua {

// --- objects ---

Tb2LuaObject::Tb2LuaObject(lua_State* state, const char* metatable, VK50::TTypeIdentity type) {
  // The box points at nothing until the finished wrapper binds itself.
  VK50::LuaUtils::NewUserData(state, nullptr, metatable, type);
  // mHandle keeps the just-pushed userdata for Push, Bind and Detach.
  mHandle = std::make_unique<TLuaObjectWrapper>(state);
}

// The base destructor detaches, so the box never keeps pointing at a destroyed wrapper.
Tb2LuaObject::~Tb2LuaObject() { Detach(); }

lua_State* Tb2LuaObject::GetLuaState() const { return mHandle != nullptr ? mHandle->GetLuaState() : nullptr; }

void Tb2LuaObject::Push() const {
  if (mHandle != nullptr) mHandle->Push();
}

// Needs a live handle, so it must be called before Detach; the derived constructors call it first
// thing.
void Tb2LuaObject::Bind(void* wrapper) {
  lua_State* state = mHandle->GetLuaState();
  mHandle->Push();
  static_cast<VK50::TLuaObjectBox*>(lua_touserdata(state, -1))->object = wrapper;
  lua_pop(state, 1);
}

void Tb2LuaObject::Detach() {
  if (mHandle == nullptr) return;
  lua_State* state = mHandle->GetLuaState();
  mHandle->Push();
  // Clearing the box makes the Check functions answer null. Removing the metatable means a script
  // indexing the object afterwards gets a Lua error instead of reaching a method.
  static_cast<VK50::TLuaObjectBox*>(lua_touserdata(state, -1))->object = nullptr;
  lua_pushnil(state);
  lua_setmetatable(state, -2);
  lua_pop(state, 1);
  // With the handle gone, later Detach calls and GetLuaState find nothing, so a destructor Detach
  // after an explicit one does no harm.
  mHandle.reset();
}

Tb2bodyLuaWrapper::Tb2bodyLuaWrapper(lua_State* state, b2Body* body, float scale)
    : Tb2AbstractLuaWrapper(state, body, kBodyMeta, TypeIdentity()) {
  Bind(this);
  // Pixels per world unit. Anything non-finite or not above 0 becomes 1, so scale 0 or NaN gives
  // inverse 1, and scale 32 gives inverse 0.03125.
  mScale = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
  mInverse = 1.0f / mScale;
  TLuaStackGuard guard(state);
  lua_newtable(state);
  VK50::LuaUtils::MakeReadOnly(state);
  mFixtures = std::make_unique<TLuaTable>(state);
  // Without the methods table, the fixtures table is kept but cannot be reached from scripts
  // through the object.
  if (!PushRegistryTable(state, kBodyMethods)) return;
  Push();
  lua_createtable(state, 0, 1);
  mFixtures->Push();
  VK50::LuaRawSetField(state, -2, "fixtures");
  // Stores methods[object] = {fixtures = table}; the guard pops the methods table.
  lua_rawset(state, -3);
}

// Order matters: the property entry and the fixtures table are released while the handle still
// exists, because Detach resets it and Push then does nothing. A wrapper that is already detached
// skips the Lua part.
Tb2bodyLuaWrapper::~Tb2bodyLuaWrapper() {
  lua_State* state = GetLuaState();
  if (state != nullptr) {
    TLuaStackGuard guard(state);
    if (PushRegistryTable(state, kBodyMethods)) {
      Push();
      lua_pushnil(state);
      lua_rawset(state, -3);
    }
    mFixtures->Push();
    VK50::LuaUtils::ReleaseObject(state);
  }
  mFixtures.reset();
  Detach();
}

TString Tb2bodyLuaWrapper::GetName() const {
  // Name and number come from the body's record, and are empty text and 0 once that record is
  // gone.
  const Tb2bodyUserData* data = GetBodyUserData(mObject);
  return data != nullptr ? data->GetName() : TString();
}

int Tb2bodyLuaWrapper::GetId() const {
  const Tb2bodyUserData* data = GetBodyUserData(mObject);
  return data != nullptr ? data->GetNumber() : 0;
}

void Tb2bodyLuaWrapper::AddFixture(const TString& name, int number, const Tb2fixtureLuaWrapper& fixture) {
  lua_State* state = GetLuaState();
  // Ignored once the body object is detached, or when the fixture object lives in another state.
  if (state == nullptr || fixture.GetLuaState() != state) return;
  TLuaStackGuard guard(state);
  mFixtures->Push();
  // Named fixtures are keyed by their name string and unnamed ones by their number, so
  // fixtures["wheel"] and fixtures[0] are different keys.
  if (name.HasText()) {
    PushText(state, name);
  } else {
    lua_pushnumber(state, number);
  }
  fixture.Push();
  VK50::LuaUtils::SetObjectField(state);
}

Tb2fixtureLuaWrapper::Tb2fixtureLuaWrapper(lua_State* state, b2Fixture* fixture)
    : Tb2AbstractLuaWrapper(state, fixture, kFixtureMeta, TypeIdentity()) {
  Bind(this);
}

TString Tb2fixtureLuaWrapper::GetName() const {
  // Goes through the entry, so a follower fixture reports its group's name and number.
  const Tb2fixtureUserData* data = GetFixtureEntry(mObject);
  return data != nullptr ? data->GetName() : TString();
}

int Tb2fixtureLuaWrapper::GetId() const {
  const Tb2fixtureUserData* data = GetFixtureEntry(mObject);
  return data != nullptr ? data->GetNumber() : 0;
}

// --- body methods ---

namespace {

// The body of argument 1: raises for anything but a body object, answers
// null for a detached one. Called before any C++ object is made.
b2Body* CheckBody(lua_State* state, const Tb2bodyLuaWrapper** wrapper) {
  auto* object = static_cast<Tb2bodyLuaWrapper*>(VK50::LuaUtils::CheckObjectArg(state, Tb2bodyLuaWrapper::TypeIdentity()));
  *wrapper = object;
  return object != nullptr ? object->GetObject() : nullptr;
}

b2Fixture* CheckFixture(lua_State* state) {
  auto* object = static_cast<Tb2fixtureLuaWrapper*>(VK50::LuaUtils::CheckObjectArg(state, Tb2fixtureLuaWrapper::TypeIdentity()));
  return object != nullptr ? object->GetObject() : nullptr;
}

// Each generated BodyX checks argument 1 and calls BodyXOf with the wrapper for scaling; a
// detached body answers no values.
#define BODY_METHOD(Name)                         \
  int Body##Name(lua_State* state) {              \
    const Tb2bodyLuaWrapper* w = nullptr;         \
    b2Body* body = CheckBody(state, &w);          \
    if (body == nullptr) return 0;                \
    return Body##Name##Of(state, *w, body);       \
  }

// A method that reads vectors, under a scope that raises a failed read to
// the script once the method is done.
#define BODY_READING_METHOD(Name)                                                                         \
  int Body##Name(lua_State* state) {                                                                      \
    const Tb2bodyLuaWrapper* w = nullptr;                                                                 \
    b2Body* body = CheckBody(state, &w);                                                                  \
    if (body == nullptr) return 0;                                                                        \
    return VK50::LuaCallRaisingScriptErrors(                                                              \
        state, [state, w, body](const TScope& scope) { return Body##Name##Of(state, *w, body, scope); }); \
  }

int BodyGetNameOf(lua_State* state, const Tb2bodyLuaWrapper& w, b2Body*) { return PushText(state, w.GetName()); }
// The methods that read vectors read them first and act only when every read
// succeeded: a metamethod of a vector can neither suspend them half-way nor
// have them act on what it left.
int BodySetTransformOf(lua_State* state, const Tb2bodyLuaWrapper& w, b2Body* body, const TScope& scope) {
  // Converts pixels to world units: {x = 64, y = 32} at scale 32 gives (2, 1). Argument 3 is in
  // degrees, so 90 becomes about 1.5708 radians.
  const b2Vec2 position = WorldArg(state, 2, w.GetInverseScale());
  // Box2D's SetTransform asserts an unlocked world, so the call is ignored during a step or its
  // callbacks.
  if (scope.Failed() || body->GetWorld()->IsLocked()) return 0;
  body->SetTransform(position, NumberArg(state, 3) * kDegrees);
  return 0;
}
int BodyGetPositionOf(lua_State* state, const Tb2bodyLuaWrapper& w, b2Body* body) {
  // Converts world units to pixels: (2, 1) at scale 32 answers {x = 64, y = 32}.
  return PushVec2Table(state, w.GetScale() * body->GetPosition());
}
int BodyGetAngleOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  // Converts radians to degrees, so about 1.5708 radians answers 90.
  return PushNumber(state, body->GetAngle() / kDegrees);
}
int BodySetFixedRotationOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  // Box2D recomputes the mass here; an inertia it would refuse keeps the
  // body as it is.
  const bool fixed = BoolArg(state, 2);
  // Only dynamic bodies are checked; static and kinematic ones take the flag as it comes.
  if (body->GetType() == b2_dynamicBody && !IsMassUsable(body, nullptr, 0, fixed)) return 0;
  body->SetFixedRotation(fixed);
  return 0;
}
int BodyIsFixedRotationOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  return PushBool(state, body->IsFixedRotation());
}
int BodySetAwakeOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  body->SetAwake(BoolArg(state, 2));
  return 0;
}
int BodyIsAwakeOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) { return PushBool(state, body->IsAwake()); }
int BodySetActiveOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  // Box2D's SetEnabled also asserts an unlocked world, so the call is ignored mid-step.
  if (body->GetWorld()->IsLocked()) return 0;
  body->SetEnabled(BoolArg(state, 2));
  return 0;
}
int BodyIsActiveOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) { return PushBool(state, body->IsEnabled()); }
int BodySetLinearVelocityOf(lua_State* state, const Tb2bodyLuaWrapper& w, b2Body* body, const TScope& scope) {
  // The velocity comes in pixels and is converted with the inverse scale, like positions.
  const b2Vec2 velocity = WorldArg(state, 2, w.GetInverseScale());
  if (!scope.Failed()) body->SetLinearVelocity(velocity);
  return 0;
}
int BodyGetLinearVelocityOf(lua_State* state, const Tb2bodyLuaWrapper& w, b2Body* body) {
  return PushVec2Table(state, w.GetScale() * body->GetLinearVelocity());
}
int BodySetAngularVelocityOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  // Angular velocity stays in radians per second, with no degree conversion.
  body->SetAngularVelocity(NumberArg(state, 2));
  return 0;
}
int BodyGetAngularVelocityOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  return PushNumber(state, body->GetAngularVelocity());
}
// Negative damping would make the solver divide by zero or grow speeds.
int BodySetLinearDampingOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  // std::fmax also turns NaN into 0, and turns -2 into 0.
  body->SetLinearDamping(std::fmax(NumberArg(state, 2), 0.0f));
  return 0;
}
int BodyGetLinearDampingOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  return PushNumber(state, body->GetLinearDamping());
}
int BodySetAngularDampingOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  body->SetAngularDamping(std::fmax(NumberArg(state, 2), 0.0f));
  return 0;
}
int BodyGetAngularDampingOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  return PushNumber(state, body->GetAngularDamping());
}
int BodyApplyForceOf(lua_State* state, const Tb2bodyLuaWrapper& w, b2Body* body, const TScope& scope) {
  const float s = w.GetInverseScale();
  const b2Vec2 force = WorldArg(state, 2, s);
  // The application point is a world point given in pixels, scaled like the force.
  const b2Vec2 point = WorldArg(state, 3, s);
  // A missing argument 4 reads as false, and Box2D then adds no force to a sleeping body.
  if (!scope.Failed()) body->ApplyForce(force, point, BoolArg(state, 4));
  return 0;
}
int BodyApplyForceToCenterOf(lua_State* state, const Tb2bodyLuaWrapper& w, b2Body* body, const TScope& scope) {
  const b2Vec2 force = WorldArg(state, 2, w.GetInverseScale());
  if (!scope.Failed()) body->ApplyForceToCenter(force, BoolArg(state, 3));
  return 0;
}
int BodyApplyTorqueOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  // Torque passes through in world units, with no pixel scaling.
  body->ApplyTorque(NumberArg(state, 2), BoolArg(state, 3));
  return 0;
}
int BodyApplyLinearImpulseOf(lua_State* state, const Tb2bodyLuaWrapper& w, b2Body* body, const TScope& scope) {
  const float s = w.GetInverseScale();
  const b2Vec2 impulse = WorldArg(state, 2, s);
  const b2Vec2 point = WorldArg(state, 3, s);
  if (!scope.Failed()) body->ApplyLinearImpulse(impulse, point, BoolArg(state, 4));
  return 0;
}
int BodyApplyAngularImpulseOf(lua_State* state, const Tb2bodyLuaWrapper&, b2Body* body) {
  body->ApplyAngularImpulse(NumberArg(state, 2), BoolArg(state, 3));
  return 0;
}

BODY_METHOD(GetName)
BODY_READING_METHOD(SetTransform)
BODY_METHOD(GetPosition)
BODY_METHOD(GetAngle)
BODY_METHOD(SetFixedRotation)
BODY_METHOD(IsFixedRotation)
BODY_METHOD(SetAwake)
BODY_METHOD(IsAwake)
BODY_METHOD(SetActive)
BODY_METHOD(IsActive)
BODY_READING_METHOD(SetLinearVelocity)
BODY_METHOD(GetLinearVelocity)
BODY_METHOD(SetAngularVelocity)
BODY_METHOD(GetAngularVelocity)
BODY_METHOD(SetLinearDamping)
BODY_METHOD(GetLinearDamping)
BODY_METHOD(SetAngularDamping)
BODY_METHOD(GetAngularDamping)
BODY_READING_METHOD(ApplyForce)
BODY_READING_METHOD(ApplyForceToCenter)
BODY_METHOD(ApplyTorque)
BODY_READING_METHOD(ApplyLinearImpulse)
BODY_METHOD(ApplyAngularImpulse)
#undef BODY_METHOD
#undef BODY_READING_METHOD

const luaL_Reg kBodyMethodTable[] = {
    {"GetName", BodyGetName},
    {"SetTransform", BodySetTransform},
    {"GetPosition", BodyGetPosition},
    {"GetAngle", BodyGetAngle},
    {"SetFixedRotation", BodySetFixedRotation},
    {"IsFixedRotation", BodyIsFixedRotation},
    {"SetAwake", BodySetAwake},
    {"IsAwake", BodyIsAwake},
    {"SetActive", BodySetActive},
    {"IsActive", BodyIsActive},
    {"SetLinearVelocity", BodySetLinearVelocity},
    {"GetLinearVelocity", BodyGetLinearVelocity},
    {"SetAngularVelocity", BodySetAngularVelocity},
    {"GetAngularVelocity", BodyGetAngularVelocity},
    {"SetLinearDamping", BodySetLinearDamping},
    {"GetLinearDamping", BodyGetLinearDamping},
    {"SetAngularDamping", BodySetAngularDamping},
    {"GetAngularDamping", BodyGetAngularDamping},
    {"ApplyForce", BodyApplyForce},
    {"ApplyForceToCenter", BodyApplyForceToCenter},
    {"ApplyTorque", BodyApplyTorque},
    {"ApplyLinearImpulse", BodyApplyLinearImpulse},
    {"ApplyAngularImpulse", BodyApplyAngularImpulse},
    {nullptr, nullptr},
};

// --- fixture methods ---

// Every Box2D fixture of the entry argument 1 stands for (a chain's edges
// all take the change).
template <typename TChange>
int ChangeFixtures(lua_State* state, TChange change) {
  b2Fixture* fixture = CheckFixture(state);
  Tb2fixtureUserData* entry = fixture != nullptr ? GetFixtureEntry(fixture) : nullptr;
  if (entry == nullptr) return 0;
  for (b2Fixture* each : entry->GetFixtures()) change(each);
  return 0;
}

int FixtureGetName(lua_State* state) {
  b2Fixture* fixture = CheckFixture(state);
  Tb2fixtureUserData* entry = fixture != nullptr ? GetFixtureEntry(fixture) : nullptr;
  // Answers no value for a detached object or a fixture without a record.
  if (entry == nullptr) return 0;
  return PushText(state, entry->GetName());
}

int FixtureGetBody(lua_State* state) {
  b2Fixture* fixture = CheckFixture(state);
  if (fixture == nullptr) return 0;
  Tb2bodyUserData* body = GetBodyUserData(fixture->GetBody());
  // Answers the body object only when it exists in the calling state; otherwise answers no value.
  if (body == nullptr || body->GetLuaObject() == nullptr || body->GetLuaObject()->GetLuaState() != state) return 0;
  body->GetLuaObject()->Push();
  return 1;
}

// A value of the fixture argument 1 stands for, pushed; nothing when detached.
template <typename TRead>
int ReadFixture(lua_State* state, TRead read) {
  b2Fixture* fixture = CheckFixture(state);
  // The value comes from the wrapped fixture, which is the group's first, so one edge speaks for a
  // whole chain.
  return fixture != nullptr ? read(fixture) : 0;
}

int FixtureGetDensity(lua_State* state) {
  return ReadFixture(state, [state](b2Fixture* f) { return PushNumber(state, f->GetDensity()); });
}

int FixtureSetDensity(lua_State* state) {
  // Box2D asserts a density that is finite and not negative.
  const float density = LimitDensity(NumberArg(state, 2));
  // Only the density is stored: Box2D's SetDensity does not recompute the body's mass.
  return ChangeFixtures(state, [density](b2Fixture* f) { f->SetDensity(density); });
}

int FixtureGetFriction(lua_State* state) {
  return ReadFixture(state, [state](b2Fixture* f) { return PushNumber(state, f->GetFriction()); });
}

int FixtureSetFriction(lua_State* state) {
  // LimitFriction bounds the value once, and every fixture of the group takes the same result.
  const float friction = LimitFriction(NumberArg(state, 2));
  return ChangeFixtures(state, [friction](b2Fixture* f) { f->SetFriction(friction); });
}

int FixtureGetRestitution(lua_State* state) {
  return ReadFixture(state, [state](b2Fixture* f) { return PushNumber(state, f->GetRestitution()); });
}

int FixtureSetRestitution(lua_State* state) {
  const float restitution = NumberArg(state, 2);
  return ChangeFixtures(state, [restitution](b2Fixture* f) { f->SetRestitution(restitution); });
}

int FixtureIsSensor(lua_State* state) {
  return ReadFixture(state, [state](b2Fixture* f) { return PushBool(state, f->IsSensor()); });
}

int FixtureSetSensor(lua_State* state) {
  const bool sensor = BoolArg(state, 2);
  return ChangeFixtures(state, [sensor](b2Fixture* f) { f->SetSensor(sensor); });
}

int FixtureGetFilterData(lua_State* state) {
  b2Fixture* fixture = CheckFixture(state);
  if (fixture == nullptr) return 0;
  const b2Filter& filter = fixture->GetFilterData();
  lua_createtable(state, 0, 3);
  // The bits are answered as numbers, and groupIndex keeps its sign.
  lua_pushnumber(state, filter.categoryBits);
  VK50::LuaRawSetField(state, -2, "categoryBits");
  lua_pushnumber(state, filter.maskBits);
  VK50::LuaRawSetField(state, -2, "maskBits");
  lua_pushnumber(state, filter.groupIndex);
  VK50::LuaRawSetField(state, -2, "groupIndex");
  return 1;
}

int FixtureSetFilterData(lua_State* state) {
  // Checked outside the scope, so a non-fixture argument 1 raises the plain argument error.
  b2Fixture* fixture = CheckFixture(state);
  // A metamethod of the description that fails reaches the script as this
  // call's error, and the filter is left as it was.
  return VK50::LuaCallRaisingScriptErrors(state, [state, fixture](const VK50::TLuaScriptErrorScope& scope) {
    Tb2fixtureUserData* entry = fixture != nullptr ? GetFixtureEntry(fixture) : nullptr;
    // A detached object or a non-table argument 2 does nothing.
    if (entry == nullptr || !lua_istable(state, 2)) return 0;
    // ReadFilterDef fills a copy of the current filter from the table.
    b2Filter filter = fixture->GetFilterData();
    {
      lua_pushvalue(state, 2);
      // The table wrapper takes the pushed copy and is released at the closing brace, before any
      // fixture is changed.
      const TLuaTable table(state);
      ReadFilterDef(filter, table);
    }
    if (scope.Failed()) return 0;
    // Every fixture of the group takes the same filter.
    for (b2Fixture* each : entry->GetFixtures()) each->SetFilterData(filter);
    return 0;
  });
}

// Used as __newindex, so assigning a field of a fixture object is silently dropped.
int IgnoreAssignment(lua_State*) { return 0; }

const luaL_Reg kFixtureMethodTable[] = {
    {"GetName", FixtureGetName},
    {"GetBody", FixtureGetBody},
    {"GetDensity", FixtureGetDensity},
    {"SetDensity", FixtureSetDensity},
    {"GetFriction", FixtureGetFriction},
    {"SetFriction", FixtureSetFriction},
    {"GetRestitution", FixtureGetRestitution},
    {"SetRestitution", FixtureSetRestitution},
    {"IsSensor", FixtureIsSensor},
    {"SetSensor", FixtureSetSensor},
    {"GetFilterData", FixtureGetFilterData},
    {"SetFilterData", FixtureSetFilterData},
    {nullptr, nullptr},
};

}  // namespace

void RegisterBodyMetatable(lua_State* state) {
  // Body objects hide their metatable: getmetatable answers true.
  RegisterMethodsMetatable(state, kBodyMeta, kBodyMethods, kBodyMethodTable, true);
}

void RegisterFixtureMetatable(lua_State* state) {
  TLuaStackGuard guard(state);
  luaL_newmetatable(state, kFixtureMeta);
  SetFunctions(state, kFixtureMethodTable);
  lua_pushvalue(state, -1);
  // __index is the metatable itself, so methods are found directly and fixture objects have no
  // property table.
  VK50::LuaRawSetField(state, -2, "__index");
  lua_pushcfunction(state, IgnoreAssignment);
  VK50::LuaRawSetField(state, -2, "__newindex");
  lua_pushvalue(state, -1);
  // getmetatable answers the metatable itself, unlike for body objects.
  VK50::LuaRawSetField(state, -2, "__metatable");
}

}  // namespace b2Lua
