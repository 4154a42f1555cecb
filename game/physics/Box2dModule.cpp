/*
 * Installs the box2d script module and gives each physics field its script object.
 * RegisterBox2dModule puts the module table, its create functions and the world table into the
 * state, and registers the field, body and fixture metatables. CreateLuaObject later looks up the
 * registry tables stored there, and skips the matching entries when they are missing. A field's
 * object is a userdata box. Its property table, kept in the field methods table under the object,
 * exposes the read-only bodies table, and box2d.world lists the object under the field's name.
 * ReleaseLuaObject removes both entries and empties the box, so every Field function goes through
 * CheckField and returns early on null.
 */
#include "game/physics/Box2dModule.h"

#include "core/app/StepRecorder.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/LuaUtils.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/PhysicsDescription.h"
#include "game/physics/PhysicsLua.h"
#include "game/physics/PhysicsUserData.h"
#include "game/physics/TPhysicsField.h"

using VK50::TLuaStackGuard;
using VK50::TLuaTable;

namespace {

constexpr const char* kModuleName = "box2d";
// Registry name of the field objects' metatable. It has the same text as the global module name,
// but one lives in the registry and the other among the globals.
constexpr const char* kFieldMeta = "box2d";
// Registry key of the field methods table. Besides the methods, it maps each live field object to
// its property table {bodies = ...}; CreateLuaObject fills that entry and ReleaseLuaObject clears
// it.
constexpr const char* kFieldMethods = "box2d.field.index";
// The world table, kept here as well: the module's shadow table holds its
// values weakly.
constexpr const char* kWorldTable = "box2d.world";

// The create functions: argument 1 must be a table; the topmost argument
// gets the type and is answered.
int TagTable(lua_State* state, int type) {
  // The check runs outside the error scope, so a non-table argument 1 raises a plain argument
  // error. For example, createCircleShape({radius = 5}) answers that same table with its type
  // field set to kShapeCircle.
  luaL_checktype(state, 1, LUA_TTABLE);
  return VK50::LuaCallRaisingScriptErrors(state, [state, type](const VK50::TLuaScriptErrorScope&) {
    lua_pushnumber(state, type);
    VK50::LuaProtectedSetField(state, -2, "type");
    return 1;
  });
}

int CreateStaticBody(lua_State* state) { return TagTable(state, b2_staticBody); }
int CreateDynamicBody(lua_State* state) { return TagTable(state, b2_dynamicBody); }
// Unlike the other create functions, it only checks argument 1 and answers the topmost argument as
// it is, with no type field.
int CreateFixture(lua_State* state) {
  luaL_checktype(state, 1, LUA_TTABLE);
  return 1;
}
int CreateCircleShape(lua_State* state) { return TagTable(state, kShapeCircle); }
int CreatePolygonShape(lua_State* state) { return TagTable(state, kShapePolygon); }
int CreateEdgeShape(lua_State* state) { return TagTable(state, kShapeEdge); }
int CreateChainShape(lua_State* state) { return TagTable(state, kShapeChain); }
int CreateFrictionJoint(lua_State* state) { return TagTable(state, kFrictionJointType); }
int Debug(lua_State*) { return 0; }

const luaL_Reg kModuleFunctions[] = {
    {"debug", Debug},
    {"createStaticBody", CreateStaticBody},
    {"createDynamicBody", CreateDynamicBody},
    {"createFixture", CreateFixture},
    {"createCircleShape", CreateCircleShape},
    {"createPolygonShape", CreatePolygonShape},
    {"createEdgeShape", CreateEdgeShape},
    {"createChainShape", CreateChainShape},
    {"createFrictionJoint", CreateFrictionJoint},
    {nullptr, nullptr},
};

// The field argument 1 stands for: raises for anything but a field object,
// answers null once the field is gone. Called before any C++ object exists.
TPhysicsField* CheckField(lua_State* state) {
  return static_cast<TPhysicsField*>(VK50::LuaUtils::CheckObjectArg(state, TPhysicsField::GetTypeIdentity()));
}

int FieldDetachEntity(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  if (field != nullptr) field->DetachEntity(VK50::LuaUtils::ToString(state, 2), VK50::LuaUtils::ToString(state, 3));
  return 0;
}

// The vector is read first; a read that failed leaves the field as it was
// and is raised to the script once the method is done.
int FieldAttachEntity(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  if (field == nullptr) return 0;
  return VK50::LuaCallRaisingScriptErrors(state, [state, field](const VK50::TLuaScriptErrorScope& scope) {
    const b2Vec2 offset = ReadVec2(state, 4);
    if (!scope.Failed())
      field->AttachEntity(VK50::LuaUtils::ToString(state, 2), VK50::LuaUtils::ToString(state, 3), offset);
    return 0;
  });
}

int FieldGetGravity(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  if (field == nullptr) return 0;
  const b2Vec2 gravity = field->GetGravity();
  // Gravity is answered in world units with no pixel scaling, so gravity (0, -10) gives {x = 0, y
  // = -10}.
  return PushVec2Table(state, gravity);
}

int FieldSetGravity(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  if (field == nullptr) return 0;
  return VK50::LuaCallRaisingScriptErrors(state, [state, field](const VK50::TLuaScriptErrorScope& scope) {
    const b2Vec2 gravity = ReadVec2(state, 2);
    if (!scope.Failed()) field->SetGravity(gravity);
    return 0;
  });
}

int FieldGetAllowSleeping(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  if (field == nullptr) return 0;
  lua_pushboolean(state, field->GetAllowSleeping() ? 1 : 0);
  return 1;
}

int FieldSetAllowSleeping(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  // Lua truthiness decides: nil or a missing argument turns sleeping off, and any value but nil or
  // false turns it on.
  if (field != nullptr) field->SetAllowSleeping(lua_toboolean(state, 2) != 0);
  return 0;
}

int FieldWakeAllBodies(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  if (field != nullptr) field->WakeAllBodies();
  return 0;
}

int FieldToggleDebugDraw(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  if (field != nullptr) field->ToggleDebugDraw();
  return 0;
}

int FieldShowDebugDraw(lua_State* state) {
  TPhysicsField* field = CheckField(state);
  if (field != nullptr) field->SetDebugDraw(lua_toboolean(state, 2) != 0);
  return 0;
}

const luaL_Reg kFieldMethodTable[] = {
    {"DetachEntity", FieldDetachEntity},
    {"AttachEntity", FieldAttachEntity},
    {"GetGravity", FieldGetGravity},
    {"SetGravity", FieldSetGravity},
    {"GetAllowSleeping", FieldGetAllowSleeping},
    {"SetAllowSleeping", FieldSetAllowSleeping},
    {"WakeAllBodies", FieldWakeAllBodies},
    {"ToggleDebugDraw", FieldToggleDebugDraw},
    {"ShowDebugDraw", FieldShowDebugDraw},
    {nullptr, nullptr},
};

}  // namespace

void RegisterBox2dModule(lua_State* state) {
  VK50::RecordStep("RegisterBox2dModule");
  if (state == nullptr) return;
  // The guard restores the stack height on return, which discards the module table that is
  // deliberately left below the other pushes.
  TLuaStackGuard guard(state);
  // The read-only metatable and weak shadow tables come from here.
  VK50::LuaUtils::RegisterWeakValuesMeta(state);
  // The module table stays on the stack to the end. Its pushed copy is consumed by the global set,
  // and later the world table is stored into it.
  lua_newtable(state);
  SetFunctions(state, kModuleFunctions);
  VK50::LuaUtils::MakeReadOnly(state);
  lua_pushvalue(state, -1);
  VK50::LuaRawSetGlobal(state, kModuleName);
  // box2d.world: read-only, in the module's shadow table.
  lua_pushliteral(state, "world");
  lua_newtable(state);
  VK50::LuaUtils::MakeReadOnly(state);
  lua_pushvalue(state, -1);
  VK50::LuaRawSetField(state, LUA_REGISTRYINDEX, kWorldTable);
  VK50::LuaUtils::SetObjectField(state);
  // Field objects expose their metatable (hideMetatable is false), unlike body objects.
  RegisterMethodsMetatable(state, kFieldMeta, kFieldMethods, kFieldMethodTable, false);
  b2Lua::RegisterBodyMetatable(state);
  b2Lua::RegisterFixtureMetatable(state);
}

// If RegisterBox2dModule has not run on this state, PushRegistryTable fails and both the property
// entry and the world entry are skipped, though the box is still made.
void TPhysicsField::CreateLuaObject(lua_State* state) {
  if (state == nullptr) return;
  TLuaStackGuard guard(state);
  VK50::LuaUtils::NewUserData(state, this, kFieldMeta, GetTypeIdentity());
  mLuaObject = std::make_unique<VK50::TLuaObjectWrapper>(state);
  lua_newtable(state);
  VK50::LuaUtils::MakeReadOnly(state);
  mBodiesTable = std::make_unique<TLuaTable>(state);
  if (PushRegistryTable(state, kFieldMethods)) {
    mLuaObject->Push();
    // Stores methods[object] = {bodies = bodiesTable}, the property table in which the object's
    // __index finds "bodies"; the methods table is popped afterwards.
    lua_createtable(state, 0, 1);
    mBodiesTable->Push();
    VK50::LuaRawSetField(state, -2, "bodies");
    lua_rawset(state, -3);
    lua_pop(state, 1);
  }
  // The name is kept so that ReleaseLuaObject clears the same key. The world table holds one
  // object per name, so a second field with the same name replaces the entry, and releasing either
  // field clears it.
  mLuaName = GetName();
  if (PushRegistryTable(state, kWorldTable)) {
    lua_pushlstring(state, mLuaName.Data(), static_cast<std::size_t>(mLuaName.ByteLength()));
    mLuaObject->Push();
    VK50::LuaUtils::SetObjectField(state);
  }
}

void TPhysicsField::ReleaseLuaObject() {
  if (mLuaObject == nullptr) return;
  lua_State* state = mLuaObject->GetLuaState();
  TLuaStackGuard guard(state);
  mBodiesTable->Push();
  VK50::LuaUtils::ReleaseObject(state);
  lua_settop(state, lua_gettop(state) - 1);
  if (PushRegistryTable(state, kWorldTable)) {
    lua_pushlstring(state, mLuaName.Data(), static_cast<std::size_t>(mLuaName.ByteLength()));
    lua_pushnil(state);
    VK50::LuaUtils::SetObjectField(state);
    lua_settop(state, lua_gettop(state) - 2);
  }
  if (PushRegistryTable(state, kFieldMethods)) {
    mLuaObject->Push();
    lua_pushnil(state);
    // Removing methods[object] drops the field's property table, and with it the methods table's
    // hold on the bodies table.
    lua_rawset(state, -3);
    lua_pop(state, 1);
  }
  // Scripts may keep the object: its methods do nothing from now on.
  mLuaObject->Push();
  // An empty box makes CheckField answer null, so every field method returns early; mLuaObject
  // itself is kept.
  static_cast<VK50::TLuaObjectBox*>(lua_touserdata(state, -1))->object = nullptr;
  lua_pop(state, 1);
}

lua_State* TPhysicsField::GetLuaState() const { return mLuaObject != nullptr ? mLuaObject->GetLuaState() : nullptr; }

void TPhysicsField::PushBodiesTable(lua_State* state) const {
  // Pushes exactly one value: the bodies table only for the state it was made in, and nil for any
  // other state or before CreateLuaObject.
  if (mBodiesTable != nullptr && mBodiesTable->GetLuaState() == state) {
    mBodiesTable->Push();
  } else {
    lua_pushnil(state);
  }
}
