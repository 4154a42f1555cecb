#include "core/script/LuaCoroutine.h"

#include <new>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/script/LuaScriptAccess.h"
#include "platform/fiber.h"

namespace VK50 {

namespace {

enum TFiberState : int { kNotStarted, kActive, kYielded, kDead };

constexpr std::size_t kLuaCoroutineStack = 50000;

// Coroutines that may hold a C stack at once. Each stack is two mappings (the
// stack and the guard below it), and the process has vm.max_map_count of them
// (65530 by default) for everything: at that limit an allocation anywhere,
// on a drawing thread say, fails. A game runs tens of coroutines at a time;
// 4096 of them take 8192 mappings at most and leave the rest of the limit to
// the others. A coroutine holds its place from its creation until its stack
// is given back: when it ends, or when it is collected.
constexpr int kMaxLiveCoroutines = 4096;

// Registry keys (addresses): the weak-keyed table thread -> record, and the
// records' metatable.
char sRecordsKey;
char sRecordMetaKey;
int sLiveFibers = 0;
int sLiveCoroutines = 0;
int sLiveCoroutineCap = kMaxLiveCoroutines;
// Set once a refusal at the cap is logged; cleared when a place is given back,
// so a script that keeps asking at the cap logs one line, not one per call.
bool sCapLogged = false;
// Fiber coroutines resumed and not yet returned or yielded, one inside the
// other. Each has its own stack, so nesting them costs no C stack of the
// resumer; it is held to the depth Lua allows for nested C calls anyway, as
// Lua's own resume is, so that runaway recursion through resumes ends at
// once rather than when memory does.
thread_local int tResumeDepth = 0;

}  // namespace

// The block of a full userdata; referenced from the registry table under its
// thread (weak key), so it outlives the thread by one collection at most and
// never keeps the thread alive.
struct TLuaFiberThread {
  lua_State* mThread;
  LPVOID mFiber;
  LPVOID mResumer;     // the fiber to switch back to
  lua_State* mSource;  // where the arguments of the current resume lie
  std::size_t mStackSize;
  int mState;
  int mTransfer;  // values handed over by the latest switch
  int mStatus;    // of the body's protected call, once dead
  bool mOverflowed;  // its C stack overflowed; the coroutine is dead
  bool mCounted;     // holds a place under the cap of live coroutines
  int mYieldBarriers;  // TLuaYieldBarrier guards alive on its state
};

namespace {

// Makes sure the records' table is in the registry and pushes it.
void PushRecords(lua_State* state) {
  lua_pushlightuserdata(state, &sRecordsKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  lua_newtable(state);
  lua_newtable(state);
  lua_pushliteral(state, "k");
  LuaRawSetField(state, -2, "__mode");
  lua_setmetatable(state, -2);
  lua_pushlightuserdata(state, &sRecordsKey);
  lua_pushvalue(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

// The record of the thread at the index, or null (stack unchanged).
TLuaFiberThread* RecordAt(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TTHREAD) return nullptr;
  lua_pushvalue(state, index);
  lua_pushlightuserdata(state, &sRecordsKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 2);
    return nullptr;
  }
  lua_insert(state, -2);
  lua_rawget(state, -2);
  auto* record = static_cast<TLuaFiberThread*>(lua_touserdata(state, -1));
  lua_pop(state, 2);
  return record;
}

// The record of the running state itself, or null.
TLuaFiberThread* RecordOfRunning(lua_State* state) {
  lua_checkstack(state, 3);
  if (lua_pushthread(state)) {  // the main thread is no coroutine
    lua_pop(state, 1);
    return nullptr;
  }
  TLuaFiberThread* record = RecordAt(state, -1);
  lua_pop(state, 1);
  return record;
}

// Gives back the coroutine's place under the cap and its fiber.
void ReleaseStack(TLuaFiberThread* record) {
  if (record->mCounted) {
    record->mCounted = false;
    --sLiveCoroutines;
    sCapLogged = false;
  }
  if (record->mFiber == nullptr) return;
  LPVOID fiber = record->mFiber;
  record->mFiber = nullptr;
  --sLiveFibers;
  DeleteFiber(fiber);
}

// __gc of a record: the coroutine is gone; a suspended fiber is unwound.
int CollectRecord(lua_State* state) {
  ReleaseStack(static_cast<TLuaFiberThread*>(lua_touserdata(state, 1)));
  return 0;
}

// Inside a protected call on the coroutine: room for the incoming arguments.
int GrowForArguments(lua_State* state) {
  const auto* record = static_cast<const TLuaFiberThread*>(lua_touserdata(state, 1));
  if (!lua_checkstack(state, record->mTransfer + LUA_MINSTACK)) {
    return luaL_error(state, "too many arguments to resume");
  }
  return 0;
}

// The body of every coroutine fiber.
void FiberMain(LPVOID parameter) {
  auto* record = static_cast<TLuaFiberThread*>(parameter);
  lua_State* thread = record->mThread;
  // The error scopes of bindings running on this fiber (LuaScriptAccess.h);
  // every switch back to a fiber gives it its own again.
  LuaScriptScopes::TStack scopes(thread);
  LuaScriptScopes::gCurrent = &scopes;
  const int argCount = record->mTransfer;
  int status = 0;
  if (record->mSource != thread) {
    // Growing the stack may raise; only ever inside a protected call here.
    status = lua_cpcall(thread, GrowForArguments, record);
    if (status == 0) lua_xmove(record->mSource, thread, argCount);
  }
  if (status == 0) status = lua_pcall(thread, argCount, LUA_MULTRET, 0);
  record->mStatus = status;
  record->mState = kDead;
  record->mTransfer = lua_gettop(thread);
  // The resumer deletes this fiber, which ends the switch below by unwinding.
  for (;;) SwitchToFiber(record->mResumer);
}

// Runs on a coroutine's fiber whose stack overflowed: the coroutine ends
// there, without touching its Lua state, which was left mid-call.
void FiberOverflow(LPVOID parameter) {
  auto* record = static_cast<TLuaFiberThread*>(parameter);
  record->mOverflowed = true;
  record->mStatus = LUA_ERRRUN;
  record->mState = kDead;
  record->mTransfer = 0;
  for (;;) SwitchToFiber(record->mResumer);
}

int ResumeError(lua_State* thread, const char* message) {
  lua_pushstring(thread, message);
  return LUA_ERRRUN;
}

// Resumes either kind of coroutine for the coroutine library; answers the
// number of values moved to the caller's stack, or -1 with an error message
// on top of it.
int AuxResume(lua_State* state, lua_State* thread, TLuaFiberThread* record, int argCount) {
  int status = 0;
  int count = 0;
  if (record != nullptr) {
    status = LuaResumeFiberThread(record, state, argCount);
    if (status == 0) count = lua_gettop(thread);
    if (status == LUA_YIELD) count = record->mTransfer;
  } else {
    if (!lua_checkstack(thread, argCount)) luaL_error(state, "too many arguments to resume");
    if (lua_status(thread) == 0 && lua_gettop(thread) == 0) {
      lua_pushliteral(state, "cannot resume dead coroutine");
      return -1;
    }
    lua_xmove(state, thread, argCount);
    status = lua_resume(thread, argCount);
    count = lua_gettop(thread);
  }
  if (status != 0 && status != LUA_YIELD) {
    lua_xmove(thread, state, 1);
    return -1;
  }
  if (!lua_checkstack(state, count + 1)) luaL_error(state, "too many results to resume");
  lua_xmove(thread, state, count);
  return count;
}

int CoCreate(lua_State* state) {
  luaL_argcheck(state, lua_isfunction(state, 1) && !lua_iscfunction(state, 1), 1, "Lua function expected");
  TLuaFiberThread* record = LuaNewFiberThread(state, kLuaCoroutineStack);
  if (record == nullptr) return luaL_error(state, "cannot create a coroutine: too many are alive");
  lua_pushvalue(state, 1);
  lua_xmove(state, record->mThread, 1);
  return 1;
}

int CoResume(lua_State* state) {
  lua_State* thread = lua_tothread(state, 1);
  luaL_argcheck(state, thread != nullptr, 1, "coroutine expected");
  const int count = AuxResume(state, thread, RecordAt(state, 1), lua_gettop(state) - 1);
  if (count < 0) {
    lua_pushboolean(state, 0);
    lua_insert(state, -2);
    return 2;
  }
  lua_pushboolean(state, 1);
  lua_insert(state, -(count + 1));
  return count + 1;
}

int CoYield(lua_State* state) {
  return LuaYield(state, lua_gettop(state));
}

int CoStatus(lua_State* state) {
  lua_State* thread = lua_tothread(state, 1);
  luaL_argcheck(state, thread != nullptr, 1, "coroutine expected");
  const TLuaFiberThread* record = RecordAt(state, 1);
  if (state == thread) {
    lua_pushliteral(state, "running");
  } else if (record != nullptr) {
    switch (record->mState) {
      case kActive: lua_pushliteral(state, "normal"); break;
      case kDead: lua_pushliteral(state, "dead"); break;
      default: lua_pushliteral(state, "suspended"); break;
    }
  } else {
    switch (lua_status(thread)) {
      case LUA_YIELD: lua_pushliteral(state, "suspended"); break;
      case 0: {
        lua_Debug frame;
        if (lua_getstack(thread, 0, &frame) > 0) {
          lua_pushliteral(state, "normal");
        } else if (lua_gettop(thread) == 0) {
          lua_pushliteral(state, "dead");
        } else {
          lua_pushliteral(state, "suspended");
        }
        break;
      }
      default: lua_pushliteral(state, "dead"); break;
    }
  }
  return 1;
}

int WrapResume(lua_State* state) {
  lua_State* thread = lua_tothread(state, lua_upvalueindex(1));
  lua_pushvalue(state, lua_upvalueindex(1));
  TLuaFiberThread* record = RecordAt(state, -1);
  lua_pop(state, 1);
  const int count = AuxResume(state, thread, record, lua_gettop(state));
  if (count < 0) {
    if (lua_isstring(state, -1)) {
      luaL_where(state, 1);
      lua_insert(state, -2);
      lua_concat(state, 2);
    }
    return lua_error(state);
  }
  return count;
}

int CoWrap(lua_State* state) {
  CoCreate(state);
  lua_pushcclosure(state, WrapResume, 1);
  return 1;
}

}  // namespace

TLuaFiberThread* LuaNewFiberThread(lua_State* state, std::size_t stackSize) {
  if (sLiveCoroutines >= sLiveCoroutineCap) {
    // Coroutines dropped but not yet reached by the collector still hold
    // their places: with much live data its next cycle can be far away. A
    // record outlives its thread by one cycle, so it takes two to give the
    // places back.
    lua_gc(state, LUA_GCCOLLECT, 0);
    lua_gc(state, LUA_GCCOLLECT, 0);
  }
  if (sLiveCoroutines >= sLiveCoroutineCap) {
    if (!sCapLogged) Log(FormatString("ERROR: too many live Lua coroutines (%d): a new one is refused", sLiveCoroutines));
    sCapLogged = true;
    return nullptr;
  }
  lua_State* thread = lua_newthread(state);
  auto* record = static_cast<TLuaFiberThread*>(lua_newuserdata(state, sizeof(TLuaFiberThread)));
  new (record) TLuaFiberThread{thread, nullptr, nullptr, nullptr, stackSize, kNotStarted, 0, 0, false, false, 0};
  lua_pushlightuserdata(state, &sRecordMetaKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushcfunction(state, CollectRecord);
    LuaRawSetField(state, -2, "__gc");
    lua_pushlightuserdata(state, &sRecordMetaKey);
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
  }
  lua_setmetatable(state, -2);
  // Counted once the collector will give the place back.
  record->mCounted = true;
  ++sLiveCoroutines;
  PushRecords(state);
  lua_pushvalue(state, -3);
  lua_pushvalue(state, -3);
  lua_rawset(state, -3);
  lua_pop(state, 2);
  return record;
}

lua_State* LuaFiberThreadState(const TLuaFiberThread* fiber) {
  return fiber->mThread;
}

int LuaResumeFiberThread(TLuaFiberThread* fiber, lua_State* source, int argCount) {
  if (fiber->mState == kDead) return ResumeError(fiber->mThread, "cannot resume dead coroutine");
  if (fiber->mState == kActive) return ResumeError(fiber->mThread, "cannot resume non-suspended coroutine");
  // Lua's own message for the same limit.
  if (tResumeDepth >= LUAI_MAXCCALLS) return ResumeError(fiber->mThread, "C stack overflow");
  if (!IsThreadAFiber() && ConvertThreadToFiber(nullptr) == nullptr) {
    return ResumeError(fiber->mThread, "cannot create a coroutine stack");
  }
  if (fiber->mFiber == nullptr) {
    fiber->mFiber = CreateFiber(fiber->mStackSize, FiberMain, fiber);
    if (fiber->mFiber == nullptr) return ResumeError(fiber->mThread, "cannot create a coroutine stack");
    SetFiberOverflowRoutine(fiber->mFiber, FiberOverflow);
    ++sLiveFibers;
  }
  fiber->mResumer = GetCurrentFiber();
  fiber->mSource = source;
  fiber->mTransfer = argCount;
  fiber->mState = kActive;
  ++tResumeDepth;
  LuaScriptScopes::TStack* const scopes = LuaScriptScopes::gCurrent;
  SwitchToFiber(fiber->mFiber);
  LuaScriptScopes::gCurrent = scopes;
  --tResumeDepth;
  if (fiber->mState != kDead) return LUA_YIELD;
  ReleaseStack(fiber);
  if (fiber->mOverflowed) {
    Log("ERROR: a Lua coroutine overflowed its C stack and was ended");
    return ResumeError(fiber->mThread, "C stack overflow in a coroutine");
  }
  return fiber->mStatus;
}

bool LuaIsFiberThreadYielded(const TLuaFiberThread* fiber) {
  return fiber->mState == kYielded;
}

int LuaFiberThreadYieldCount(const TLuaFiberThread* fiber) {
  return fiber->mState == kYielded ? fiber->mTransfer : 0;
}

int LuaSuspend(lua_State* state, int resultCount) {
  TLuaFiberThread* record = RecordOfRunning(state);
  // Not a fiber coroutine, or one called from outside its fiber (a function
  // run on a suspended coroutine): there is nothing to switch back to.
  // Nor does one whose engine code is reading a script's value (a barrier).
  if (record == nullptr || record->mState != kActive || GetCurrentFiber() != record->mFiber ||
      record->mYieldBarriers > 0) {
    return -1;
  }
  record->mTransfer = resultCount;
  record->mState = kYielded;
  LuaScriptScopes::TStack* const scopes = LuaScriptScopes::gCurrent;
  SwitchToFiber(record->mResumer);
  LuaScriptScopes::gCurrent = scopes;
  const int argCount = record->mTransfer;
  if (record->mSource != state) {
    luaL_checkstack(state, argCount + LUA_MINSTACK, "too many arguments to resume");
    lua_xmove(record->mSource, state, argCount);
  }
  return argCount;
}

int LuaYield(lua_State* state, int resultCount) {
  if (RecordOfRunning(state) == nullptr) return lua_yield(state, resultCount);
  const int argCount = LuaSuspend(state, resultCount);
  if (argCount < 0) return luaL_error(state, "attempt to yield across metamethod/C-call boundary");
  return argCount;
}

TLuaYieldBarrier::TLuaYieldBarrier(lua_State* state) : mRecord(RecordOfRunning(state)) {
  if (mRecord != nullptr) ++mRecord->mYieldBarriers;
}

TLuaYieldBarrier::~TLuaYieldBarrier() {
  if (mRecord != nullptr) --mRecord->mYieldBarriers;
}

void LuaOpenFiberCoroutines(lua_State* state) {
  static const luaL_Reg kFunctions[] = {
      {"create", CoCreate}, {"resume", CoResume}, {"yield", CoYield},
      {"status", CoStatus}, {"wrap", CoWrap},     {nullptr, nullptr},
  };
  luaL_register(state, "coroutine", kFunctions);
  lua_pop(state, 1);
}

int LuaLiveFiberCount() {
  return sLiveFibers;
}

int LuaSetLiveCoroutineCap(int cap) {
  const int previous = sLiveCoroutineCap;
  sLiveCoroutineCap = cap > 0 ? cap : kMaxLiveCoroutines;
  sCapLogged = false;
  return previous;
}

}  // namespace VK50
