#include "core/gui/TWindowStyle.h"

#include <cmath>
#include <limits>
#include <new>

#include <lua.hpp>

#include "core/foundation/TruncateToInt32.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScript.h"

namespace VK50 {

namespace {

// With a table on top of the stack: pushes the key's value from it, else
// from "gCurrentDefaultStyle" and its "parent" chain, and answers true; or
// leaves the stack as it was and answers false. A value on top that is not
// a table has the key looked up in the globals instead, raw as the engine's
// other global lookups. The tables are the script's: their metamethods run
// as LuaScriptAccess.h says (this state may be one no protected call runs
// on).
bool Find(lua_State* state, const char* key) {
  bool pushedStyle = false;
  for (;;) {
    if (lua_istable(state, -1)) {
      LuaProtectedGetField(state, -1, key);
    } else {
      LuaRawGetGlobal(state, key);
    }
    if (!lua_isnil(state, -1)) {
      if (pushedStyle) lua_replace(state, -2);
      return true;
    }
    lua_pop(state, 1);
    if (!pushedStyle) {
      LuaRawGetGlobal(state, "gCurrentDefaultStyle");
      pushedStyle = true;
    } else {
      LuaProtectedGetField(state, -1, "parent");
      lua_replace(state, -2);
    }
    if (!lua_istable(state, -1)) {
      lua_pop(state, 1);
      return false;
    }
  }
}

// One key looked up: the value lies on top of the stack while Found, and
// the stack goes back to its depth when the lookup ends.
class TStyleLookup {
 public:
  TStyleLookup(const TLuaTable* table, const TString& key)
      : mState(table != nullptr ? table->GetLuaState() : nullptr), mDepth(mState ? lua_gettop(mState) : 0) {
    if (mState == nullptr) return;
    table->Push();
    mFound = Find(mState, key.Data());
  }
  ~TStyleLookup() {
    if (mState != nullptr) lua_settop(mState, mDepth);
  }
  TStyleLookup(const TStyleLookup&) = delete;
  TStyleLookup& operator=(const TStyleLookup&) = delete;

  bool Found() const { return mFound; }
  lua_State* State() const { return mState; }

 private:
  lua_State* mState;
  int mDepth;
  bool mFound = false;
};

}  // namespace

bool TWindowStyle::Has(const TString& key) const { return TStyleLookup(mTable, key).Found(); }

bool TWindowStyle::GetBool(const TString& key, bool defaultValue) const {
  TStyleLookup lookup(mTable, key);
  if (!lookup.Found()) return defaultValue;
  return PopBool(lookup.State());
}

double TWindowStyle::GetNumber(const TString& key, double defaultValue) const {
  TStyleLookup lookup(mTable, key);
  if (!lookup.Found()) return defaultValue;
  return LuaNumberAt(lookup.State(), -1);
}

std::int32_t TWindowStyle::GetInt(const TString& key, std::int32_t defaultValue) const {
  // Description tables are outside data: a value beyond the 32-bit range (or
  // not a number) must not reach a plain conversion, whose result is undefined.
  return TruncateToInt32(GetNumber(key, static_cast<double>(defaultValue)));
}

TString TWindowStyle::GetString(const TString& key, const TString& defaultValue) const {
  TStyleLookup lookup(mTable, key);
  if (!lookup.Found()) return defaultValue;
  return LuaUtils::ToString(lookup.State(), -1);
}

TColor TWindowStyle::GetColor(const TString& key, const TColor& defaultValue) const {
  TStyleLookup lookup(mTable, key);
  if (!lookup.Found()) return defaultValue;
  TColor color;
  GetFloat4Args(lookup.State(), color.r, color.g, color.b, color.a);
  return color;
}

TLuaFunction* TWindowStyle::GetFunction(const TString& key) const {
  TStyleLookup lookup(mTable, key);
  if (!lookup.Found()) return nullptr;
  return new (std::nothrow) TLuaFunction(lookup.State());
}

TLuaTable* TWindowStyle::GetTable(const TString& key) const {
  TStyleLookup lookup(mTable, key);
  if (!lookup.Found()) return nullptr;
  return new (std::nothrow) TLuaTable(lookup.State());
}

}  // namespace VK50
