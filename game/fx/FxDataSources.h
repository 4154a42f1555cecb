// What the game adds to the particle system's node set:
// - data sources, argument-less nodes that hand an effect script live
//   values of its effect sprite: "dLocus" (TEmitterLocus), "dUp"
//   (TEmitterUp), "dTotalTime" (TEmitterTime), and the sources a script or a
//   saved state registers by name (TExternalEmitterUserData);
// - seven game functions ("fSin", "fCos", "fVec2XGreater", "fVec2XLess",
//   "fVec2YGreater", "fVec2YLess", "fConditionVal"), which check their
//   argument count and widths before pushing anything and fail otherwise.
//
// A data source is owned by its sprite and must outlive the particle
// system's passes (TLuaParticleSystem keeps a plain pointer). Values are 1 to
// 4 floats wide: a user data source of another width is refused where it is
// made (MakeUserData). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TVec.h"
#include "core/sprite/TParticleFunction.h"
#include "game/base/TWindowRGBA.h"

namespace VK50 {
class TBuffer;
class TLuaParticleSystem;
}  // namespace VK50

// The widths a particle value can have.
inline constexpr int kMinSourceWidth = 1;
inline constexpr int kMaxSourceWidth = 4;

class TEmitterLocus : public VK50::TParticleFunction {
 public:
  const char* GetClassName() const override { return "TEmitterLocus"; }
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 2; }
  bool Evaluate(VK50::TParticleRegisters& registers, VK50::TParticleEvalContext& context) override;

  VK50::TVec2 position{400, 300};
};

class TEmitterUp : public VK50::TParticleFunction {
 public:
  const char* GetClassName() const override { return "TEmitterUp"; }
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 2; }
  bool Evaluate(VK50::TParticleRegisters& registers, VK50::TParticleEvalContext& context) override;

  VK50::TVec2 direction{0, -1};
};

// Declares width 1, the one float it pushes, so compiled expressions read
// exactly the value that is there.
class TEmitterTime : public VK50::TParticleFunction {
 public:
  const char* GetClassName() const override { return "TEmitterTime"; }
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 1; }
  bool Evaluate(VK50::TParticleRegisters& registers, VK50::TParticleEvalContext& context) override;

  float seconds = 0;
};

// Floats set from outside the effect ("RegisterDataSource",
// "SetEmitterFxUserDataIndexed", a saved state). Its saved record is a
// 32-bit count and that many floats; a count of 0 keeps the values.
class TExternalEmitterUserData : public VK50::TParticleFunction, public TSerializeEntity {
 public:
  TExternalEmitterUserData() = default;
  TExternalEmitterUserData(int width, float value) : mValues(static_cast<std::size_t>(width), value) {}

  const char* GetClassName() const override { return "TExternalEmitterUserData"; }
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override {
    return static_cast<std::uint8_t>(mValues.size());
  }
  bool Evaluate(VK50::TParticleRegisters& registers, VK50::TParticleEvalContext& context) override;

  void Serialize(VK50::TBuffer& buffer) override;
  // False, changing nothing, for a count outside 0 to 4 or one that the
  // bytes left cannot hold.
  bool Deserialize(VK50::TBuffer& buffer) override;

  int GetWidth() const { return static_cast<int>(mValues.size()); }
  const std::vector<float>& GetValues() const { return mValues; }
  // Value number index, counted from 1; false (nothing changed) outside 1 to
  // the width.
  bool SetValue(int index, float value);

 private:
  std::vector<float> mValues;
};

// A user data source of width copies of value; null for a width outside
// 1 to 4.
std::shared_ptr<TExternalEmitterUserData> MakeUserData(int width, float value);

// The seven game functions, in their order.
class FSin : public VK50::TParticleFunction {
 public:
  static std::shared_ptr<VK50::TParticleFunction> Create() { return std::make_shared<FSin>(); }
  const char* GetClassName() const override { return "FSin"; }
  std::uint8_t GetResultWidth(int argCount, const std::uint8_t* widths) const override;
  bool Evaluate(VK50::TParticleRegisters& registers, VK50::TParticleEvalContext& context) override;
};

class FCos : public VK50::TParticleFunction {
 public:
  static std::shared_ptr<VK50::TParticleFunction> Create() { return std::make_shared<FCos>(); }
  const char* GetClassName() const override { return "FCos"; }
  std::uint8_t GetResultWidth(int argCount, const std::uint8_t* widths) const override;
  bool Evaluate(VK50::TParticleRegisters& registers, VK50::TParticleEvalContext& context) override;
};

// A 2-float vector's component against a number, strictly; 1.0 or 0.0 (a
// NaN gives 0.0).
class FVec2Compare : public VK50::TParticleFunction {
 public:
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 1; }
  bool Evaluate(VK50::TParticleRegisters& registers, VK50::TParticleEvalContext& context) override;

 protected:
  FVec2Compare(int component, bool greater) : mComponent(component), mGreater(greater) {}

 private:
  int mComponent;
  bool mGreater;
};

class FVec2XGreater : public FVec2Compare {
 public:
  FVec2XGreater() : FVec2Compare(0, true) {}
  static std::shared_ptr<VK50::TParticleFunction> Create() { return std::make_shared<FVec2XGreater>(); }
  const char* GetClassName() const override { return "FVec2XGreater"; }
};

class FVec2XLess : public FVec2Compare {
 public:
  FVec2XLess() : FVec2Compare(0, false) {}
  static std::shared_ptr<VK50::TParticleFunction> Create() { return std::make_shared<FVec2XLess>(); }
  const char* GetClassName() const override { return "FVec2XLess"; }
};

class FVec2YGreater : public FVec2Compare {
 public:
  FVec2YGreater() : FVec2Compare(1, true) {}
  static std::shared_ptr<VK50::TParticleFunction> Create() { return std::make_shared<FVec2YGreater>(); }
  const char* GetClassName() const override { return "FVec2YGreater"; }
};

class FVec2YLess : public FVec2Compare {
 public:
  FVec2YLess() : FVec2Compare(1, false) {}
  static std::shared_ptr<VK50::TParticleFunction> Create() { return std::make_shared<FVec2YLess>(); }
  const char* GetClassName() const override { return "FVec2YLess"; }
};

// a when the condition is not 0 (NaN counts as not 0), else b.
class FConditionVal : public VK50::TParticleFunction {
 public:
  static std::shared_ptr<VK50::TParticleFunction> Create() { return std::make_shared<FConditionVal>(); }
  const char* GetClassName() const override { return "FConditionVal"; }
  std::uint8_t GetResultWidth(int argCount, const std::uint8_t* widths) const override;
  bool Evaluate(VK50::TParticleRegisters& registers, VK50::TParticleEvalContext& context) override;
};

struct TGameParticleFunction {
  const char* name;
  VK50::TParticleFunctionCreator create;
};
inline constexpr int kGameParticleFunctionCount = 7;
extern const TGameParticleFunction kGameParticleFunctions[kGameParticleFunctionCount];

// Registers the seven functions with the system, in table order.
void RegisterGameParticleFunctions(VK50::TLuaParticleSystem& system);
