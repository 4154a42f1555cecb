// Lua coroutines with their own C stacks, on fibers (platform/fiber.h), for
// unmodified Lua 5.1. Resuming switches to the coroutine's fiber, whose body
// runs the function with lua_pcall on the coroutine's state, so errors stay
// on that fiber; yielding switches back. Because the whole C stack of the
// coroutine is kept, a script can yield from inside engine bindings, chunks
// run by dofile, pcall, metamethods and nested calls. The engine keeps its
// own record per coroutine (not started, active, yielded, dead): to the VM a
// suspended fiber coroutine looks like one that is running.
//
// Rules for callers:
// - Main thread only. The first resume makes the thread a fiber.
// - A coroutine must stay reachable from Lua (on a stack, in the registry)
//   while it is being resumed. An abandoned suspended coroutine is collected
//   like any value: its fiber is then deleted, which unwinds its C stack
//   (C++ destructors of bindings suspended on it run, Lua is not entered).
//   Code that suspends inside a binding keeps no Lua wrapper of the
//   coroutine's own state on its C stack across the suspension.
// - LuaYield raises a Lua error when the state cannot yield: call it as
//   `return LuaYield(state, n);` or from a scope that owns no C++ object.
//   A binding that goes on after the yield uses LuaSuspend and raises its
//   own error, if any, after leaving its scopes.
#pragma once

#include <cstddef>

#include <lua.hpp>

namespace VK50 {

struct TLuaFiberThread;

// Creates a coroutine of the state with its own C stack of (nominally) the
// given size and pushes it on the state (running out of memory raises Lua's
// memory error, as any allocation does). The record lives as long as the
// coroutine. The coroutines that may hold a stack at once are capped (see
// LuaCoroutine.cpp): at the cap this first runs full collections, which give
// back the places of dropped coroutines, and looks again; still at the cap
// it answers null, pushing nothing, and logs the first refusal until a place
// is given back; coroutine.create and coroutine.wrap then raise a Lua error.
// A coroutine's place is free again once it has ended or been collected.
TLuaFiberThread* LuaNewFiberThread(lua_State* state, std::size_t stackSize);
lua_State* LuaFiberThreadState(const TLuaFiberThread* fiber);

// Resumes as lua_resume does: before the first resume the function lies on
// the coroutine's stack. The argCount arguments are taken from the top of
// source (the coroutine's own state or another state of the same Lua).
// Answers 0 when the function returned (its results on the coroutine's
// stack), LUA_YIELD when it yielded (the yielded values on top of the
// coroutine's stack), else an error status with the error value on top of
// the coroutine's stack. Resuming a dead or an active coroutine answers
// LUA_ERRRUN with a message on the coroutine's stack; so does a resume nested
// deeper than Lua's limit of nested C calls ("C stack overflow"). A
// coroutine whose C stack overflows despite that is ended where it stood
// (logged; nothing on its stack is unwound) and answers LUA_ERRRUN.
int LuaResumeFiberThread(TLuaFiberThread* fiber, lua_State* source, int argCount);
// Yielded and waiting for a resume.
bool LuaIsFiberThreadYielded(const TLuaFiberThread* fiber);
// The values the last yield left on the coroutine's stack.
int LuaFiberThreadYieldCount(const TLuaFiberThread* fiber);

// Yields the resultCount values on top of the state. On a fiber coroutine
// the call returns when the coroutine is resumed, answering the number of
// values the resume handed over (on top of the stack); on a plain coroutine
// it is lua_yield.
int LuaYield(lua_State* state, int resultCount);

// Suspends a running fiber coroutine in the middle of a binding, with the
// resultCount values on top as the yielded values; returns when it is
// resumed, answering the number of values the resume handed over (on top).
// Answers -1 at once, raising nothing, when the state is not a fiber
// coroutine running on its own fiber (a plain coroutine, the main state, a
// function run on a suspended coroutine from outside), or while a
// TLuaYieldBarrier of the state lives.
int LuaSuspend(lua_State* state, int resultCount);

// While it lives, the state (when it is a fiber coroutine) cannot yield or
// suspend: LuaYield raises "attempt to yield across metamethod/C-call
// boundary" and LuaSuspend answers -1, as for a plain coroutine across a C
// call. Engine code that runs a script's metamethod in the middle of its own
// work puts one up, so that it always comes back to finish that work.
class TLuaYieldBarrier {
 public:
  explicit TLuaYieldBarrier(lua_State* state);
  ~TLuaYieldBarrier();
  TLuaYieldBarrier(const TLuaYieldBarrier&) = delete;
  TLuaYieldBarrier& operator=(const TLuaYieldBarrier&) = delete;

 private:
  TLuaFiberThread* mRecord;
};

// Replaces "create", "resume", "yield", "status" and "wrap" of the global
// "coroutine" table by versions that make and drive fiber coroutines (plain
// coroutines made elsewhere keep working through them).
void LuaOpenFiberCoroutines(lua_State* state);

// Fibers currently allocated for coroutines.
int LuaLiveFiberCount();

// Sets the cap of live coroutines (tests make it small; 0 or less restores
// the default); answers the previous cap.
int LuaSetLiveCoroutineCap(int cap);

}  // namespace VK50
