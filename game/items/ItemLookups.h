// The five name lookups of the game's item functions, in one place, and the
// binding that puts one in front of a function: the registration table names
// the lookup of every item function (TGameBindings.cpp), so the rule is read
// there, beside the Lua name.
//
// | lookup             | root searched                                    | name searched        |
// |--------------------|--------------------------------------------------|----------------------|
// | kGameLookup        | the prefix's scene below the game, else the game | without its prefix   |
// | kSceneOrGameRoot   | the same (the function also uses the root)       | without its prefix   |
// | kScreenLookup      | the window manager's root                        | as given             |
// | kSceneOrScreenRoot | the prefix's scene below the game, else the root | without its prefix   |
// | kGameWindowLookup  | the game window                                  | as given             |
//
// Every search is TWindow::FindChild (the nearest window of that name at any
// depth below the root, through the window base's name index), so its cost
// does not grow with the scene. Without a game the game lookups find nothing
// and have no root. Main thread only.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/foundation/TString.h"
#include "core/script/LuaBinding.h"

namespace VK50 {
class TWindow;
}

class TImageWindow;

enum TItemLookup { kGameLookup, kSceneOrGameRoot, kScreenLookup, kSceneOrScreenRoot, kGameWindowLookup };

// What a lookup found: the window (or null), the root it searched (null
// without one) and the name it searched for.
struct TItemRef {
  VK50::TWindow* window = nullptr;
  VK50::TWindow* root = nullptr;
  VK50::TString name;

  // The root when it is a scene window (an image window; a hidden-object
  // scene is not one), else null: the functions that record changes for
  // children not built yet aim them there.
  TImageWindow* GetScene() const;
};

TItemRef LookUpItem(TItemLookup lookup, const VK50::TString& name);

namespace ItemBindingDetail {

template <typename T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

template <typename R, typename... A>
constexpr auto ArgumentsOf(R (*)(const TItemRef&, A...)) {
  return std::index_sequence_for<A...>{};
}

// The Lua arguments after the name, read by the function's parameter types
// (the binding template's conversions), then the call and its one result.
template <typename R, typename... A, std::size_t... I>
int Call(lua_State* state, R (*function)(const TItemRef&, A...), const TItemRef& item, std::index_sequence<I...>) {
  std::tuple<Plain<A>...> arguments{VK50::TLuaValue<Plain<A>>::Read(state, static_cast<int>(I) + 2)...};
  auto call = [&](auto&&... values) -> R { return function(item, std::forward<decltype(values)>(values)...); };
  if constexpr (std::is_void_v<R>) {
    std::apply(call, std::move(arguments));
    return 0;
  } else {
    return VK50::TLuaValue<Plain<R>>::Push(state, std::apply(call, std::move(arguments)));
  }
}

}  // namespace ItemBindingDetail

// The Lua body of an item function R F(const TItemRef&, ...): the first
// argument is the name, looked up by L; nothing raises.
template <TItemLookup L, auto F>
int ItemFunctionBody(lua_State* state) {
  const TItemRef item = LookUpItem(L, VK50::TLuaValue<VK50::TString>::Read(state, 1));
  return ItemBindingDetail::Call(state, F, item, ItemBindingDetail::ArgumentsOf(F));
}
