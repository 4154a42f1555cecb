// The Lua face of TLuaParticleSystem: its script and bindings, the node
// registry, data sources, ParticleMember userdata and the compiler that
// turns the library's expression trees into node records in postfix order.
#include <cstring>

#include "core/foundation/Settings.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/ScriptValueLog.h"
#include "core/script/TScript.h"
#include "core/scripts/EmbeddedScripts.h"
#include "core/sprite/LuaParticleSystem.h"
#include "core/sprite/ParticleNodes.h"
#include "core/sprite/TParticleRenderer.h"

namespace VK50 {

namespace {

// The script of shared-script mode and the number of systems using it.
TScript* sSharedScript = nullptr;
// Counts the systems holding sSharedScript; ReleaseScript deletes the shared script when this
// count drops to zero.
std::int32_t sSharedUsers = 0;

// A ParticleMember: base in the low half, size in the high half.
struct TPackedMember {
  // A register member's base is its float offset from Allocate; a data source's base is negative
  // (-1 for the first source, -2 for the next).
  std::int16_t base;
  std::int16_t size;
};
// ToMember tells members apart by the userdata's byte size, so the struct must stay exactly four
// bytes.
static_assert(sizeof(TPackedMember) == 4);

// Only full userdata of a member's size are members: a light userdata (such
// as "_SCRIPT") could point anywhere.
const TPackedMember* ToMember(lua_State* state, int index) {
  // In Lua 5.1, lua_objlen of a full userdata is its block size; any other type or size yields
  // nullptr.
  if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) != sizeof(TPackedMember)) return nullptr;
  return static_cast<const TPackedMember*>(lua_touserdata(state, index));
}

// Base and size are cut to 16 bits each when stored.
void PushMember(lua_State* state, std::int32_t base, std::int32_t size) {
  auto* member = static_cast<TPackedMember*>(lua_newuserdata(state, sizeof(TPackedMember)));
  member->base = static_cast<std::int16_t>(base);
  member->size = static_cast<std::int16_t>(size);
  LuaRawGetGlobal(state, "ParticleMemberMT");
  // If the script has replaced ParticleMemberMT with a non-table, the member is left without a
  // metatable and the stray value is popped, so only the userdata stays on the stack.
  if (lua_istable(state, -1)) {
    lua_setmetatable(state, -2);
  } else {
    lua_pop(state, 1);
  }
}

// Free functions for LuaPushClosure; they need no system, so they are bound once per fresh script.
std::int32_t LuaRandomRange(std::int32_t low, std::int32_t high) { return ParticleRandomRange(low, high); }
float LuaRandomFloat() { return ParticleUnitDraw(); }

// Each call replaces the global, so in a shared script the last system to bind owns every
// callback.
template <typename M>
void BindGlobal(lua_State* state, const char* name, TLuaParticleSystem* system, M member) {
  LuaPushClosure(state, system, member);
  LuaRawSetGlobal(state, name);
}

// Operators go into the registry only; unlike kFunctions they get no Lua wrapper function.
constexpr TParticleNodeType kOperators[] = {
    {"assign", &FAssign::Create}, {"lt", &FLt::Create},         {"le", &FLe::Create},
    {"add", &FAdd::Create},       {"unm", &FUnm::Create},       {"mul", &FMul::Create},
    {"div", &FDiv::Create},       {"sub", &FSub::Create},       {"index", &FIndex::Create},
    {"vindex", &FVIndex::Create}, {"newindex", &FNewIndex::Create},
};

// Each entry also gets a global Lua wrapper through RegisterFunctionType; fLess and fLessEqual
// reuse the creators of lt and le.
constexpr TParticleNodeType kFunctions[] = {
    {"fTimeScale", &FTimeScale::Create},    {"fAge", &FAge::Create},
    {"fPick", &FPick::Create},              {"fSelect", &FSelect::Create},
    {"fFade", &FFade::Create},              {"fHsl", &FHSL::Create},
    {"fOpenCycle", &FOpenCycle::Create},    {"fClosedCycle", &FClosedCycle::Create},
    {"fAlpha", &FAlpha::Create},            {"fDebug", &FDebug::Create},
    {"fDistance", &FDistance::Create},      {"f2dRadius", &F2dRadius::Create},
    {"f2dRotation", &F2dRotation::Create},  {"fVec", &FVec::Create},
    {"fRange", &FRange::Create},            {"fExpire", &FExpire::Create},
    {"fLess", &FLt::Create},                {"fLessEqual", &FLe::Create},
};

}  // namespace

// True only while this system runs on the shared script; a system with no script gives false even
// when no shared script exists.
bool TLuaParticleSystem::IsSharedScript() const { return mScript != nullptr && mScript == sSharedScript; }

void TLuaParticleSystem::ReleaseScript() {
  if (mScript == nullptr) return;
  if (mScript == sSharedScript) {
    // The last user deletes the shared script; any earlier user only drops its own Update%d global
    // and forces a full collection so that function can be freed.
    if (--sSharedUsers == 0) {
      delete sSharedScript;
      sSharedScript = nullptr;
    } else {
      DoLuaString(mScript, FormatString("Update%d=nil", mSystemNumber).Data());
      lua_gc(mScript->GetState(), LUA_GCCOLLECT, 0);
    }
  } else {
    // A private script belongs to this system alone.
    delete mScript;
  }
  mScript = nullptr;
}

void TLuaParticleSystem::RegisterBindings() {
  mAnimList.clear();
  mInitList.clear();
  mAnimProgram.Clear();
  mInitProgram.Clear();
  mPendingList.clear();
  mRegisterWidths.clear();
  mDataSources.clear();
  mCollection->Reset();
  delete[] mParticleBuffer;
  mParticleBuffer = nullptr;
  // Clearing mPoolMade lets Allocate run again after a rebind.
  mPoolMade = false;

  // The setting is read on every rebind, not cached.
  const bool shared = GetSettingBool("lpsonescript");
  bool made = false;
  // Reusing an existing shared script leaves made false, so the particle library is not run a
  // second time; only the globals are rebound.
  if (shared && sSharedScript != nullptr) {
    if (mScript != sSharedScript) {
      ReleaseScript();
      mScript = sSharedScript;
      ++sSharedUsers;
    }
  } else {
    // Non-shared mode and the first shared system both build a fresh script with the math library,
    // an empty member metatable and the two random functions.
    ReleaseScript();
    mScript = new TScript();
    lua_State* state = mScript->GetState();
    // luaopen_math is called through Lua with the library name as its argument, in the Lua 5.1
    // manner.
    lua_pushcfunction(state, luaopen_math);
    lua_pushstring(state, LUA_MATHLIBNAME);
    lua_call(state, 1, 0);
    lua_newtable(state);
    LuaRawSetGlobal(state, "ParticleMemberMT");
    LuaPushClosure(state, &LuaRandomRange);
    LuaRawSetGlobal(state, "RandomRange");
    LuaPushClosure(state, &LuaRandomFloat);
    LuaRawSetGlobal(state, "RandomFloat");
    // The first system in shared mode publishes its script with one user.
    if (shared) {
      sSharedScript = mScript;
      sSharedUsers = 1;
    }
    made = true;
  }

  // Every system rebuilds its own registry; in a shared script the Lua wrappers are redefined with
  // identical text.
  mRegistry.clear();
  for (const TParticleNodeType& type : kOperators) mRegistry[TString(type.name)] = type.create;
  for (const TParticleNodeType& type : kFunctions) RegisterFunctionType(TString(type.name), type.create);

  // Globals are bound before the library runs so library code can reach the C++ callbacks.
  BindGlobals();
  if (made) RunChunk(kParticleLibraryScript.text, kParticleLibraryScript.size, "particles.lua");

  // Zeroing the float count makes Allocate offsets start at 0 again for the register script below.
  mFloatsPerParticle = 0;
  const TString registers = mRenderer->GetRegisterScript();
  RunChunk(registers.Data(), static_cast<std::size_t>(registers.ByteLength()),
           "TLuaParticleSystem ParticleRenderer init string");
}

void TLuaParticleSystem::RunChunk(const char* text, std::size_t size, const char* chunkName) {
  lua_State* state = mScript->GetState();
  const int top = lua_gettop(state);
  // A load failure and a runtime failure are logged the same way; lua_settop then drops the
  // message in both cases.
  if (luaL_loadbuffer(state, text, size, chunkName) != 0 || lua_pcall(state, 0, 0, 0) != 0) {
    const TString message = LuaMessageForLog(state, -1);
    Log(FormatString("%s: %s", chunkName, message.HasText() ? message : TString("error")));
  }
  lua_settop(state, top);
}

// Every closure captures this; Load and Update call this again in shared mode so that callbacks
// reach the running system.
void TLuaParticleSystem::BindGlobals() {
  lua_State* state = mScript->GetState();
  BindGlobal(state, "SetRendererOption1", this, &TLuaParticleSystem::SetRendererOption1);
  BindGlobal(state, "SetRendererOption2", this, &TLuaParticleSystem::SetRendererOption2);
  BindGlobal(state, "SetRendererOption3", this, &TLuaParticleSystem::SetRendererOption3);
  BindGlobal(state, "SetRendererOption4", this, &TLuaParticleSystem::SetRendererOption4);
  BindGlobal(state, "SetNumParticles", this, &TLuaParticleSystem::SetNumParticles);
  BindGlobal(state, "_SetTexture", this, &TLuaParticleSystem::SetTexture);
  BindGlobal(state, "CreateParticles", this, &TLuaParticleSystem::CreateParticles);
  BindGlobal(state, "Allocate", this, &TLuaParticleSystem::LuaAllocate);
  BindGlobal(state, "CompileParam", this, &TLuaParticleSystem::LuaCompileParam);
  BindGlobal(state, "GetParticleMemberParts", this, &TLuaParticleSystem::LuaGetParticleMemberParts);
  BindGlobal(state, "GetParticleCount", this, &TLuaParticleSystem::GetParticleCount);
  BindGlobal(state, "AccumulateInitStream", this, &TLuaParticleSystem::AccumulateInitStream);
  BindGlobal(state, "AccumulateAnimStream", this, &TLuaParticleSystem::AccumulateAnimStream);
  BindGlobal(state, "Done", this, &TLuaParticleSystem::Done);
}

// The four variants differ only in how many floats reach SetOption.
void TLuaParticleSystem::SetRendererOption1(TString name, float a) {
  const float values[1] = {a};
  mRenderer->SetOption(name, values, 1);
}

void TLuaParticleSystem::SetRendererOption2(TString name, float a, float b) {
  const float values[2] = {a, b};
  mRenderer->SetOption(name, values, 2);
}

void TLuaParticleSystem::SetRendererOption3(TString name, float a, float b, float c) {
  const float values[3] = {a, b, c};
  mRenderer->SetOption(name, values, 3);
}

void TLuaParticleSystem::SetRendererOption4(TString name, float a, float b, float c, float d) {
  const float values[4] = {a, b, c, d};
  mRenderer->SetOption(name, values, 4);
}

// Example: the third source gets base -3, so the source sits at index -base-1 of mDataSources; its
// width comes from GetResultWidth with no arguments.
std::int32_t TLuaParticleSystem::RegisterDataSource(const TString& name, TParticleFunction* source) {
  mDataSources.push_back(source);
  const std::int32_t base = -static_cast<std::int32_t>(mDataSources.size());
  lua_State* state = mScript->GetState();
  PushMember(state, base, source->GetResultWidth(0, nullptr));
  LuaRawSetGlobal(state, name.Data());
  source->SetName(name);
  return base;
}

// An existing registry entry of that name is replaced, and the global Lua function packs its
// arguments into a table for CreateValue.
void TLuaParticleSystem::RegisterFunctionType(const TString& name, TParticleFunctionCreator creator) {
  mRegistry[name] = creator;
  DoLuaString(mScript, FormatString("function %s(...) return CreateValue('%s',{...}); end", name, name).Data());
}

std::shared_ptr<TParticleFunction> TLuaParticleSystem::CreateFunction(const TString& name) {
  const auto found = mRegistry.find(name);
  if (found != mRegistry.end()) return found->second();
  // The name goes to the alert handler as an argument, never into Lua text.
  const TString message = FormatString("Type not found: %s", name);
  lua_State* state = mScript->GetState();
  // An unknown name is reported through the script's _ALERT function when that is a function,
  // otherwise through the log; callers treat nullptr as failure.
  LuaRawGetGlobal(state, "_ALERT");
  if (lua_isfunction(state, -1)) {
    lua_pushstring(state, message.Data());
    // An error raised by the alert handler is popped and ignored.
    if (lua_pcall(state, 1, 0, 0) != 0) lua_pop(state, 1);
  } else {
    lua_pop(state, 1);
    Log(FormatString("Lua error: %s", MessageForLog(message)));
  }
  return nullptr;
}

int TLuaParticleSystem::LuaAllocate(lua_State* state) {
  const std::int32_t size = TLuaValue<std::int32_t>::Read(state, 1);
  const std::int32_t base = Allocate(size);
  // A refused allocation returns no values, so the script sees nil.
  if (base < 0) return 0;
  // The size is masked as in Allocate: Allocate(259) records width 3 and the member carries size
  // 3.
  PushMember(state, base, size & 0xFF);
  return 1;
}

int TLuaParticleSystem::LuaGetParticleMemberParts(lua_State* state) {
  const TPackedMember* member = ToMember(state, 1);
  // A non-member argument returns nothing.
  if (member == nullptr) return 0;
  lua_pushnumber(state, member->base);
  lua_pushnumber(state, member->size);
  return 2;
}

void TLuaParticleSystem::AccumulateInitStream() {
  // The pending records move to the end of the init list, and the whole list is passed to the
  // program; the pending list is then emptied for the next tree.
  mInitList.insert(mInitList.end(), mPendingList.begin(), mPendingList.end());
  mPendingList.clear();
  CompileList(mInitProgram, mInitList);
}

void TLuaParticleSystem::AccumulateAnimStream() {
  mAnimList.insert(mAnimList.end(), mPendingList.begin(), mPendingList.end());
  mPendingList.clear();
  CompileList(mAnimProgram, mAnimList);
}

// Widths 1 to 3 choose their own type and anything else becomes a TVec4, so callers pass 1 to 4
// values; constants take no arguments, so their argCount is 0.
void TLuaParticleSystem::AppendConstant(const float* values, int width) {
  std::shared_ptr<TParticleFunction> node;
  switch (width) {
    case 1: node = std::make_shared<FPush<float>>(values[0]); break;
    case 2: node = std::make_shared<FPush<TVec2>>(TVec2(values[0], values[1])); break;
    case 3: node = std::make_shared<FPush<TVec3>>(TVec3(values[0], values[1], values[2])); break;
    default: node = std::make_shared<FPush<TVec4>>(TVec4(values[0], values[1], values[2], values[3])); break;
  }
  mPendingList.push_back({node, 0});
}

void TLuaParticleSystem::CompileList(TParticleProgram& program, const std::vector<TParticleInstruction>& list) {
  program.Append(list);
  // Each stack level holds four floats per batch lane: a depth of 3 needs 12 floats per lane. The
  // buffer only grows.
  const std::size_t floats = static_cast<std::size_t>(program.GetDepth()) * 4 * kParticleBatchLanes;
  if (mBatchSlots.size() < floats) mBatchSlots.resize(floats, 0.0f);
}

int TLuaParticleSystem::LuaCompileParam(lua_State* state) {
  // Until the parameters are compiled this frame holds plain values only:
  // CompileParameters is script code, and its errors skip C++ destructors.
  const int type = lua_type(state, 1);
  // A number, or a string Lua reads as a number, becomes a width-1 constant.
  if (type == LUA_TNUMBER || (type == LUA_TSTRING && lua_isnumber(state, 1))) {
    const float value = static_cast<float>(lua_tonumber(state, 1));
    AppendConstant(&value, 1);
    lua_pushnumber(state, 1);
    return 1;
  }
  // A member becomes a read of its register, and its size is returned as the width.
  if (const TPackedMember* member = ToMember(state, 1)) {
    const std::int32_t base = member->base;
    const std::int32_t size = member->size;
    mPendingList.push_back(
        {std::make_shared<FGetParticleParam>(static_cast<std::int16_t>(base), static_cast<std::uint8_t>(size)), 0});
    lua_pushnumber(state, size);
    return 1;
  }
  // Any other non-table compiles nothing and reports width 0.
  if (type != LUA_TTABLE) {
    lua_pushnumber(state, 0);
    return 1;
  }
  // Extra arguments are dropped so slots 2 to 5 have fixed meanings below.
  lua_settop(state, 1);
  const std::size_t length = lua_objlen(state, 1);
  std::size_t numeric = 0;
  float values[4] = {};
  // Counts the leading numeric entries and stops at the first non-number; only the first four
  // values are kept. For example, {1, 2, "x"} gives numeric 2 and length 3.
  for (std::size_t i = 1; i <= length; ++i) {
    lua_rawgeti(state, 1, static_cast<int>(i));
    const bool isNumber = lua_isnumber(state, -1) != 0;
    if (isNumber && i <= 4) values[i - 1] = static_cast<float>(lua_tonumber(state, -1));
    lua_pop(state, 1);
    if (!isNumber) break;
    ++numeric;
  }
  lua_pushstring(state, "cmd");
  lua_rawget(state, 1);  // 2: cmd
  // A plain numeric array with no cmd field is a constant: {0.5, 1} appends a TVec2 and returns 2.
  // Length 0 or above 4 returns nothing.
  if (lua_isnil(state, 2) && numeric == length) {
    if (length < 1 || length > 4) return 0;
    AppendConstant(values, static_cast<int>(length));
    lua_pushnumber(state, static_cast<lua_Number>(length));
    return 1;
  }
  const int cmdType = lua_type(state, 2);
  // Only slot 3 is converted, so slot 2 keeps the original cmd value.
  if (cmdType == LUA_TSTRING || cmdType == LUA_TNUMBER) {
    lua_pushvalue(state, 2);
    lua_tostring(state, 3);  // a number converts in this copy only
  } else {
    lua_pushnil(state);
  }
  // 3: the name, 4: the parameter list.
  if (lua_isnil(state, 3) || lua_objlen(state, 3) == 0) {
    lua_pushstring(state, "fVec");
    lua_replace(state, 3);
    lua_pushvalue(state, 1);
  } else {
    lua_pushstring(state, "params");
    lua_rawget(state, 1);
  }
  // A string's objlen is its byte length; other types count as no parameters.
  const int listType = lua_type(state, 4);
  const std::size_t count =
      listType == LUA_TTABLE || listType == LUA_TSTRING || listType == LUA_TUSERDATA ? lua_objlen(state, 4) : 0;
  // The executor addresses a node's arguments by a byte.
  if (count > static_cast<std::size_t>(kParticleStackEntries)) {
    Log(FormatString("CompileParam: %s has %d parameters, at most 255 are allowed", LuaValueForLog(state, 3),
                     static_cast<std::int32_t>(count)));
    return 0;
  }
  // CompileParameters runs before the node is appended, so anything it appends for the arguments
  // precedes the node, giving postfix order.
  LuaRawGetGlobal(state, "CompileParameters");
  lua_pushvalue(state, 4);
  lua_call(state, 1, 1);  // 5: the widths
  return FinishCommand(state, 3, static_cast<int>(count));
}

int TLuaParticleSystem::FinishCommand(lua_State* state, int nameIndex, int count) {
  // An unknown name appends nothing and returns no values.
  const std::shared_ptr<TParticleFunction> node = CreateFunction(TString(lua_tostring(state, nameIndex)));
  if (node == nullptr) return 0;
  // Count never exceeds kParticleStackEntries here, because LuaCompileParam refuses larger lists.
  std::uint8_t widths[kParticleStackEntries] = {};
  const int widthsIndex = nameIndex + 2;
  // Without a widths table, every argument width stays 0.
  if (lua_istable(state, widthsIndex)) {
    for (int i = 0; i < count; ++i) {
      lua_rawgeti(state, widthsIndex, i + 1);
      widths[i] = static_cast<std::uint8_t>(TLuaValue<std::int32_t>::Read(state, -1) & 0xFF);
      lua_pop(state, 1);
    }
  }
  const std::uint8_t declared = node->GetResultWidth(count, widths);
  // The instruction records how many stack entries it consumes; RunList stops a particle whose
  // stack holds fewer.
  mPendingList.push_back({node, static_cast<std::uint8_t>(count)});
  // Lua receives the width the node declares for these argument widths.
  lua_pushnumber(state, declared);
  return 1;
}

}  // namespace VK50
