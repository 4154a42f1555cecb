/*
 * Provides script bindings for 3D game items and quad windows. Items are looked up by name in the
 * current game, and quads by name below the screen. A name that finds nothing makes the setters do
 * nothing, makes the getters push a zero vector and makes the quad calls return false. Every angle
 * arrives in degrees and passes through TGameItem3D::Radians before it reaches the item.
 */
#include "game/scene3d/Scene3DFunctions.h"

#include "core/gui/TWindow.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaUtils.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TGameBase.h"
#include "game/scene3d/TGameItem3D.h"
#include "game/scene3d/TWindow3D.h"

using VK50::TLuaTable;
using VK50::TString;
using VK50::TVec3;

namespace {

TVec3 VectorOf(const TLuaTable* table) {
  // A null table gives the vector (0, 0, 0).
  TVec3 v(0, 0, 0);
  if (table != nullptr) VK50::LuaUtils::GetVec3Fields(*table, v);
  return v;
}

// The name argument by the binding's rule: a string or a number's text.
TGameItem3D* ItemArg(lua_State* state) {
  // A number also counts as a string here. Any other argument type looks up the empty name.
  const char* text = lua_isstring(state, 1) ? lua_tostring(state, 1) : "";
  return FindItem3D(TString(text));
}

int PushVector(lua_State* state, const TVec3& v) {
  // This makes a new table sized for the three fields x, y and z, which are then stored with raw
  // sets.
  lua_createtable(state, 0, 3);
  lua_pushnumber(state, v.x);
  VK50::LuaRawSetField(state, -2, "x");
  lua_pushnumber(state, v.y);
  VK50::LuaRawSetField(state, -2, "y");
  lua_pushnumber(state, v.z);
  VK50::LuaRawSetField(state, -2, "z");
  return 1;
}

template <typename F>
void WithItem(const TString& name, F apply) {
  if (TGameItem3D* item = FindItem3D(name)) apply(*item);
}

}  // namespace

TGameItem3D* FindItem3D(const TString& name) {
  TGameBase* game = TGameBase::Get();
  // The result is null when no game exists or when the window found is not a 3D item.
  return game != nullptr ? TGameItem3D::Cast(FindWindowInGame(game, name)) : nullptr;
}

TWindow3D* FindQuad(const TString& name) { return TWindow3D::Cast(FindBelowScreen(name)); }

int GameItem3D_GetModelPosition(lua_State* state) {
  const TGameItem3D* item = ItemArg(state);
  // An unknown item gives {x=0, y=0, z=0} rather than nil.
  return PushVector(state, item != nullptr ? item->GetModelPosition() : TVec3(0, 0, 0));
}

int GameItem3D_GetScale(lua_State* state) {
  const TGameItem3D* item = ItemArg(state);
  return PushVector(state, item != nullptr ? item->GetScale() : TVec3(0, 0, 0));
}

void GameItem3D_SetModelPosition(TString name, TLuaTable* position) {
  WithItem(name, [&](TGameItem3D& item) {
    TVec3 v = item.GetModelPosition();
    // The update starts from the current position, and a null table writes that position back
    // unchanged.
    if (position != nullptr) VK50::LuaUtils::GetVec3(v, *position);
    item.SetModelPosition(v);
  });
}

void GameItem3D_SetScale(TString name, float scale) {
  // One number scales all three axes alike.
  WithItem(name, [&](TGameItem3D& item) { item.SetScale(TVec3(scale, scale, scale)); });
}

void GameItem3D_SetScaleVector(TString name, TLuaTable* scale) {
  // A null table sets the scale to zero on every axis.
  WithItem(name, [&](TGameItem3D& item) { item.SetScale(VectorOf(scale)); });
}

void GameItem3D_RotateX(TString name, float degrees) {
  WithItem(name, [&](TGameItem3D& item) { item.RotateX(TGameItem3D::Radians(degrees)); });
}

void GameItem3D_RotateY(TString name, float degrees) {
  WithItem(name, [&](TGameItem3D& item) { item.RotateY(TGameItem3D::Radians(degrees)); });
}

void GameItem3D_RotateZ(TString name, float degrees) {
  WithItem(name, [&](TGameItem3D& item) { item.RotateZ(TGameItem3D::Radians(degrees)); });
}

void GameItem3D_RotateAxis(TString name, TLuaTable* axis, float degrees) {
  WithItem(name, [&](TGameItem3D& item) { item.RotateAxis(VectorOf(axis), TGameItem3D::Radians(degrees)); });
}

void GameItem3D_SetRotationX(TString name, float degrees) {
  WithItem(name, [&](TGameItem3D& item) { item.SetRotationX(TGameItem3D::Radians(degrees)); });
}

void GameItem3D_SetRotationY(TString name, float degrees) {
  WithItem(name, [&](TGameItem3D& item) { item.SetRotationY(TGameItem3D::Radians(degrees)); });
}

void GameItem3D_SetRotationZ(TString name, float degrees) {
  // The rotation about z is set through SetAngle.
  WithItem(name, [&](TGameItem3D& item) { item.SetAngle(TGameItem3D::Radians(degrees)); });
}

void GameItem3D_SetRotationAxis(TString name, TLuaTable* axis, float degrees) {
  WithItem(name, [&](TGameItem3D& item) { item.SetRotationAxis(VectorOf(axis), TGameItem3D::Radians(degrees)); });
}

bool SetQuadImage(TString quad, TString image, bool reverse) {
  TWindow3D* window = FindQuad(quad);
  if (window == nullptr) return false;
  window->SetImage(image);
  // The image is set before the quad is rebuilt with the reverse flag.
  window->UpdateQuad(reverse);
  return true;
}

bool StartAniQuad(TString quad) {
  TWindow3D* window = FindQuad(quad);
  if (window == nullptr) return false;
  window->StartAnimation();
  return true;
}

bool RenderItemToQuad(TString quad, TString item) {
  TWindow3D* window = FindQuad(quad);
  if (window == nullptr) return false;
  window->RenderItemToQuad(item);
  return true;
}
