#include "core/script/TScript.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/LogFlush.h"
#include "core/foundation/ThreadNumber.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaCoroutine.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/ScriptValueLog.h"
#include "core/script/ScriptFile.h"

namespace VK50 {

namespace {

TScriptSettingReader sSettingReader = nullptr;
// Every script alive (main thread only). Never destroyed, so a script that
// outlives static destruction can still leave it.
std::unordered_set<const TScript*>& LiveScripts() {
  static auto* scripts = new std::unordered_set<const TScript*>;
  return *scripts;
}
int sNoJit = -1;  // -1: not read yet

// Every entry of a table dumped, nested tables indented, deeper ones cut.
constexpr const char kDumpTableText[] =
    "function _Internal_DumpEntry( key, value, indent )\n"
    "  local pad = string.rep( \" \", indent )\n"
    "  if type( value ) == \"table\" then\n"
    "    return pad .. tostring( key ) .. \" -> {\\n\" .. _Internal_DumpTable( value, indent + 2 ) .. pad .. \"}\\n\"\n"
    "  end\n"
    "  return pad .. tostring( key ) .. \" -> \" .. tostring( value ) .. \"\\n\"\n"
    "end\n"
    "function _Internal_DumpTable( t, indent )\n"
    "  indent = indent or 0\n"
    "  if indent > 10 then return string.rep( \" \", indent ) .. \"...\\n\" end\n"
    "  local text = \"\"\n"
    "  table.foreach( t, function( k, v ) text = text .. _Internal_DumpEntry( k, v, indent ) end )\n"
    "  return text\n"
    "end\n"
    "function Dumptable( t )\n"
    "  DebugOut( \"Dump Table: \\n\" .. _Internal_DumpTable( t, 2 ) )\n"
    "  _accumulated_table_data = \"\"\n"
    "end\n"
    "DumpTable = Dumptable\n";

// Each closure keeps its own arguments (a shared global would hand a queued
// closure the arguments of the latest call).
constexpr const char kGetClosureText[] =
    "function GetClosure( f, ... ) local args = {...} return function() return f( toparams(args) ); end; end;\n";

// The text of the value on top: a string, a number's text, else empty.
TString TopText(lua_State* state) {
  const int type = lua_type(state, -1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  lua_pushvalue(state, -1);
  TString text(lua_tostring(state, -1));
  lua_pop(state, 1);
  return text;
}

// Lua calls this for an error no protected call catches, then ends the
// process: the log gets the message and is flushed first.
int Panic(lua_State* state) {
  Log(FormatString("PANIC: unprotected error in call to Lua API (%s)", LuaMessageForLog(state, -1)));
  FlushLog();
  return 0;
}

int Alert(lua_State* state) {
  Log(FormatString("Lua error: %s", LuaMessageForLog(state, -1)));
  return 0;
}

void DebugOutText(TString) {}

int ToParams(lua_State* state) {
  if (!lua_istable(state, 1)) return 0;
  const int count = static_cast<int>(lua_objlen(state, 1));
  luaL_checkstack(state, count, "too many entries in toparams");
  for (int i = 1; i <= count; ++i) lua_rawgeti(state, 1, i);
  return count;
}

// Compiles a built-in text and runs it, protected; a failure is dropped.
void RunBuiltInText(lua_State* state, const char* text, std::size_t length, const char* chunkName) {
  const int top = lua_gettop(state);
  if (luaL_loadbuffer(state, text, length, chunkName) == 0) lua_pcall(state, 0, 0, 0);
  lua_settop(state, top);
}

}  // namespace

TScript::TNewThread TScript::MakeThread(lua_State* parent, int stackSize) {
  TLuaFiberThread* fiber = stackSize < 0 ? nullptr : LuaNewFiberThread(parent, static_cast<std::size_t>(stackSize));
  // Without a fiber (asked for, or refused at the cap of live coroutines) the
  // child is a plain coroutine: it runs and yields, only not across C calls.
  if (fiber == nullptr) return {lua_newthread(parent), nullptr};
  return {LuaFiberThreadState(fiber), fiber};
}

TString GetDefaultPackagePath() {
  static const TString kPath("?.lua;scripts/?.lua;../?.lua;../../?.lua");
  return kPath;
}

void SetScriptSettingReader(TScriptSettingReader reader) {
  sSettingReader = reader;
  sNoJit = -1;
}

bool IsNoJitSet() {
  if (sNoJit < 0) sNoJit = sSettingReader != nullptr && sSettingReader("nojit") ? 1 : 0;
  return sNoJit == 1;
}

TScript::TScript(lua_State* state) : TScript(TNewThread{state, nullptr}) {}

TScript::TScript(const TNewThread& thread)
    : mState(thread.state),
      mCreatorThread(CurrentThreadNumber()),
      mAlive(std::make_shared<bool>(true)),
      mFiber(thread.fiber) {
  LiveScripts().insert(this);
  ClearSchedule();
  if (mState == nullptr) {
    mState = luaL_newstate();
    lua_atpanic(mState, &Panic);
    lua_pushlightuserdata(mState, this);
    LuaRawSetGlobal(mState, "_SCRIPT");
    IsNoJitSet();
  }
  RegisterBaseFunctions();
  SetPackagePath(GetDefaultPackagePath());
}

TScript::~TScript() {
  *mAlive = false;
  LiveScripts().erase(this);
  delete mChild;
  mChild = nullptr;
  DeleteWrappers();
  if (mState != nullptr) {
    lua_gc(mState, LUA_GCCOLLECT, 0);
    lua_close(mState);
    mState = nullptr;
  }
}

void TScript::RegisterBaseFunctions() {
  lua_State* state = mState;
  static const luaL_Reg kLibraries[] = {
      {"", luaopen_base},
      {LUA_LOADLIBNAME, luaopen_package},
      {LUA_TABLIBNAME, luaopen_table},
      {LUA_STRLIBNAME, luaopen_string},
  };
  for (const luaL_Reg& library : kLibraries) {
    lua_pushcfunction(state, library.func);
    lua_pushstring(state, library.name);
    lua_call(state, 1, 0);
  }
  if (!IsNoJitSet()) LuaOpenFiberCoroutines(state);
  RegisterScriptFileFunctions(state);

  lua_pushcfunction(state, Alert);
  LuaRawSetGlobal(state, "_ALERT");
  LuaPushClosure(state, &DebugOutText);
  LuaRawSetGlobal(state, "DebugOut");
  LuaPushClosure(state, &ToParams);
  LuaRawSetGlobal(state, "toparams");

  RunBuiltInText(state, kDumpTableText, sizeof(kDumpTableText) - 1, "DumpTable");
  RunBuiltInText(state, kGetClosureText, sizeof(kGetClosureText) - 1, "GetClosure");
}

bool TScript::Animate() {
  return Update();
}

const TScript* TScript::CurrentScript() const {
  const TScript* script = this;
  while (script->mChild != nullptr) script = script->mChild;
  return script;
}

lua_State* TScript::GetState() const {
  return CurrentScript()->mState;
}

bool TScript::IsSuspended() const {
  const TScript* script = CurrentScript();
  if (script->mFiber != nullptr) return LuaIsFiberThreadYielded(script->mFiber);
  return script->mState != nullptr && lua_status(script->mState) == LUA_YIELD;
}

void TScript::AddWrapper(TLuaObjectWrapper* wrapper) {
  mWrappers.push_back(wrapper);
}

void TScript::DeleteWrappers() {
  // Swapped out first: a wrapper's destructor must not see a half-emptied list.
  std::vector<TLuaObjectWrapper*> wrappers;
  wrappers.swap(mWrappers);
  for (TLuaObjectWrapper* wrapper : wrappers) delete wrapper;
}

TScript* TScript::FromTop(lua_State* state) {
  auto* script = static_cast<TScript*>(lua_touserdata(state, -1));
  lua_pop(state, 1);
  return LiveScripts().count(script) != 0 ? script : nullptr;
}

void TScript::ReleaseWrappers() {
  lua_State* state = GetState();
  LuaRawGetGlobal(state, "_SCRIPT");
  TScript* root = FromTop(state);
  if (root != nullptr) root->DeleteWrappers();
}

double TScript::PopNumber() {
  lua_State* state = GetState();
  const double value = LuaNumberAt(state, -1);
  lua_pop(state, 1);
  return value;
}

TString TScript::PopString() {
  lua_State* state = GetState();
  TString text = TopText(state);
  lua_pop(state, 1);
  return text;
}

bool TScript::PopBool() { return VK50::PopBool(GetState()); }

bool PopBool(lua_State* state) {
  bool value = false;
  switch (lua_type(state, -1)) {
    case LUA_TNIL:
      break;
    case LUA_TBOOLEAN:
      value = lua_toboolean(state, -1) != 0;
      break;
    case LUA_TNUMBER:
      value = lua_tonumber(state, -1) != 0;
      break;
    default:
      Log(FormatString("PopBool used on %s, which is not a number, a boolean or nil", LuaValueForLog(state, -1)));
      break;
  }
  lua_pop(state, 1);
  return value;
}

void TScript::GetFloat4Args(float& a, float& b, float& c, float& d) { VK50::GetFloat4Args(GetState(), a, b, c, d); }

void GetFloat4Args(lua_State* state, float& a, float& b, float& c, float& d) {
  float values[4] = {0, 0, 0, 0};
  // Raw reads of a value that is not a table would read through a wrong
  // pointer; any other value gives four zeros.
  if (lua_istable(state, -1)) {
    for (int i = 0; i < 4; ++i) {
      lua_rawgeti(state, -1, i + 1);
      values[i] = static_cast<float>(LuaNumberAt(state, -1));
      lua_pop(state, 1);
    }
  }
  a = values[0];
  b = values[1];
  c = values[2];
  d = values[3];
  lua_pop(state, 1);
}

double TScript::GetGlobalNumber(const char* name) {
  lua_State* state = GetState();
  TLuaStackGuard guard(state);
  LuaRawGetGlobal(state, name);
  return LuaNumberAt(state, -1);
}

TString TScript::GetGlobalString(const char* name) {
  lua_State* state = GetState();
  TLuaStackGuard guard(state);
  LuaRawGetGlobal(state, name);
  return TopText(state);
}

TLuaTable* TScript::GetGlobalTable(const char* name) {
  lua_State* state = GetState();
  TLuaStackGuard guard(state);
  LuaRawGetGlobal(state, name);
  if (!lua_istable(state, -1)) return nullptr;
  return new (std::nothrow) TLuaTable(state);
}

TLuaFunction* TScript::GetGlobalFunction(const char* name) {
  lua_State* state = GetState();
  TLuaStackGuard guard(state);
  LuaRawGetGlobal(state, name);
  if (!lua_isfunction(state, -1)) return nullptr;
  return new (std::nothrow) TLuaFunction(state);
}

void TScript::SetGlobalNumber(const char* name, double value) {
  lua_State* state = GetState();
  lua_pushnumber(state, value);
  LuaRawSetGlobal(state, name);
}

void TScript::SetGlobalString(const char* name, const TString& value) {
  lua_State* state = GetState();
  lua_pushstring(state, value.Data());
  LuaRawSetGlobal(state, name);
}

bool TScript::InjectFunction() {
  lua_pop(GetState(), 1);
  return false;
}

int TScript::RunFunction(int argCount, int resultCount) {
  lua_State* state = GetState();
  ReleaseWrappers();
  if (IsSuspended() && resultCount <= 1) {
    // A suspended coroutine cannot run the function in place: wrap the call
    // in a closure without parameters and offer that.
    LuaRawGetGlobal(state, "_ALERT");
    lua_insert(state, 1);
    LuaRawGetGlobal(state, "GetClosure");
    lua_insert(state, -(argCount + 2));
    lua_pcall(state, argCount + 1, 1, 1);
    lua_remove(state, 1);
    bool taken = false;
    {
      TLuaFunction closure(state);
      closure.Push();
      taken = InjectFunction();
      if (!taken) closure.Push();
    }
    if (taken) return 0;
    argCount = 0;
  }

  LuaRawGetGlobal(state, "_ALERT");
  lua_insert(state, 1);
  const int status = lua_pcall(state, argCount, resultCount, 1);
  lua_remove(state, 1);

  if (status != 0) {
    if (resultCount > 1) {
      Log(FormatString("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)",
                       resultCount, status));
    }
    return status;
  }
  if (IsSuspended() || resultCount != 1 || !lua_isfunction(state, -1)) return 0;

  if (!IsScheduled()) SetPeriod(0);
  if (IsThread()) {
    delete mChild;
    mChild = nullptr;
    return 0;
  }
  // The function may lie on the child's state, which goes away with it.
  if (state != mState) lua_xmove(state, mState, 1);
  delete mChild;
  mChild = nullptr;
  TLuaThread* child = NewThread(IsNoJitSet() ? -1 : kScriptCoroutineStack);
  mChild = child;
  lua_xmove(mState, child->mState, 1);
  Resume(0);
  return 0;
}

int TScript::Resume(int argCount) {
  ReleaseWrappers();
  if (mChild != nullptr) {
    const int status = mChild->Resume(argCount);
    if (status == LUA_YIELD) return status;
    delete mChild;
    mChild = nullptr;
    return status;
  }
  // Nothing started and nothing suspended (a script that has not been given
  // its function yet): there is nothing to resume and nothing to report.
  if (!IsSuspended() && lua_gettop(mState) <= argCount) {
    lua_pop(mState, argCount);
    return 0;
  }
  const int status = mFiber != nullptr ? LuaResumeFiberThread(mFiber, mState, argCount)
                                       : lua_resume(mState, argCount);
  if (status != 0 && status != LUA_YIELD) {
    const bool text = lua_type(mState, -1) == LUA_TSTRING || lua_type(mState, -1) == LUA_TNUMBER;
    Log(FormatString("Lua error: %s", text ? LuaMessageForLog(mState, -1) : TString(luaL_typename(mState, -1))));
    lua_pop(mState, 1);
  }
  return status;
}

bool TScript::Update() {
  if (Resume(0) != LUA_YIELD) {
    ClearSchedule();
    delete mChild;
    mChild = nullptr;
  }
  if (!IsSuspended()) {
    ClearSchedule();
    delete mChild;
    mChild = nullptr;
  }
  return true;
}

TLuaThread* TScript::NewThread(int stackSize) {
  return new TLuaThread(mState, stackSize);
}

void TScript::SetPackagePath(const TString& path) {
  if (mPackagePathSet && path == mPackagePath) return;
  mPackagePath = path;
  ApplyPackagePath(mState, path);
  if (mChild != nullptr) ApplyPackagePath(mChild->mState, path);
  mPackagePathSet = true;
}

TLuaThread::TLuaThread(lua_State* parent, int stackSize) : TScript(MakeThread(parent, stackSize)) {
  // The coroutine is on top of the parent's stack.
  mAnchor = new TLuaObjectWrapper(parent);
}

TLuaThread::~TLuaThread() {
  DeleteWrappers();
  delete mAnchor;
  mAnchor = nullptr;
  // The parent's state stays open; the coroutine is collected with its fiber.
  mFiber = nullptr;
  mState = nullptr;
}

void TLuaFunction::Call(int resultCount, int argCount) {
  lua_State* own = mState;  // this wrapper may be released during the run
  Push();
  if (!lua_isfunction(own, -1)) {
    lua_pop(own, 1);
    return;
  }
  lua_insert(own, -(argCount + 1));
  LuaRawGetGlobal(own, "_SCRIPT");
  TScript* script = TScript::FromTop(own);
  if (script == nullptr) {
    LuaRawGetGlobal(own, "_ALERT");
    lua_insert(own, 1);
    lua_pcall(own, argCount, resultCount, 1);
    lua_remove(own, 1);
    return;
  }
  lua_State* current = script->GetState();
  if (current != own) {
    lua_checkstack(current, argCount + 1);
    lua_xmove(own, current, argCount + 1);
  }
  if (script->RunFunction(argCount, resultCount) != 0 || resultCount < 1) return;
  lua_State* after = script->GetState();
  if (after != own) {
    lua_checkstack(own, resultCount);
    lua_xmove(after, own, resultCount);
  }
}

int DoLuaString(TScript* script, const char* text, int length, int resultCount) {
  lua_State* state = script->GetState();
  const int base = lua_gettop(state);
  const std::size_t size = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  // The text names its own chunk in error messages; with a length it need not
  // end in a terminator, so the name is a terminated copy.
  const std::string name(text, size);
  const char* stage = "parsing";
  int status = luaL_loadbuffer(state, text, size, name.c_str());
  if (status == 0) {
    stage = "running";
    status = script->RunFunction(0, resultCount == 0 ? 1 : resultCount);
    // A returned function may have moved on to a child coroutine: restore
    // the depth rather than popping blindly.
    if (status == 0 && resultCount == 0) lua_settop(state, base);
  }
  if (status == 0) return 0;
  ReportLuaChunkError(state, stage, TString(name.c_str()));
  lua_settop(state, base);
  return status;
}

void ReportLuaChunkError(lua_State* state, const char* stage, const TString& chunk) {
  const int type = lua_type(state, -1);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return;
  const int top = lua_gettop(state);
  // The hook gets the whole message; the log a bounded one, and the chunk's
  // name (its text) as a name.
  const TString message = FormatString("Lua Error: %s\n\twhen %s", TopText(state), stage);
  Log(FormatString("DoLuaString Lua Error: %s\n\twhen %s %s", LuaMessageForLog(state, -1), stage,
                   TextForLog(chunk)));
  LuaRawGetGlobal(state, "LuaErrorMessage");
  if (!lua_isnil(state, -1)) {
    lua_pushstring(state, message.Data());
    // Protected: an error inside the hook must not end the process.
    if (lua_pcall(state, 1, 0, 0) != 0) Log(FormatString("Lua error: %s", LuaMessageForLog(state, -1)));
  }
  lua_settop(state, top);
}

}  // namespace VK50
