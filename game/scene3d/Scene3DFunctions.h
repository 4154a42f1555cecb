// The game controller's Lua functions of the 3D windows: the "GameItem3D_"
// family, which acts on a 3D item found by name below the game window
// (scene prefixes allowed), and the quad functions "SetQuadImage" and
// "RenderItemToQuad", which find a quad below the screen window.
//
// Angles are degrees. An unknown name or a window of another class does
// nothing: the getters then answer {x = 0, y = 0, z = 0} and the quad
// functions false. Vector arguments that are not tables read as nil fields.
// Main thread only.
#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"

namespace VK50 {
class TLuaTable;
}

class TGameItem3D;
class TWindow3D;

TGameItem3D* FindItem3D(const VK50::TString& name);
TWindow3D* FindQuad(const VK50::TString& name);

// (name) -> {x, y, z}.
int GameItem3D_GetModelPosition(lua_State* state);
int GameItem3D_GetScale(lua_State* state);
// Fields absent from the table keep their values.
void GameItem3D_SetModelPosition(VK50::TString name, VK50::TLuaTable* position);
void GameItem3D_SetScale(VK50::TString name, float scale);
void GameItem3D_SetScaleVector(VK50::TString name, VK50::TLuaTable* scale);
void GameItem3D_RotateX(VK50::TString name, float degrees);
void GameItem3D_RotateY(VK50::TString name, float degrees);
void GameItem3D_RotateZ(VK50::TString name, float degrees);
void GameItem3D_RotateAxis(VK50::TString name, VK50::TLuaTable* axis, float degrees);
void GameItem3D_SetRotationX(VK50::TString name, float degrees);
void GameItem3D_SetRotationY(VK50::TString name, float degrees);
void GameItem3D_SetRotationZ(VK50::TString name, float degrees);
void GameItem3D_SetRotationAxis(VK50::TString name, VK50::TLuaTable* axis, float degrees);

// The quad's image, then its animation prepared (reversed on request).
bool SetQuadImage(VK50::TString quad, VK50::TString image, bool reverse);
bool RenderItemToQuad(VK50::TString quad, VK50::TString item);
// "StartAniQuad": the quad's animation from its start; false without a quad.
bool StartAniQuad(VK50::TString quad);
