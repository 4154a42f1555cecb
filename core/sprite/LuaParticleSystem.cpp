#include "core/sprite/LuaParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/foundation/Settings.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TMersenneTwister.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/ScriptValueLog.h"
#include "core/script/TScript.h"
#include "core/script/TScriptCode.h"
#include "core/sprite/TParticleRenderer.h"

namespace VK50 {

namespace {

TMersenneTwister* sRandom = nullptr;
std::int32_t sLiveSystems = 0;
std::int32_t sNextSystemNumber = 0;
TParticleTextureSource sTextureSource;

constexpr std::int64_t kMaxParticleFloats = std::int64_t{1} << 30;

}  // namespace

TMersenneTwister* GetParticleRandom() { return sRandom; }

void SetParticleTextureSource(const TParticleTextureSource& source) { sTextureSource = source; }

TLuaParticleSystem::TLuaParticleSystem()
    : mRendererOwned(true), mRenderer(CreateParticleRenderer()), mCollection(new TParticleCollection) {
  if (sRandom == nullptr) {
    static const std::uint32_t kSeed[4] = {0x2F6B1C43u, 0x91D0A5E7u, 0x5C3E8B19u, 0xE47A2D06u};
    sRandom = new TMersenneTwister;
    sRandom->SeedByArray(kSeed, 4);
  }
  ++sLiveSystems;
  if (GetSettingBool("lpsonescript")) mSystemNumber = sNextSystemNumber++;
  RegisterBindings();
}

TLuaParticleSystem::~TLuaParticleSystem() {
  if (--sLiveSystems == 0) {
    delete sRandom;
    sRandom = nullptr;
  }
  ReleaseScript();
  delete[] mParticleBuffer;
  mParticleBuffer = nullptr;
  delete mCollection;
  if (mRendererOwned) delete mRenderer;
}

bool TLuaParticleSystem::Load(const TString& name) {
  mAccumulator = 0.0f;
  // Bound again first: in shared-script mode the globals may belong to
  // another system, possibly one already destroyed.
  if (IsSharedScript()) BindGlobals();
  if (std::strstr(name.Data(), ".lua") == nullptr) {
    DoLuaString(mScript, name.Data());
  } else {
    TString file = name;
    file.ToLower();
    if (!FileExists(file)) return false;
    const char* slash = std::strrchr(file.Data(), '/');
    TString folder = slash != nullptr ? TString(file.Data()).Substring(0, static_cast<int>(slash - file.Data()) + 1)
                                      : TString();
    // Compiled once and kept by the asset manager: every system that loads
    // the effect runs the same code.
    TString error;
    std::shared_ptr<TScriptCode> code = TScript::LoadScriptCode(file, folder + TString("?;fx/?"), &error);
    if (code == nullptr) {
      Log(FormatString("TLuaParticleSystem::Load: %s cannot be loaded: %s", file, MessageForLog(error)));
      return false;
    }
    mFolder = folder;
    mScriptCode = std::move(code);
    mScript->SetPackagePath(folder + TString("?;fx/?"));
    DoLuaString(mScript, mScriptCode->GetSource().data(), mScriptCode->GetSize());
  }
  if (IsSharedScript()) DoLuaString(mScript, FormatString("Update%d=Update", mSystemNumber).Data());
  mDone = false;
  return true;
}

void TLuaParticleSystem::Update(std::int32_t elapsedMs) {
  const float seconds = static_cast<float>(elapsedMs) / 1000.0f;
  if (IsSharedScript()) BindGlobals();
  CallUpdate(seconds);
  UpdateParticles(static_cast<std::uint32_t>(elapsedMs));
}

// Every step calls the script's update function with the seconds as the
// text "Update(%f);" would pass them (rounded to microseconds), without
// formatting and compiling that text: the function is called directly. A
// missing function, or a script waiting in a coroutine, takes the text's
// way, so what is logged and run stays the same.
void TLuaParticleSystem::CallUpdate(float seconds) {
  char name[32];
  if (IsSharedScript())
    std::snprintf(name, sizeof name, "Update%d", mSystemNumber);
  else
    std::snprintf(name, sizeof name, "Update");
  lua_State* state = mScript->GetState();
  const int base = lua_gettop(state);
  LuaRawGetGlobal(state, name);
  if (!lua_isfunction(state, -1) || mScript->IsSuspended()) {
    lua_settop(state, base);
    DoLuaString(mScript, FormatString("%s(%f);", TString(name), seconds).Data());
    return;
  }
  // "%f" prints the float's exact value rounded half-even to six decimals,
  // which Lua reads back as the nearest double: the product is exact (24 by
  // 20 significant bits) and the quotient correctly rounded, so this is the
  // same number.
  lua_pushnumber(state, std::nearbyint(static_cast<double>(seconds) * 1e6) / 1e6);
  if (mScript->RunFunction(1, 0) != 0)
    ReportLuaChunkError(state, "running", FormatString("%s(%f);", TString(name), seconds));
  lua_settop(state, base);
}

void TLuaParticleSystem::Draw(const TVec3& offset) {
  if (mCollection->GetActiveCount() > 0) {
    mRenderer->Draw(offset, mAlpha, mCollection->GetActive(), mCollection->GetCapacity());
  }
}

void TLuaParticleSystem::SetAlpha(float alpha) {
  mAlpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
}

void TLuaParticleSystem::SetNumParticles(std::int32_t count) {
  mCollection->Reset();
  delete[] mParticleBuffer;
  mParticleBuffer = nullptr;
  mPoolMade = true;
  if (count < 0) count = 0;
  const std::int64_t floats = static_cast<std::int64_t>(count) * mFloatsPerParticle;
  if (floats >= kMaxParticleFloats ||
      (mParticleBuffer = new (std::nothrow) float[static_cast<std::size_t>(floats)]) == nullptr) {
    Log(FormatString("SetNumParticles: %d particles of %d floats cannot be allocated", count, mFloatsPerParticle));
    return;
  }
  mCollection->Init(count, mFloatsPerParticle, mParticleBuffer);
  mKeep.assign(static_cast<std::size_t>(count), 1);
}

std::int32_t TLuaParticleSystem::Allocate(std::int32_t size) {
  const std::int32_t width = size & 0xFF;
  if (mPoolMade) {
    Log(FormatString("Allocate(%d) refused: SetNumParticles has already fixed the particle size", size));
    return -1;
  }
  if (mFloatsPerParticle + width > 255 || mRegisterWidths.size() >= 255) {
    Log(FormatString("Allocate(%d) refused: a particle holds at most 255 floats in 255 registers", size));
    return -1;
  }
  const std::int32_t offset = mFloatsPerParticle;
  mFloatsPerParticle += width;
  mRegisterWidths.push_back(static_cast<std::uint8_t>(width));
  return offset;
}

std::int32_t TLuaParticleSystem::GetParticleCount() const { return mCollection->GetActiveCount(); }

TParticleFunction* TLuaParticleSystem::GetDataSource(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < mDataSources.size() ? mDataSources[index] : nullptr;
}

void TLuaParticleSystem::SetTexture(const TString& name) {
  const TString inFolder = mFolder + name;
  const TParticleTextureLookup tries[4] = {
      sTextureSource.find != nullptr ? sTextureSource.find(name) : TParticleTextureLookup{},
      sTextureSource.find != nullptr ? sTextureSource.find(inFolder) : TParticleTextureLookup{},
      sTextureSource.load != nullptr ? sTextureSource.load(name) : TParticleTextureLookup{},
      sTextureSource.load != nullptr ? sTextureSource.load(inFolder) : TParticleTextureLookup{},
  };
  for (const TParticleTextureLookup& found : tries) {
    if (!found.usable) continue;
    if (found.texture != nullptr) mRenderer->SetTexture(found.texture);
    return;
  }
}

void TLuaParticleSystem::PreparePass(TParticleRegisters& registers, std::uint32_t elapsedMs) {
  const std::size_t count = mRegisterWidths.size();
  mRegisterOffsets[0] = 0;
  for (std::size_t i = 0; i < count; ++i) mRegisterOffsets[i + 1] = mRegisterOffsets[i] + mRegisterWidths[i];
  registers.stack.widths = mRegisterWidths.data();
  std::memcpy(registers.stack.offsets, mRegisterOffsets, sizeof(mRegisterOffsets));
  registers.stack.count = static_cast<std::int32_t>(count);
  registers.stack.capacity = static_cast<std::int32_t>(count);
  registers.elapsedMs = elapsedMs;
}

void TLuaParticleSystem::RunList(const std::vector<TParticleInstruction>& list, std::size_t count,
                                 TParticleRegisters& registers, TParticleEvalContext& context) {
  registers.alive = 1;
  context.top = 0;
  context.base = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const TParticleInstruction& instruction = list[i];
    // Fewer entries than arguments: the script built a malformed tree; the
    // particle's list stops rather than reading entries of another node.
    if (context.top < instruction.argCount) return;
    context.base = static_cast<std::uint8_t>(context.top - instruction.argCount);
    context.argCount = instruction.argCount;
    if (!instruction.node->Evaluate(registers, context)) return;
    context.top = context.base;
  }
}

namespace {

// The evaluation stack of one pass, zeroed when the pass starts.
struct TPassStack {
  float values[kParticleStackFloats] = {};
  std::uint8_t widths[kParticleStackEntries + 1] = {};
  TParticleValueStack stack;

  TPassStack() {
    stack.values = values;
    stack.widths = widths;
  }
};

// The lanes of one batch: their records (new ones in the creation pass; the
// animation pass points into the active list) and masks.
struct TPassBatch {
  float* particles[kParticleBatchLanes];
  std::uint8_t live[kParticleBatchLanes];
  std::uint8_t alive[kParticleBatchLanes];
  TParticleBatch batch;

  TPassBatch(TLuaParticleSystem* system, float* slots, TParticleRegisters& registers, TPassStack& pass) {
    batch.system = system;
    batch.particles = particles;
    batch.live = live;
    batch.alive = alive;
    batch.slots = slots;
    batch.registers = &registers;
    batch.scratch = &pass.stack;
  }

  void Run(TParticleProgram& program, std::int32_t floats) {
    float* const* records = batch.particles;
    // Any address off its place in pool order shows in the bits: one
    // reduction that vectorises.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(records[0]);
    const std::uintptr_t step = static_cast<std::uintptr_t>(floats) * sizeof(float);
    std::uintptr_t misplaced = 0;
    for (std::int32_t l = 0; l < batch.count; ++l) {
      misplaced |= reinterpret_cast<std::uintptr_t>(records[l]) ^ (first + static_cast<std::uintptr_t>(l) * step);
    }
    const std::size_t lanes = static_cast<std::uint32_t>(batch.count);
    std::memset(live, 1, lanes);
    std::memset(alive, 1, lanes);
    batch.consecutive = misplaced == 0 ? records[0] : nullptr;
    batch.floats = floats;
    program.RunBatch(batch);
    batch.passStart = false;
  }
};

}  // namespace

void TLuaParticleSystem::CreateParticles(float count) {
  if (mCollection->GetCapacity() == 0) return;
  // A request that is not a finite number would poison the accumulator.
  if (!std::isfinite(count)) return;
  mAccumulator += count;
  TPassStack pass;
  TParticleRegisters registers;
  PreparePass(registers, 0);
  TParticleEvalContext context;
  context.system = this;
  context.stack = &pass.stack;
  const bool batched = mBatched && mInitProgram.IsBatched();
  TPassBatch lanes(this, mBatchSlots.data(), registers, pass);
  const std::size_t runnable = mInitProgram.GetRunnableCount();
  const std::int32_t defaults = std::min(mRenderer->GetDefaultValueCount(), mFloatsPerParticle);
  // A new particle's list touches nothing but its own record: the records
  // of a batch are taken first, in the same order, then run together.
  while (mAccumulator > 0.0f) {
    mAccumulator -= 1.0f;
    float* particle = mCollection->Create();
    if (particle == nullptr) {
      mAccumulator = 0.0f;
      break;
    }
    std::memset(particle, 0, static_cast<std::size_t>(mFloatsPerParticle) * sizeof(float));
    if (defaults > 0) {
      std::memcpy(particle, mRenderer->GetDefaultValues(), static_cast<std::size_t>(defaults) * sizeof(float));
    }
    if (!batched) {
      registers.stack.values = particle;
      RunList(mInitList, runnable, registers, context);
      continue;
    }
    lanes.particles[lanes.batch.count++] = particle;
    if (lanes.batch.count == kParticleBatchLanes) {
      lanes.Run(mInitProgram, mFloatsPerParticle);
      lanes.batch.count = 0;
    }
  }
  if (lanes.batch.count > 0) lanes.Run(mInitProgram, mFloatsPerParticle);
}

void TLuaParticleSystem::UpdateParticles(std::uint32_t elapsedMs) {
  if (mCollection->GetActiveCount() == 0) return;
  TPassStack pass;
  TParticleRegisters registers;
  PreparePass(registers, elapsedMs);
  TParticleEvalContext context;
  context.system = this;
  context.stack = &pass.stack;
  TParticleList& active = mCollection->GetActive();
  const std::int32_t count = static_cast<std::int32_t>(active.size());
  // Expired records leave the active list after the pass, in list order.
  std::uint8_t* keep = mKeep.data();
  if (!(mBatched && mAnimProgram.IsBatched())) {
    const std::size_t runnable = mAnimProgram.GetRunnableCount();
    for (std::int32_t i = 0; i < count; ++i) {
      registers.stack.values = active[static_cast<std::size_t>(i)];
      RunList(mAnimList, runnable, registers, context);
      keep[i] = registers.alive;
    }
  } else {
    TPassBatch lanes(this, mBatchSlots.data(), registers, pass);
    for (std::int32_t first = 0; first < count; first += kParticleBatchLanes) {
      lanes.batch.count = std::min(count - first, kParticleBatchLanes);
      lanes.batch.particles = active.data() + first;
      lanes.Run(mAnimProgram, mFloatsPerParticle);
      std::memcpy(keep + first, lanes.alive, static_cast<std::uint32_t>(lanes.batch.count));
    }
  }
  mCollection->Retain(keep);
}

}  // namespace VK50
