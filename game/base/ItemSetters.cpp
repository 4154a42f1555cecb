/*
 * Installs the Lua item setters as global C closures. Each closure carries its own copy of the
 * item's live handle in a userdata upvalue and reads the window through it on every call, so a
 * closure that outlives its item does nothing. The userdata's metatable destroys that copy when
 * Lua collects the block.
 */
#include "game/base/ItemSetters.h"

#include <cmath>
#include <new>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TScalar.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TWindowRGBA.h"

namespace {

constexpr const char* kHandleMeta = "TWindowRGBA.LiveHandle";

float Arg(lua_State* state, int index) { return static_cast<float>(VK50::LuaNumberAt(state, index)); }

// The window the closure's handle names, or null once it is destroyed.
TWindowRGBA* Target(lua_State* state) {
  auto* handle = static_cast<TWindowRGBA::TLiveHandle*>(lua_touserdata(state, lua_upvalueindex(1)));
  // Dereferencing the handle gives the window pointer it shares, which is null once the item is
  // gone.
  return handle != nullptr ? **handle : nullptr;
}

int CollectHandle(lua_State* state) {
  auto* handle = static_cast<TWindowRGBA::TLiveHandle*>(lua_touserdata(state, 1));
  // Runs the handle's destructor in place, balancing the placement new in Bind; Lua frees the
  // memory block itself.
  if (handle != nullptr) handle->~shared_ptr();
  return 0;
}

int SetAngle(lua_State* state) {
  // Converts degrees to radians in double precision; example: 90 gives about 1.5708.
  const float radians = static_cast<float>(static_cast<double>(Arg(state, 1)) * VK50::kPiDouble / 180.0);
  if (TWindowRGBA* window = Target(state)) window->SetItemAngle(radians);
  return 0;
}

int SetAlpha(lua_State* state) {
  const float alpha = Arg(state, 1);
  TWindowRGBA* window = Target(state);
  // Only NaN is refused; a negative alpha is used as its absolute value, so -0.5 sets 0.5.
  if (window != nullptr && AreScriptNumbers("SetThisItemAlpha", {alpha})) window->SetAlpha(std::fabs(alpha));
  return 0;
}

int SetZoom(lua_State* state) {
  if (TWindowRGBA* window = Target(state)) window->SetItemZoom(Arg(state, 1));
  return 0;
}

int SetShift(lua_State* state) {
  const float x = Arg(state, 1);
  const float y = Arg(state, 2);
  TWindowRGBA* window = Target(state);
  // A NaN in either coordinate refuses the whole shift.
  if (window != nullptr && AreScriptNumbers("SetThisItemShift", {x, y})) window->SetItemShift(x, y);
  return 0;
}

void Bind(lua_State* state, const char* name, const TWindowRGBA::TLiveHandle& handle, lua_CFunction function) {
  void* block = lua_newuserdata(state, sizeof(TWindowRGBA::TLiveHandle));
  new (block) TWindowRGBA::TLiveHandle(handle);
  // The metatable is created once per Lua state and reused afterwards, so __gc is set only on the
  // first call.
  if (luaL_newmetatable(state, kHandleMeta) != 0) {
    lua_pushcfunction(state, &CollectHandle);
    VK50::LuaRawSetField(state, -2, "__gc");
  }
  lua_setmetatable(state, -2);
  // The stack holds the userdata on top, and the closure takes it as its single upvalue.
  lua_pushcclosure(state, function, 1);
  VK50::LuaRawSetGlobal(state, name);
}

}  // namespace

bool AreScriptNumbers(const char* function, std::initializer_list<double> values) {
  for (const double value : values) {
    if (std::isnan(value)) {
      // Only the first NaN is logged; the check stops there.
      VK50::Log(VK50::FormatString("ERROR: %s: refused a value that is not a number", function));
      return false;
    }
  }
  return true;
}

void BindItemSetters(lua_State* state, VK50::TWindow* target) {
  TWindowRGBA* item = TWindowRGBA::Cast(target);
  const TWindowRGBA::TItemShape shape = item != nullptr ? item->GetItemShape() : TWindowRGBA::TItemShape::kNone;
  // A null target, or an item with no shape, returns before any global is touched.
  if (shape == TWindowRGBA::TItemShape::kNone) return;
  Bind(state, "SetThisItemAngle", item->GetLiveHandle(), &SetAngle);
  Bind(state, "SetThisItemAlpha", item->GetLiveHandle(), &SetAlpha);
  Bind(state, "SetThisItemZoom", item->GetLiveHandle(), &SetZoom);
  if (shape == TWindowRGBA::TItemShape::kPicture) Bind(state, "SetThisItemShift", item->GetLiveHandle(), &SetShift);
}
