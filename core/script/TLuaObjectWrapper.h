// Handles that keep Lua values (tables, functions, anything) alive for engine
// code across calls. The value lives in the Lua registry under a light
// userdata holding the wrapper's own address, never on a stack, so a wrapper
// costs no stack slot and can be used between or inside Lua calls.
//
// Rules for callers:
// - Main thread only (all Lua runs there).
// - A wrapper is never moved or copied bytewise: its address is its key. A
//   copy is a new wrapper with its own entry holding the same value.
// - Destroy every wrapper before its Lua state is closed (a coroutine it
//   was made on is kept for it). A wrapper handed to
//   a script (AttachToScript, TLuaTable::CreateFromStack) belongs to it and
//   lives only until the script next runs.
// - Every accessor restores the stack depth it found, whether it succeeds or
//   not (Push and PushField/PushIndex excepted, as said below). Getters never
//   raise a Lua error for a field of the wrong type: they give 0, the empty
//   text or null, and the caller's default for a missing (nil) field.
// - Table operations use ordinary Lua indexing (metamethods take part). A
//   TLuaTable wrapping a value that is not a table (the binding template does
//   not check its arguments) reads nil from it and ignores stores, unless its
//   metatable handles indexing; it never raises Lua's indexing error past
//   the C++ caller. A metamethod runs as LuaScriptAccess.h says: its error
//   or yield makes the read answer nil (the assignment do nothing) and
//   reaches the script through the binding the access runs under.
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"

namespace VK50 {

class TLuaTable;
class TLuaFunction;

// Sets the stack of a state back to the depth it had when the guard was made.
class TLuaStackGuard {
 public:
  explicit TLuaStackGuard(lua_State* state) : mState(state), mDepth(lua_gettop(state)) {}
  ~TLuaStackGuard() { lua_settop(mState, mDepth); }
  TLuaStackGuard(const TLuaStackGuard&) = delete;
  TLuaStackGuard& operator=(const TLuaStackGuard&) = delete;

 private:
  lua_State* mState;
  std::int32_t mDepth;
};

class TLuaObjectWrapper {
 public:
  // Takes the value on top of the state's stack into the registry and pops it.
  explicit TLuaObjectWrapper(lua_State* state);
  TLuaObjectWrapper(const TLuaObjectWrapper& other);
  TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;
  virtual ~TLuaObjectWrapper();

  lua_State* GetLuaState() const { return mState; }

  // Pushes the wrapped value (stack +1).
  void Push() const;
  TString ToString() const;
  double ToNumber() const;
  std::int32_t GetLength() const;
  bool IsNumber() const;
  bool ToBool() const;
  std::int32_t GetType() const;
  TLuaTable* GetTable(const TString& name) const;
  // Hands the wrapper to the root script named by the state's "_SCRIPT",
  // which deletes it when it next runs; without a script the wrapper stays
  // the caller's.
  void AttachToScript();

 protected:
  // registry[key] = value on top (popped).
  void StoreTop();
  // Pushes the value of a field (or entry) of the wrapped value, nil
  // included; the caller's guard restores the stack.
  void PushFieldValue(const char* name) const;
  void PushIndexValue(double index) const;
  // Pushes the value for an assignment; false when it cannot take one.
  bool PushForAssignment() const;

  lua_State* mState;

 private:
  // A wrapper made on a coroutine keeps that coroutine alive in the
  // registry as long as it lives: the coroutine may end (by an error too)
  // and be dropped by the script while a window made there still holds its
  // values, and every use of the wrapper goes through its state.
  void AnchorState();
  bool mAnchored = false;
};

class TLuaTable : public TLuaObjectWrapper {
 public:
  explicit TLuaTable(lua_State* state) : TLuaObjectWrapper(state) {}
  TLuaTable(const TLuaTable& other) = default;
  ~TLuaTable() override = default;

  static TLuaTable* NewTable(lua_State* state);
  // Wraps a copy of the value at the index (any type) and attaches the
  // wrapper to the script: the caller must not delete it.
  static TLuaTable* CreateFromStack(lua_State* state, int index);
  // {x = x, y = y}
  static TLuaTable* Create(lua_State* state, std::int32_t x, std::int32_t y);

  // Pushes the field's value and answers true when it is not nil; a nil is
  // popped again. The caller restores the stack.
  bool PushField(const char* name) const;
  bool PushIndex(double index) const;

  double GetNumber(const char* name, double defaultValue) const;
  double GetNumberAt(double index, double defaultValue) const;
  TString GetString(const char* name, const TString& defaultValue) const;
  TString GetStringAt(double index, const TString& defaultValue) const;
  bool GetBool(const char* name, bool defaultValue) const;
  // New wrappers (the caller deletes them), or null for another type.
  TLuaTable* GetTable(const char* name) const;
  TLuaTable* GetTableAt(double index) const;
  TLuaFunction* GetFunction(const char* name) const;
  TVec4 GetVec4At(double index, const TVec4& defaultValue) const;
  bool HasSourceZoom() const;

  void SetNumber(const TString& key, double value);
  void SetString(const TString& key, const TString& value);
  void SetStringAt(double index, const TString& value);
  // Both wrappers must belong to the same state.
  void SetObject(const TString& key, const TLuaObjectWrapper& other);
  void SetIndexObject(double index, const TLuaObjectWrapper& other);

  // One traversal step. Start with key = null; each call answers a new value
  // wrapper (the caller deletes it) and replaces key by the next key wrapper
  // (deleting the one given); at the end answers null and key is null. A
  // caller that stops early deletes the current key itself. No new keys may
  // be assigned to the table during a traversal.
  TLuaObjectWrapper* Next(TLuaObjectWrapper*& key) const;

 private:
  // Wraps the value on top when it has the type, else answers null.
  template <typename TWrapper>
  TWrapper* WrapTopIf(int type) const;
};

class TLuaFunction : public TLuaObjectWrapper {
 public:
  explicit TLuaFunction(lua_State* state) : TLuaObjectWrapper(state) {}
  TLuaFunction(const TLuaFunction& other) = default;
  ~TLuaFunction() override = default;

  // Calls the function with the argCount values on top of the wrapper's
  // state through the state's script; results are left on that state. A
  // wrapped value that is not a function does nothing (the arguments stay).
  void Call(int resultCount, int argCount);
};

// Number of a value at an index by the engine's rule: a number or a string
// Lua converts to one, else 0.
double LuaNumberAt(lua_State* state, int index);

}  // namespace VK50
