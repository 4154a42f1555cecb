/*
 * Binds Lua globals that set one item's angle, alpha, zoom and shift. Each global is a C closure
 * whose single upvalue is the item's raw pointer, read back by Upvalue on every call.
 * BindItemSetters always clears all four names first. A target of neither item kind therefore
 * leaves them all nil, and an extended item leaves SetThisItemShift nil.
 */
#include "game/core/ItemSetters.h"

#include <cmath>

#include "core/script/TLuaObjectWrapper.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

namespace {

// Converts the script's degrees to radians; for example, 90 gives about 1.5708.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr const char* kSetterNames[] = {"SetThisItemAngle", "SetThisItemAlpha", "SetThisItemZoom", "SetThisItemShift"};

float Arg(lua_State* state, int index) { return static_cast<float>(VK50::LuaNumberAt(state, index)); }

template <typename Item>
Item* Upvalue(lua_State* state) {
  // The light userdata carries no type, so Item must be the class the pointer was bound as. Bind
  // pairs each template instance with a pointer cast to that same class.
  return static_cast<Item*>(lua_touserdata(state, lua_upvalueindex(1)));
}

template <typename Item>
int SetAngle(lua_State* state) {
  Upvalue<Item>(state)->SetAngle(Arg(state, 1) * kDegreesToRadians);
  return 0;
}

template <typename Item>
int SetAlpha(lua_State* state) {
  // A negative alpha turns positive (-0.5 becomes 0.5), and nothing is clamped, so 2 stays 2.
  Upvalue<Item>(state)->SetAlpha(std::fabs(Arg(state, 1)));
  return 0;
}

template <typename Item>
int SetZoom(lua_State* state) {
  Upvalue<Item>(state)->SetZoom(Arg(state, 1));
  return 0;
}

int SetShift(lua_State* state) {
  Upvalue<TGameItem>(state)->SetShift(Arg(state, 1), Arg(state, 2));
  return 0;
}

// lua_pushcclosure pops the pushed item pointer into the closure's single upvalue. lua_setglobal
// then pops the closure into the named global, leaving the stack as it was.
void Bind(lua_State* state, const char* name, void* item, lua_CFunction function) {
  lua_pushlightuserdata(state, item);
  lua_pushcclosure(state, function, 1);
  lua_setglobal(state, name);
}

}  // namespace

void UnbindItemSetters(lua_State* state) {
  for (const char* name : kSetterNames) {
    lua_pushnil(state);
    lua_setglobal(state, name);
  }
}

void BindItemSetters(lua_State* state, VK50::TWindow* target) {
  // Clearing first ensures that a closure bound to an earlier target never outlives a switch to a
  // target of another kind.
  UnbindItemSetters(state);
  if (TGameItem* item = TGameItem::Cast(target)) {
    Bind(state, "SetThisItemAngle", item, &SetAngle<TGameItem>);
    Bind(state, "SetThisItemAlpha", item, &SetAlpha<TGameItem>);
    Bind(state, "SetThisItemZoom", item, &SetZoom<TGameItem>);
    Bind(state, "SetThisItemShift", item, &SetShift);
  } else if (TGameItemEx* itemEx = TGameItemEx::Cast(target)) {
    Bind(state, "SetThisItemAngle", itemEx, &SetAngle<TGameItemEx>);
    Bind(state, "SetThisItemAlpha", itemEx, &SetAlpha<TGameItemEx>);
    Bind(state, "SetThisItemZoom", itemEx, &SetZoom<TGameItemEx>);
  }
}
