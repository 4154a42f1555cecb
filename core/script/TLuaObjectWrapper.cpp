/*
 * Each wrapper keeps its Lua value in the registry, keyed by its own address. A wrapper made on a
 * coroutine also keeps that coroutine there, under its address plus one. Every access first pushes
 * the value with Push. It indexes the value only after Indexable shows that Lua's indexing will
 * not raise, and it goes through LuaProtectedGet or LuaProtectedSet. A TLuaStackGuard then
 * restores the stack depth. TLuaTable builds typed getters, setters and traversal on these pushes
 * and hands out new wrappers, which the caller deletes, or the root script deletes after
 * AttachToScript.
 */
#include "core/script/TLuaObjectWrapper.h"

#include <new>

#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/TScript.h"

namespace VK50 {

double LuaNumberAt(lua_State* state, int index) {
  // lua_tonumber already gives 0 for anything that is not a number or a
  // convertible string.
  return lua_tonumber(state, index);
}

namespace {


// Whether the value at the index can be indexed for the event ("__index" or
// "__newindex") without Lua's indexing error: a table, or a value whose
// metatable handles the event. The error would unwind past the C++ caller.
bool Indexable(lua_State* state, int index, const char* event) {
  if (lua_istable(state, index)) return true;
  // luaL_getmetafield pushes the field only when it finds one, so the pop is needed only on that
  // path.
  if (!luaL_getmetafield(state, index, event)) return false;
  lua_pop(state, 1);
  return true;
}

}  // namespace

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mState(state) {
  // The value is stored while it is still on top; AnchorState would otherwise push the thread
  // above it.
  StoreTop();
  AnchorState();
}

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other) : mState(other.mState) {
  // The copy stores the other's value under its own address, so the two registry entries are
  // independent and destroying either one leaves the other.
  other.Push();
  StoreTop();
  AnchorState();
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
  // Storing nil under this wrapper's key removes its registry entry, which lets the value be
  // collected.
  lua_pushnil(mState);
  StoreTop();
  if (mAnchored) {
    // The state goes on living until the next collection; nothing uses it
    // after this.
    lua_pushlightuserdata(mState, reinterpret_cast<char*>(this) + 1);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
  }
}

void TLuaObjectWrapper::AnchorState() {
  // The main thread lives as long as the registry: only a coroutine needs
  // the anchor, under a key of its own beside the value's.
  if (lua_pushthread(mState) == 1) {
    lua_pop(mState, 1);
    return;
  }
  lua_pushlightuserdata(mState, reinterpret_cast<char*>(this) + 1);
  // The key moves below the thread, so rawset stores registry[key] = thread and pops both.
  lua_insert(mState, -2);
  lua_rawset(mState, LUA_REGISTRYINDEX);
  mAnchored = true;
}

void TLuaObjectWrapper::StoreTop() {
  // With the value on top, this becomes registry[this] = value and pops the value. With nil on
  // top, it deletes the entry.
  lua_pushlightuserdata(mState, this);
  lua_insert(mState, -2);
  lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const {
  lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
  // A key whose entry is gone reads nil.
  lua_rawget(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::PushFieldValue(const char* name) const {
  Push();
  // Without this check, a non-table value with no "__index" would raise Lua's indexing error
  // through the C++ frames; such a value reads nil instead.
  if (Indexable(mState, -1, "__index")) {
    lua_pushstring(mState, name);
    LuaProtectedGet(mState);
  } else {
    lua_pushnil(mState);
  }
  // Removing the wrapped value below the result leaves exactly one new slot: the field's value.
  lua_remove(mState, -2);
}

void TLuaObjectWrapper::PushIndexValue(double index) const {
  Push();
  if (Indexable(mState, -1, "__index")) {
    lua_pushnumber(mState, index);
    LuaProtectedGet(mState);
  } else {
    lua_pushnil(mState);
  }
  lua_remove(mState, -2);
}

bool TLuaObjectWrapper::PushForAssignment() const {
  Push();
  // The value stays pushed whether or not it can take the assignment; the caller's guard removes
  // it.
  return Indexable(mState, -1, "__newindex");
}

TString TLuaObjectWrapper::ToString() const {
  TLuaStackGuard guard(mState);
  Push();
  return LuaTextAt(mState, -1);
}

double TLuaObjectWrapper::ToNumber() const {
  TLuaStackGuard guard(mState);
  Push();
  return LuaNumberAt(mState, -1);
}

std::int32_t TLuaObjectWrapper::GetLength() const {
  TLuaStackGuard guard(mState);
  Push();
  // lua_objlen turns a number into its text in this (pushed) slot.
  return static_cast<std::int32_t>(lua_objlen(mState, -1));
}

bool TLuaObjectWrapper::IsNumber() const {
  TLuaStackGuard guard(mState);
  Push();
  return lua_isnumber(mState, -1) != 0;
}

bool TLuaObjectWrapper::ToBool() const {
  TLuaStackGuard guard(mState);
  Push();
  return lua_toboolean(mState, -1) != 0;
}

std::int32_t TLuaObjectWrapper::GetType() const {
  TLuaStackGuard guard(mState);
  Push();
  return lua_type(mState, -1);
}

TLuaTable* TLuaObjectWrapper::GetTable(const TString& name) const {
  TLuaStackGuard guard(mState);
  PushFieldValue(name.Data());
  if (!lua_istable(mState, -1)) return nullptr;
  // The TLuaTable constructor takes the table on top. A value that is not a table, or a failed
  // nothrow allocation, answers null.
  return new (std::nothrow) TLuaTable(mState);
}

void TLuaObjectWrapper::AttachToScript() {
  TLuaStackGuard guard(mState);
  LuaRawGetGlobal(mState, "_SCRIPT");
  // A light userdata normally; the block of a full userdata is accepted too.
  TScript* script = TScript::FromTop(mState);
  if (script != nullptr) script->AddWrapper(this);
}

template <typename TWrapper>
TWrapper* TLuaTable::WrapTopIf(int type) const {
  // On a mismatch the value stays on top, and the caller's guard removes it.
  if (lua_type(mState, -1) != type) return nullptr;
  return new (std::nothrow) TWrapper(mState);
}

TLuaTable* TLuaTable::NewTable(lua_State* state) {
  TLuaStackGuard guard(state);
  lua_newtable(state);
  // The constructor pops the new table, so the guard has nothing left to undo.
  return new (std::nothrow) TLuaTable(state);
}

TLuaTable* TLuaTable::CreateFromStack(lua_State* state, int index) {
  TLuaStackGuard guard(state);
  // A copy goes on top, so the value at index stays where the caller put it.
  lua_pushvalue(state, index);
  auto* table = new (std::nothrow) TLuaTable(state);
  // A failed allocation answers null and attaches nothing.
  if (table != nullptr) table->AttachToScript();
  return table;
}

TLuaTable* TLuaTable::Create(lua_State* state, std::int32_t x, std::int32_t y) {
  TLuaStackGuard guard(state);
  LuaPushVec2(state, x, y);
  return new (std::nothrow) TLuaTable(state);
}

bool TLuaTable::PushField(const char* name) const {
  PushFieldValue(name);
  // Only nil counts as missing; false and every other value stay pushed for the getter.
  if (!lua_isnil(mState, -1)) return true;
  lua_pop(mState, 1);
  return false;
}

bool TLuaTable::PushIndex(double index) const {
  PushIndexValue(index);
  if (!lua_isnil(mState, -1)) return true;
  lua_pop(mState, 1);
  return false;
}

double TLuaTable::GetNumber(const char* name, double defaultValue) const {
  TLuaStackGuard guard(mState);
  if (!PushField(name)) return defaultValue;
  // Example: a field holding "2.5" reads 2.5, a table reads 0, and a missing field reads
  // defaultValue.
  return LuaNumberAt(mState, -1);
}

double TLuaTable::GetNumberAt(double index, double defaultValue) const {
  TLuaStackGuard guard(mState);
  if (!PushIndex(index)) return defaultValue;
  return LuaNumberAt(mState, -1);
}

TString TLuaTable::GetString(const char* name, const TString& defaultValue) const {
  TLuaStackGuard guard(mState);
  if (!PushField(name)) return defaultValue;
  return LuaTextAt(mState, -1);
}

TString TLuaTable::GetStringAt(double index, const TString& defaultValue) const {
  TLuaStackGuard guard(mState);
  if (!PushIndex(index)) return defaultValue;
  return LuaTextAt(mState, -1);
}

bool TLuaTable::GetBool(const char* name, bool defaultValue) const {
  TLuaStackGuard guard(mState);
  if (!PushField(name)) return defaultValue;
  // A false field answers false, not the default, because only nil counts as missing.
  return lua_toboolean(mState, -1) != 0;
}

TLuaTable* TLuaTable::GetTable(const char* name) const {
  TLuaStackGuard guard(mState);
  PushFieldValue(name);
  return WrapTopIf<TLuaTable>(LUA_TTABLE);
}

TLuaTable* TLuaTable::GetTableAt(double index) const {
  TLuaStackGuard guard(mState);
  PushIndexValue(index);
  return WrapTopIf<TLuaTable>(LUA_TTABLE);
}

TLuaFunction* TLuaTable::GetFunction(const char* name) const {
  TLuaStackGuard guard(mState);
  PushFieldValue(name);
  return WrapTopIf<TLuaFunction>(LUA_TFUNCTION);
}

TVec4 TLuaTable::GetVec4At(double index, const TVec4& defaultValue) const {
  TLuaTable* inner = GetTableAt(index);
  // A non-table entry gives the whole default. Otherwise each missing component takes its own
  // default: {1, 2} with default (0, 0, 0, 1) gives (1, 2, 0, 1).
  if (inner == nullptr) return defaultValue;
  TVec4 result(static_cast<float>(inner->GetNumberAt(1, defaultValue.x)),
               static_cast<float>(inner->GetNumberAt(2, defaultValue.y)),
               static_cast<float>(inner->GetNumberAt(3, defaultValue.z)),
               static_cast<float>(inner->GetNumberAt(4, defaultValue.w)));
  // GetTableAt handed over a new wrapper, so it is deleted here.
  delete inner;
  return result;
}

bool TLuaTable::HasSourceZoom() const {
  TLuaStackGuard guard(mState);
  // Any non-nil field, false included, counts as present.
  return PushField("sourceZoom");
}

void TLuaTable::SetNumber(const TString& key, double value) {
  TLuaStackGuard guard(mState);
  // LuaProtectedSet expects the wrapped value, then the key, then the value. A value that cannot
  // take a store returns with only its pushed copy, which the guard drops.
  if (!PushForAssignment()) return;
  lua_pushstring(mState, key.Data());
  lua_pushnumber(mState, value);
  LuaProtectedSet(mState);
}

void TLuaTable::SetString(const TString& key, const TString& value) {
  TLuaStackGuard guard(mState);
  if (!PushForAssignment()) return;
  lua_pushstring(mState, key.Data());
  lua_pushstring(mState, value.Data());
  LuaProtectedSet(mState);
}

void TLuaTable::SetStringAt(double index, const TString& value) {
  TLuaStackGuard guard(mState);
  if (!PushForAssignment()) return;
  lua_pushnumber(mState, index);
  lua_pushstring(mState, value.Data());
  LuaProtectedSet(mState);
}

void TLuaTable::SetObject(const TString& key, const TLuaObjectWrapper& other) {
  TLuaStackGuard guard(mState);
  if (!PushForAssignment()) return;
  lua_pushstring(mState, key.Data());
  other.Push();
  LuaProtectedSet(mState);
}

void TLuaTable::SetIndexObject(double index, const TLuaObjectWrapper& other) {
  TLuaStackGuard guard(mState);
  if (!PushForAssignment()) return;
  lua_pushnumber(mState, index);
  other.Push();
  LuaProtectedSet(mState);
}

TLuaObjectWrapper* TLuaTable::Next(TLuaObjectWrapper*& key) const {
  TLuaStackGuard guard(mState);
  // Stack: the table, then the previous key, or nil to start the traversal.
  Push();
  if (key != nullptr) {
    key->Push();
    // The old key wrapper is deleted once its value is on the stack, so the caller's pointer is
    // invalid from here on, whatever the outcome.
    delete key;
  } else {
    lua_pushnil(mState);
  }
  key = nullptr;
  // Lua's traversal reads any value as a table: only tables are walked.
  if (!lua_istable(mState, -2) || !LuaProtectedNext(mState, -2)) return nullptr;
  // After a step the stack ends with the next key and then its value. The value wrapper is built
  // first because each constructor takes the top slot.
  auto* value = new (std::nothrow) TLuaObjectWrapper(mState);
  if (value == nullptr) return nullptr;
  key = new (std::nothrow) TLuaObjectWrapper(mState);
  // If the key wrapper cannot be allocated, the value wrapper is freed and key stays null, which
  // looks to the caller like the end of the traversal.
  if (key == nullptr) {
    delete value;
    return nullptr;
  }
  return value;
}

}  // namespace VK50
