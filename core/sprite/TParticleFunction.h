// The base of particle expression nodes and the records they evaluate on.
// A particle's expression is a list of nodes in postfix order; each node
// takes its arguments from the evaluation stack (TParticleValueStack),
// computes, and pushes one result of 1 to 4 floats in their place. Nodes
// read and write the current particle's floats through the register view
// (TParticleRegisters). Game nodes and data sources derive from the same
// base and keep the same contract.
//
// Rules for nodes:
// - Read only arguments base .. base + argCount - 1 of the stack and the
//   particle's floats below TParticleRegisters::FloatCount(); results go
//   through TParticleValueStack::Push only, and a refused push fails the node.
// - Evaluate answers false to stop the particle's list for this pass.
// - Main thread only; nodes are evaluated only inside a live particle
//   system's passes (the shared random generator exists then).
// - A node also runs over batches of particles (EvaluateBatch). When its
//   list is compiled, CompileBatch states what it does to the stack for
//   the argument widths it will see; the base batch call runs Evaluate
//   lane by lane and fails a lane whose result differs from that shape.
//   Node classes of their own keep the base shape (one push of the width
//   GetResultWidth declares, drawing from the shared generator) unless they
//   override it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/foundation/TString.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/foundation/TypeIdentity.h"

namespace VK50 {

class TLuaParticleSystem;
class TMersenneTwister;
struct TParticleEvalContext;

// Entries of an evaluation stack, and its floats (four per entry at most).
inline constexpr int kParticleStackEntries = 255;
inline constexpr int kParticleStackFloats = kParticleStackEntries * 4;

struct TParticleValueStack {
  float* values = nullptr;
  std::uint8_t* widths = nullptr;
  // offsets[i] is where entry i starts; offsets[i + 1] = offsets[i] + widths[i].
  std::int32_t offsets[256] = {};
  std::int32_t count = 0;
  std::int32_t capacity = kParticleStackEntries;

  float* At(int entry) const { return values + offsets[entry]; }
  // Writes width floats as the entry at the context's base, then moves base
  // and top past it. Refused (false) for a width outside 1 to 4 and when
  // the stack is full.
  inline bool Push(TParticleEvalContext& context, const float* source, int width);
};

// The current particle: its floats, seen as registers of the widths the
// system allocated.
struct TParticleRegisters {
  TParticleValueStack stack;
  std::uint32_t elapsedMs = 0;
  std::uint8_t alive = 1;

  std::int32_t FloatCount() const { return stack.offsets[stack.count]; }
};

struct TParticleEvalContext {
  TLuaParticleSystem* system = nullptr;
  TParticleValueStack* stack = nullptr;
  std::uint8_t base = 0;
  std::uint8_t top = 0;
  std::uint8_t argCount = 0;

  float* Arg(int k) const { return stack->At(base + k); }
  int Width(int k) const { return stack->widths[base + k]; }
};

// Inline: every node ends in a push, at every particle and pass.
inline bool TParticleValueStack::Push(TParticleEvalContext& context, const float* source, int width) {
  const int base = context.base;
  if (width < 1 || width > 4 || base >= capacity) return false;
  count = base + 1;
  widths[base] = static_cast<std::uint8_t>(width);
  offsets[base + 1] = offsets[base] + width;
  // Through a copy: the source may be an argument further up this stack.
  float copy[4];
  for (int i = 0; i < width; ++i) copy[i] = source[i];
  float* target = values + offsets[base];
  for (int i = 0; i < width; ++i) target[i] = copy[i];
  context.base = static_cast<std::uint8_t>(base + 1);
  context.top = context.base;
  return true;
}

// Particles evaluated together, and the stack of a batch: entry x
// component x lane, four components per entry whatever its width. Values
// that are the same in every lane of a whole pass (constants, and pure
// arithmetic on them) are kept apart, as entries from kParticleBatchLanes
// on, and computed on the pass's first batch only.
inline constexpr int kParticleBatchLanes = 256;

struct TParticleBatchStep;

struct TParticleBatch {
  TLuaParticleSystem* system = nullptr;
  float* const* particles = nullptr;  // each lane's record
  // When not null, lane l's record is also consecutive + l * floats (the
  // usual case: the pool's records in order).
  float* consecutive = nullptr;
  std::int32_t floats = 0;
  std::int32_t count = 0;  // lanes in use
  // The pass's first batch, its largest.
  bool passStart = true;
  // 1 while the lane's list runs; a node that fails for a lane clears it.
  std::uint8_t* live = nullptr;
  std::uint8_t* alive = nullptr;  // the lanes' alive flags (fExpire)
  float* slots = nullptr;
  float* constants = nullptr;
  // The register view of the pass, for nodes run particle by particle,
  // and a stack of their own.
  TParticleRegisters* registers = nullptr;
  TParticleValueStack* scratch = nullptr;

  float* Slot(int entry, int component) const {
    float* const block = entry < kParticleBatchLanes ? slots : constants;
    const int at = entry < kParticleBatchLanes ? entry : entry - kParticleBatchLanes;
    return block + (static_cast<std::ptrdiff_t>(at) * 4 + component) * kParticleBatchLanes;
  }
  inline float* Arg(const TParticleBatchStep& step, int k, int component) const;
  inline float* Result(const TParticleBatchStep& step, int component) const;
};

// One node of a compiled list: where its arguments lie (on the stack from
// base on, or among the pass's constants), their count and widths, where
// its result goes and its width.
struct TParticleBatchStep {
  std::uint8_t base = 0;
  std::uint8_t argCount = 0;
  std::uint8_t resultWidth = 0;
  // Computed on the pass's first batch only: a constant of the pass.
  bool once = false;
  std::uint16_t result = 0;
  // Bit k: argument k (of the first 32) holds one value in every lane.
  std::uint32_t uniformArgs = 0;
  const std::uint8_t* widths = nullptr;
  const std::uint16_t* args = nullptr;
};

inline float* TParticleBatch::Arg(const TParticleBatchStep& step, int k, int component) const {
  return Slot(step.args[k], component);
}

inline float* TParticleBatch::Result(const TParticleBatchStep& step, int component) const {
  return Slot(step.result, component);
}

// What a node does for given argument widths, known when its list is
// compiled.
struct TParticleBatchShape {
  enum Kind : std::uint8_t {
    kUnknown,  // data-dependent: the list runs particle by particle
    kFails,    // fails for every particle: the list ends before it
    kPush,     // pushes one entry of the width
    kNoPush,   // pushes nothing
  };
  Kind kind = kUnknown;
  std::uint8_t width = 0;
  // Draws from the shared generator or otherwise depends on the order of
  // particles across nodes (reports, nodes of unknown classes).
  bool ordered = false;
  // Without side effects, the result is one value in every lane, dead ones
  // included, and the same in every batch of a pass whenever the
  // arguments are.
  bool uniform = false;
};

class TParticleFunction;
using TParticleFunctionCreator = std::shared_ptr<TParticleFunction> (*)();

class TParticleFunction {
 public:
  VK50_TYPE_IDENTITY(TParticleFunction)

  virtual ~TParticleFunction() = default;

  virtual const char* GetClassName() const { return "TParticleFunction"; }
  virtual bool IsA(TTypeIdentity identity) const { return identity == TypeIdentity(); }
  bool IsKindOf(TTypeIdentity identity) const { return IsA(identity); }

  // The width the node declares for its result, given the compile-time
  // widths of its arguments; (0, null) for a data source's own width.
  virtual std::uint8_t GetResultWidth(int argCount, const std::uint8_t* widths) const = 0;
  virtual bool Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) = 0;

  virtual TParticleBatchShape CompileBatch(int argCount, const std::uint8_t* widths) const;
  // Every live lane of the batch; the base runs Evaluate lane by lane.
  virtual void EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step);

  const TString& GetName() const { return mName; }
  void SetName(const TString& name) { mName = name; }

 private:
  TString mName;
};

// The generator shared by all particle systems; null while no system lives.
TMersenneTwister* GetParticleRandom();
// A draw from 0 to just below 1 on the shared generator.
float ParticleUnitDraw();
// RandomRange on the shared generator, both ends included.
int ParticleRandomRange(int low, int high);

// A float truncated toward zero, false when it is not a number or no int32
// holds it.
inline bool ParticleFloatToInt(float value, std::int32_t& result) {
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return false;
  result = TruncateToInt32(value);
  return true;
}

}  // namespace VK50
