// One particle effect described by a Lua script. The system owns the Lua
// state the effect runs in (or shares one with every system when the
// setting "lpsonescript" is on), the register layout of its particles, the
// compiled node lists (init: once per new particle; anim: every live
// particle at every update), the data sources its owner registers, a
// particle pool and a renderer.
//
// Usual life: construct (which registers the bindings, runs the particle
// library and allocates the renderer's registers); register data sources
// and extra node classes; Load the effect; then Update and Draw each step
// until IsDone or the owner drops the system. RegisterBindings starts over:
// the owner re-registers its sources and node classes and reloads.
//
// Rules for callers:
// - Main thread only. The random generator, the live count, the system
//   numbers and the shared script are process-wide and unlocked.
// - Data sources stay the owner's and must outlive the system's passes.
// - The effect script allocates every register before SetNumParticles;
//   later allocations, and any beyond 255 floats per particle, are refused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/sprite/ParticleProgram.h"
#include "core/sprite/TParticleCollection.h"
#include "core/sprite/TParticleFunction.h"

namespace VK50 {

class TParticleRenderer;
class TScript;
class TScriptCode;
class TTexture;

// One compiled node and its argument count.
struct TParticleInstruction {
  std::shared_ptr<TParticleFunction> node;
  std::uint8_t argCount = 0;
};

// How SetTexture reaches the asset manager: for a name, whether the asset
// found (find: already registered; load: loaded quietly, without a queued
// request) is usable, and its texture when it is one.
struct TParticleTextureLookup {
  bool usable = false;
  std::shared_ptr<TTexture> texture;
};
struct TParticleTextureSource {
  TParticleTextureLookup (*find)(const TString& name) = nullptr;
  TParticleTextureLookup (*load)(const TString& name) = nullptr;
};
// Installed by the asset layer; without it SetTexture changes nothing.
void SetParticleTextureSource(const TParticleTextureSource& source);

class TLuaParticleSystem {
 public:
  TLuaParticleSystem();
  virtual ~TLuaParticleSystem();
  TLuaParticleSystem(const TLuaParticleSystem&) = delete;
  TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

  // A name containing ".lua" is an effect file (lower-cased; its folder
  // joins the package path), compiled through TScript::LoadScriptCode and
  // so shared with every system that loads it; anything else is Lua text.
  // False when the file does not exist or does not compile.
  virtual bool Load(const TString& name);
  // Runs the script's Update with the seconds, then animates the particles.
  virtual void Update(std::int32_t elapsedMs);
  void Draw(const TVec3& offset);
  void SetAlpha(float alpha);
  bool IsDone() const { return mDone; }

  // Empties every list, register, source and the pool, sets up the script
  // and its bindings and allocates the renderer's registers.
  void RegisterBindings();
  // The source answers the global of that name as a member; returns its base.
  std::int32_t RegisterDataSource(const TString& name, TParticleFunction* source);
  void RegisterFunctionType(const TString& name, TParticleFunctionCreator creator);
  // A new node of the registered class, or null (alerted) for an unknown name.
  std::shared_ptr<TParticleFunction> CreateFunction(const TString& name);

  // The script's functions.
  void CreateParticles(float count);
  void SetNumParticles(std::int32_t count);
  // The new register's float offset, or -1 when refused.
  std::int32_t Allocate(std::int32_t size);
  std::int32_t GetParticleCount() const;
  void Done() { mDone = true; }
  void SetTexture(const TString& name);

  // The animation pass with this time step.
  void UpdateParticles(std::uint32_t elapsedMs);
  void CallUpdate(float seconds);
  // Whether lists that can run over batches of particles do (the default);
  // off, every list runs particle by particle. Both give the same particles.
  void SetBatchEvaluation(bool batched) { mBatched = batched; }

  TParticleFunction* GetDataSource(std::int32_t index) const;
  TScript* GetScript() const { return mScript; }
  TParticleRenderer* GetRenderer() const { return mRenderer; }
  TParticleCollection& GetCollection() { return *mCollection; }
  std::int32_t GetFloatsPerParticle() const { return mFloatsPerParticle; }
  const std::vector<std::uint8_t>& GetRegisterWidths() const { return mRegisterWidths; }
  const std::vector<TParticleInstruction>& GetInitList() const { return mInitList; }
  const std::vector<TParticleInstruction>& GetAnimList() const { return mAnimList; }
  const std::vector<TParticleInstruction>& GetPendingList() const { return mPendingList; }
  const TParticleProgram& GetInitProgram() const { return mInitProgram; }
  const TParticleProgram& GetAnimProgram() const { return mAnimProgram; }
  std::int32_t GetSystemNumber() const { return mSystemNumber; }
  float GetAlpha() const { return mAlpha; }
  float GetCreationAccumulator() const { return mAccumulator; }
  const TString& GetFolder() const { return mFolder; }
  // The compiled effect file last loaded, or null.
  const std::shared_ptr<TScriptCode>& GetScriptCode() const { return mScriptCode; }

 private:
  // The Lua functions bound to this system.
  void BindGlobals();
  void SetRendererOption1(TString name, float a);
  void SetRendererOption2(TString name, float a, float b);
  void SetRendererOption3(TString name, float a, float b, float c);
  void SetRendererOption4(TString name, float a, float b, float c, float d);
  int LuaAllocate(lua_State* state);
  int LuaCompileParam(lua_State* state);
  int LuaGetParticleMemberParts(lua_State* state);
  void AccumulateInitStream();
  void AccumulateAnimStream();
  // The compiler's second half, after the parameters are compiled: the
  // command's own record. Pushes the declared width, or nothing.
  int FinishCommand(lua_State* state, int nameIndex, int count);
  void AppendConstant(const float* values, int width);
  void RunChunk(const char* text, std::size_t size, const char* chunkName);
  void ReleaseScript();
  // This system runs in the script shared by all systems.
  bool IsSharedScript() const;

  // Runs the list's runnable instructions on one particle.
  void RunList(const std::vector<TParticleInstruction>& list, std::size_t count, TParticleRegisters& registers,
               TParticleEvalContext& context);
  // Compiles what was just appended to a list; sizes the batch stack for it.
  void CompileList(TParticleProgram& program, const std::vector<TParticleInstruction>& list);
  // The register view and stack of a pass.
  void PreparePass(TParticleRegisters& registers, std::uint32_t elapsedMs);

  bool mRendererOwned = false;
  TParticleRenderer* mRenderer = nullptr;
  TParticleCollection* mCollection = nullptr;
  TScript* mScript = nullptr;
  std::int32_t mSystemNumber = 0;
  std::shared_ptr<TScriptCode> mScriptCode;
  TString mFolder;
  float* mParticleBuffer = nullptr;
  bool mPoolMade = false;
  std::int32_t mFloatsPerParticle = 0;
  std::vector<std::uint8_t> mRegisterWidths;
  std::vector<TParticleFunction*> mDataSources;
  std::map<TString, TParticleFunctionCreator> mRegistry;
  std::vector<TParticleInstruction> mInitList;
  std::vector<TParticleInstruction> mAnimList;
  std::vector<TParticleInstruction> mPendingList;
  TParticleProgram mInitProgram;
  TParticleProgram mAnimProgram;
  bool mBatched = true;
  // The stack of a batch, sized when a list is compiled: a pass allocates
  // nothing.
  std::vector<float> mBatchSlots;
  // Whether each active particle stays after the animation pass: one flag
  // per record of the pool.
  std::vector<std::uint8_t> mKeep;
  float mAlpha = 1.0f;
  bool mDone = false;
  float mAccumulator = 0.0f;
  // The register offsets of the current layout; recomputed per pass.
  std::int32_t mRegisterOffsets[256] = {};
};

}  // namespace VK50
