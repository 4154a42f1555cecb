// The Lua module "box2d": create functions that tag description tables with
// their Box2D type, the read-only table box2d.world listing the live physics
// fields by window name, and the field objects' methods (metatable "box2d").
// The body and fixture objects are PhysicsUserData.h.
//
// A field object whose field is destroyed stays in scripts' hands: its
// methods then do nothing and answer nothing. Main thread only; the state is
// the GUI script's.
#pragma once

#include <lua.hpp>

// Registers the module and the metatables "box2d", "box2d.b2body" and
// "box2d.b2fixture" in the state; stack unchanged.
void RegisterBox2dModule(lua_State* state);
