// The one template through which engine and game functions become Lua
// functions. LuaPushClosure pushes a C closure whose only upvalue is a full
// userdata holding the target: a free function, or an object and a member
// function (a virtual member dispatches on the object). The closure body
// reads the Lua arguments by the parameter types, calls the target and
// pushes its result:
//
//   LuaPushClosure(state, &platform, &TPlatform::RandRange);
//   LuaRawSetGlobal(state, "RandRange");
//
// Conversions (no argument count or type is ever checked, nothing raises):
// - TString: LuaUtils::ToString (a number becomes its text in its slot;
//   anything else, a missing argument included, the empty text);
// - int, unsigned, float, double: the number, or the number of a convertible
//   string, else 0; integers truncated toward zero and held in the type's
//   range (TruncateToInteger: 4294967396 is 2147483647 as an int, -1 is 0 as
//   an unsigned, not a number is 0);
// - bool: Lua truth (nil, false and a missing argument are false);
// - TLuaTable*: TLuaTable::CreateFromStack, a wrapper attached to the script
//   that the target must not delete and may use only until the script next
//   runs (no type check: pass tables);
// - a target taking only lua_State* and answering int is raw: it reads its
//   own arguments and answers its count of results.
// Results: void none; bool a boolean; int, unsigned, float, double a number;
// TString a string. Other types join by specialising TLuaValue.
// A script's metamethod that fails while a typed target reads or writes the
// script's values (LuaScriptAccess.h) is raised to the script once the
// target has returned and the arguments are gone; a raw target arms its own
// scope when it needs one. A target left by a Lua error leaves nothing that
// takes a later failure (LuaScriptAccess.h).
//
// Rules for callers: the target object must outlive every closure bound to
// it. Targets may raise Lua errors only from scopes that own no C++ object.
//
// An object that can go while the script keeps its functions (the game
// window, a manager that ends before the script) is bound through a resolver
// instead: LuaPushResolvedClosure asks the resolver for the object at every
// call. With none, the call logs one line naming the function and answers
// its result type's neutral value (nothing, false, 0 or the empty text; a
// raw target answers nothing):
//
//   LuaPushResolvedClosure(state, "ResetTimer", "game window", &TGame::Get, &TGame::ResetTimer);
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TString.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/TLuaObjectWrapper.h"

namespace VK50 {

// Reading an argument of type T and pushing a result of type T.
template <typename T, typename = void>
struct TLuaValue;

template <typename T>
struct TLuaValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T Read(lua_State* state, int index) { return TruncateToInteger<T>(LuaNumberAt(state, index)); }
  static int Push(lua_State* state, T value) {
    lua_pushnumber(state, static_cast<lua_Number>(value));
    return 1;
  }
};

template <>
struct TLuaValue<std::uint32_t> {
  static std::uint32_t Read(lua_State* state, int index) {
    return TruncateToInteger<std::uint32_t>(LuaNumberAt(state, index));
  }
  static int Push(lua_State* state, std::uint32_t value) {
    LuaUtils::PushUnsigned(state, value);
    return 1;
  }
};

template <>
struct TLuaValue<float> {
  static float Read(lua_State* state, int index) { return static_cast<float>(LuaNumberAt(state, index)); }
  static int Push(lua_State* state, float value) {
    LuaUtils::PushFloat(state, value);
    return 1;
  }
};

template <>
struct TLuaValue<double> {
  static double Read(lua_State* state, int index) { return LuaNumberAt(state, index); }
  static int Push(lua_State* state, double value) {
    lua_pushnumber(state, value);
    return 1;
  }
};

template <>
struct TLuaValue<bool> {
  static bool Read(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }
  static int Push(lua_State* state, bool value) {
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
  }
};

template <>
struct TLuaValue<TString> {
  static TString Read(lua_State* state, int index) { return LuaUtils::ToString(state, index); }
  static int Push(lua_State* state, TString value) {
    LuaUtils::PushString(state, std::move(value));
    return 1;
  }
};

template <>
struct TLuaValue<TLuaTable*> {
  static TLuaTable* Read(lua_State* state, int index) { return TLuaTable::CreateFromStack(state, index); }
};

namespace LuaBindingDetail {

template <typename T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// Reads every argument in order (a braced list evaluates left to right),
// calls, pushes the result.
template <typename R, typename Call, typename... A, std::size_t... I>
int CallWith(lua_State* state, const Call& call, std::index_sequence<I...>) {
  std::tuple<Plain<A>...> arguments{TLuaValue<Plain<A>>::Read(state, static_cast<int>(I) + 1)...};
  if constexpr (std::is_void_v<R>) {
    std::apply(call, std::move(arguments));
    return 0;
  } else {
    return TLuaValue<Plain<R>>::Push(state, std::apply(call, std::move(arguments)));
  }
}

template <typename R, typename... A>
inline constexpr bool kIsRaw = std::is_same_v<R, int> && sizeof...(A) == 1 &&
                               (std::is_same_v<Plain<A>, lua_State*> && ...);

// The target from upvalue 1: the block of a full userdata, or the memory a
// light userdata points to.
template <typename Payload>
const Payload& PayloadOf(lua_State* state) {
  return *static_cast<const Payload*>(lua_touserdata(state, lua_upvalueindex(1)));
}

template <typename R, typename... A>
struct TFreeBinding {
  using Target = R (*)(A...);

  static int Body(lua_State* state) {
    const Target& payload = PayloadOf<Target>(state);
    const Target target = payload;
    if constexpr (kIsRaw<R, A...>) {
      return target(state);
    } else {
      return LuaCallRaisingScriptErrors(state, &payload, [state, target](const TLuaScriptErrorScope&) {
        return CallWith<R, Target, A...>(state, target, std::index_sequence_for<A...>{});
      });
    }
  }
};

// The closure's payload block names its scope.
template <typename C, typename M, typename R, typename... A>
int CallMember(lua_State* state, const void* payload, C* object, M member) {
  if constexpr (kIsRaw<R, A...>) {
    return (object->*member)(state);
  } else {
    auto call = [object, member](auto&&... arguments) -> R {
      return (object->*member)(std::forward<decltype(arguments)>(arguments)...);
    };
    return LuaCallRaisingScriptErrors(state, payload, [state, &call](const TLuaScriptErrorScope&) {
      return CallWith<R, decltype(call), A...>(state, call, std::index_sequence_for<A...>{});
    });
  }
}

template <typename C, typename M, typename R, typename... A>
struct TMemberBinding {
  struct Payload {
    C* object;
    M member;
  };

  static int Body(lua_State* state) {
    const Payload& payload = PayloadOf<Payload>(state);
    return CallMember<C, M, R, A...>(state, &payload, payload.object, payload.member);
  }
};

// The object comes from the resolver at each call; upvalue 2 is the line
// logged when there is none.
template <typename O, typename C, typename M, typename R, typename... A>
struct TResolvedBinding {
  struct Payload {
    O* (*resolve)();
    M member;
  };

  static int Body(lua_State* state) {
    const Payload& payload = PayloadOf<Payload>(state);
    if (C* const object = payload.resolve()) {
      return CallMember<C, M, R, A...>(state, &payload, object, payload.member);
    }
    std::size_t length = 0;
    const char* line = lua_tolstring(state, lua_upvalueindex(2), &length);
    Log(TString(line != nullptr ? line : "", static_cast<int>(length)));
    if constexpr (kIsRaw<R, A...> || std::is_void_v<R>) {
      return 0;
    } else {
      return TLuaValue<Plain<R>>::Push(state, Plain<R>{});
    }
  }
};

template <typename Payload>
void PushPayloadClosure(lua_State* state, const Payload& payload, lua_CFunction body) {
  static_assert(std::is_trivially_copyable_v<Payload> && std::is_trivially_destructible_v<Payload>);
  void* block = lua_newuserdata(state, sizeof(Payload));
  new (block) Payload(payload);
  lua_pushcclosure(state, body, 1);
}

template <typename Payload>
void PushResolvedClosure(lua_State* state, const Payload& payload, lua_CFunction body, const char* name,
                         const char* what) {
  static_assert(std::is_trivially_copyable_v<Payload> && std::is_trivially_destructible_v<Payload>);
  void* block = lua_newuserdata(state, sizeof(Payload));
  new (block) Payload(payload);
  const TString line = FormatString("%s: no %s; the call does nothing", name, what);
  lua_pushlstring(state, line.Data(), static_cast<std::size_t>(line.ByteLength()));
  lua_pushcclosure(state, body, 2);
}

}  // namespace LuaBindingDetail

// A free function.
template <typename R, typename... A>
void LuaPushClosure(lua_State* state, R (*function)(A...)) {
  LuaBindingDetail::PushPayloadClosure(state, function, &LuaBindingDetail::TFreeBinding<R, A...>::Body);
}

// A member function of an object (also one of its bases).
template <typename C, typename B, typename R, typename... A>
void LuaPushClosure(lua_State* state, C* object, R (B::*member)(A...)) {
  using Binding = LuaBindingDetail::TMemberBinding<B, R (B::*)(A...), R, A...>;
  LuaBindingDetail::PushPayloadClosure(state, typename Binding::Payload{object, member}, &Binding::Body);
}

template <typename C, typename B, typename R, typename... A>
void LuaPushClosure(lua_State* state, C* object, R (B::*member)(A...) const) {
  using Binding = LuaBindingDetail::TMemberBinding<const B, R (B::*)(A...) const, R, A...>;
  LuaBindingDetail::PushPayloadClosure(state, typename Binding::Payload{object, member}, &Binding::Body);
}

// A member function of the object the resolver answers when the call is
// made; `name` (the Lua name) and `what` (the object, e.g. "game window")
// make the line logged when there is none.
template <typename O, typename B, typename R, typename... A>
void LuaPushResolvedClosure(lua_State* state, const char* name, const char* what, O* (*resolve)(),
                            R (B::*member)(A...)) {
  using Binding = LuaBindingDetail::TResolvedBinding<O, B, R (B::*)(A...), R, A...>;
  LuaBindingDetail::PushResolvedClosure(state, typename Binding::Payload{resolve, member}, &Binding::Body, name,
                                        what);
}

template <typename O, typename B, typename R, typename... A>
void LuaPushResolvedClosure(lua_State* state, const char* name, const char* what, O* (*resolve)(),
                            R (B::*member)(A...) const) {
  using Binding = LuaBindingDetail::TResolvedBinding<O, const B, R (B::*)(A...) const, R, A...>;
  LuaBindingDetail::PushResolvedClosure(state, typename Binding::Payload{resolve, member}, &Binding::Body, name,
                                        what);
}

// A registration's one line a Lua name: each call sets the global `name` to
// a LuaPushClosure of the target (a free function, or an object and one of
// its member functions):
//
//   TLuaBinder bind(state);
//   bind("SetISpyTrigger", &SetISpyTrigger);
//   bind("_Load", this, &TWindowScript::Load);
class TLuaBinder {
 public:
  explicit TLuaBinder(lua_State* state) : mState(state) {}

  template <typename... Target>
  void operator()(const char* name, Target... target) const {
    LuaPushClosure(mState, target...);
    LuaRawSetGlobal(mState, name);
  }

 private:
  lua_State* mState;
};

// The same for members of an object reached through a resolver
// (LuaPushResolvedClosure): `what` names the object in the line logged when
// the resolver answers none.
//
//   TLuaResolvedBinder bind(state, "task manager", &CurrentManager);
//   bind("GameTask_Add", &TGameTaskManager::Add);
template <typename O>
class TLuaResolvedBinder {
 public:
  TLuaResolvedBinder(lua_State* state, const char* what, O* (*resolve)())
      : mState(state), mWhat(what), mResolve(resolve) {}

  template <typename Member>
  void operator()(const char* name, Member member) const {
    LuaPushResolvedClosure(mState, name, mWhat, mResolve, member);
    LuaRawSetGlobal(mState, name);
  }

 private:
  lua_State* mState;
  const char* mWhat;
  O* (*mResolve)();
};

}  // namespace VK50
