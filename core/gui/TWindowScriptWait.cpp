// The GUI script's side of the message wait: "HandleGetMessage", the
// resumption that runs deferred commands, message delivery and the engine's
// calls into a waiting script. The Lua side (WaitForMessage, FlushMessages,
// the deferred wrappers) is in the GUI library (core/scripts/guilibrary.lua).
#include <cstring>

#include "core/gui/TMessage.h"
#include "core/gui/TPoint.h"
#include "core/gui/TWindowScript.h"
#include "core/script/LuaCoroutine.h"
#include "core/script/LuaScriptAccess.h"

namespace VK50 {

namespace {

constexpr const char kQueueMessageText[] = "table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;";
constexpr const char kQueueCommandText[] = "table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;";
constexpr const char kQueueInjectedText[] =
    "table.insert(gCommandQueue,__injectfunction_temp); __injectfunction_temp = nil;";

// The active call levels of a state: the depth at which a suspended
// coroutine waits. A call run on the suspended state from outside adds
// levels, so an equal depth tells that nothing runs on top of the wait.
std::int32_t CallDepth(lua_State* state) {
  lua_Debug frame;
  std::int32_t depth = 0;
  while (lua_getstack(state, depth, &frame) != 0) ++depth;
  return depth;
}

}  // namespace

void TWindowScript::RegisterWaitFunctions() {
  lua_pushcfunction(mState, &TWindowScript::HandleGetMessage);
  LuaRawSetGlobal(mState, "HandleGetMessage");
}

int TWindowScript::HandleGetMessage(lua_State* state) {
  const bool timed = lua_gettop(state) == 1;
  const std::int32_t delay = timed ? TruncateToInt32(LuaNumberAt(state, 1)) : 0;
  LuaRawGetGlobal(state, "_SCRIPT");
  if (auto* script = dynamic_cast<TWindowScript*>(TScript::FromTop(state))) {
    if (timed) {
      script->SetPeriod(delay);
    } else {
      script->SetNextDueTime(-1);
    }
    script->mWaitState = kWaitForMessage;
    script->mYieldDepth = CallDepth(state);
  }
  LuaRawGetGlobal(state, "gYieldResult");
  // No C++ object lives in this scope: a state that cannot yield raises
  // through it.
  return LuaYield(state, 1);
}

int TWindowScript::Resume(int argCount) {
  int status = 0;
  for (;;) {
    if (mWaitState != kWaitEnded) mWaitState = kWaitRunning;
    status = TScript::Resume(argCount);
    mYieldDepth = CallDepth(GetState());
    if (status != LUA_YIELD) return status;

    lua_State* main = mState;
    LuaRawGetGlobal(main, "gDeferredCommand");
    if (!lua_isfunction(main, -1)) {
      lua_pop(main, 1);
      // Suspended outside the message wait (a plain Yield, a binding that
      // waits): resumed on every pass, as any script's coroutine is. The
      // message wait's own schedule would otherwise stay, and after a wait
      // without timeout the coroutine would never go on.
      if (mWaitState == kWaitRunning) SetPeriod(0);
      return status;
    }
    lua_pushnil(main);
    LuaRawSetGlobal(main, "gDeferredCommand");
    // Outside the coroutine, protected: the command's one result (nil after
    // an error, which "_ALERT" reports) becomes the result of its Yield. A
    // loop rather than a nested Resume, so a script that defers call after
    // call does not deepen the C stack.
    LuaRawGetGlobal(main, "_ALERT");
    lua_insert(main, -2);
    const int handler = lua_gettop(main) - 1;
    lua_pcall(main, 0, 1, handler);
    lua_remove(main, handler);
    lua_State* coroutine = GetState();
    if (coroutine != main) lua_xmove(main, coroutine, 1);
    argCount = 1;
  }
}

void TWindowScript::PushMessage(lua_State* state, TMessage* message) {
  if (auto* wrapper = dynamic_cast<TLuaMessageWrapper*>(message)) {
    wrapper->PushLuaObject(state);
    delete wrapper;
    return;
  }
  TLuaMessage::Push(state, message);
}

void TWindowScript::QueueTop(const char* temporary, const char* text, const char* chunkName) {
  lua_State* main = mState;
  LuaRawSetGlobal(main, temporary);
  const int top = lua_gettop(main);
  if (luaL_loadbuffer(main, text, std::strlen(text), chunkName) == 0) lua_pcall(main, 0, 0, 0);
  lua_settop(main, top);
}

bool TWindowScript::DeliverMessage(void* command, TMessage* message) {
  auto* function = static_cast<TLuaObjectWrapper*>(command);
  if (IsSuspended() && mWaitState == kWaitForMessage) {
    lua_State* state = GetState();
    lua_checkstack(state, 2);
    PushMessage(state, message != nullptr ? message : new TMessage(kCommandOnly, "", nullptr));
    int count = 1;
    if (function != nullptr) {
      function->Push();
      if (function->GetLuaState() != state) lua_xmove(function->GetLuaState(), state, 1);
      ++count;
    }
    if (Resume(count) != LUA_YIELD) mWaitState = kWaitEnded;
    return true;
  }
  lua_checkstack(mState, 1);
  if (message != nullptr) {
    PushMessage(mState, message);
    QueueTop("gMessageToQueue", kQueueMessageText, kQueueMessageText);
  }
  if (function != nullptr) {
    function->Push();
    if (function->GetLuaState() != mState) lua_xmove(function->GetLuaState(), mState, 1);
    QueueTop("gMessageCommand", kQueueCommandText, kQueueCommandText);
  }
  return true;
}

bool TWindowScript::InjectFunction() {
  lua_State* state = GetState();
  if (mWaitState == kWaitForMessage && CallDepth(state) == mYieldDepth) {
    // The waiting "HandleGetMessage" returns (nil, function). The function
    // is taken whether or not the coroutine waits again afterwards: it has
    // been handed over and must not run a second time.
    lua_pushnil(state);
    lua_insert(state, -2);
    Resume(2);
    return true;
  }
  if (state != mState) lua_xmove(state, mState, 1);
  QueueTop("__injectfunction_temp", kQueueInjectedText, "InjectFunction deferring a command");
  return true;
}

}  // namespace VK50
