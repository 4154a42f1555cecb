// The engine's particle expression nodes: constants, particle members, the
// arithmetic and comparison operators, and the f* functions of effect
// scripts. Each class's type identity is the address of its creator
// (Create), the function the compiler's registry calls to make one.
//
// Arguments are the top argCount stack entries; "exactly n" nodes fail for
// any other count. No node reads or writes outside the current particle's
// floats or the pushed stack entries: out-of-range members, targets,
// indices and selections fail the node.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TVec.h"
#include "core/sprite/TParticleFunction.h"

namespace VK50 {

template <typename Derived>
class TParticleNode : public TParticleFunction {
 public:
  static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<Derived>(); }
  static TTypeIdentity Identity() { return TypeIdentityOf(&Derived::Create); }
  bool IsA(TTypeIdentity identity) const override {
    return identity == Identity() || TParticleFunction::IsA(identity);
  }
};

// A constant of 1 to 4 floats (float, TVec2, TVec3, TVec4).
template <typename T>
class FPush final : public TParticleNode<FPush<T>> {
 public:
  static constexpr int kWidth = static_cast<int>(sizeof(T) / sizeof(float));

  FPush() = default;
  explicit FPush(const T& value) : mValue(value) {}

  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return kWidth; }
  bool Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) override;
  TParticleBatchShape CompileBatch(int argCount, const std::uint8_t* widths) const override;
  void EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) override;
  const T& GetValue() const { return mValue; }

 private:
  T mValue{};
};

// A register of the particle (offset 0 or more) or a data source (offset
// -1 - its index).
class FGetParticleParam final : public TParticleNode<FGetParticleParam> {
 public:
  FGetParticleParam() = default;
  FGetParticleParam(std::int16_t offset, std::uint8_t width) : mOffset(offset), mWidth(width) {}

  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return mWidth; }
  bool Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) override;
  TParticleBatchShape CompileBatch(int argCount, const std::uint8_t* widths) const override;
  void EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) override;
  std::int16_t GetOffset() const { return mOffset; }
  std::uint8_t GetWidth() const { return mWidth; }

 private:
  std::int16_t mOffset = 0;
  std::uint8_t mWidth = 0;
};

// Classes that hold nothing but the base: a class name, a declared width,
// an evaluation and their shape in a batch. Those of the second kind have a
// batch kernel of their own; the others run particle by particle in a batch.
#define VK50_PARTICLE_NODE(Class, ...)                                                             \
  class Class final : public TParticleNode<Class> {                                               \
   public:                                                                                         \
    const char* GetClassName() const override { return #Class; }                                  \
    std::uint8_t GetResultWidth(int argCount, const std::uint8_t* widths) const override;         \
    bool Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) override;         \
    TParticleBatchShape CompileBatch(int argCount, const std::uint8_t* widths) const override;    \
    __VA_ARGS__                                                                                    \
  };
#define VK50_PARTICLE_KERNEL_NODE(Class) \
  VK50_PARTICLE_NODE(Class, void EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) override;)

VK50_PARTICLE_KERNEL_NODE(FAssign)
VK50_PARTICLE_KERNEL_NODE(FTimeScale)
VK50_PARTICLE_KERNEL_NODE(FExpire)
VK50_PARTICLE_KERNEL_NODE(FAge)
VK50_PARTICLE_KERNEL_NODE(FVec)
VK50_PARTICLE_KERNEL_NODE(FAdd)
VK50_PARTICLE_KERNEL_NODE(FSub)
VK50_PARTICLE_KERNEL_NODE(FMul)
VK50_PARTICLE_KERNEL_NODE(FDiv)
VK50_PARTICLE_KERNEL_NODE(FUnm)
VK50_PARTICLE_KERNEL_NODE(FLt)
VK50_PARTICLE_KERNEL_NODE(FLe)
VK50_PARTICLE_NODE(FHSL)
VK50_PARTICLE_NODE(FDistance)
VK50_PARTICLE_NODE(FDebug)
VK50_PARTICLE_KERNEL_NODE(FAlpha)
VK50_PARTICLE_KERNEL_NODE(FVIndex)
VK50_PARTICLE_NODE(FIndex)
VK50_PARTICLE_NODE(FNewIndex)
VK50_PARTICLE_KERNEL_NODE(FRange)
VK50_PARTICLE_NODE(FPick)
VK50_PARTICLE_NODE(FSelect)
VK50_PARTICLE_KERNEL_NODE(FFade)
VK50_PARTICLE_KERNEL_NODE(F2dRadius)
VK50_PARTICLE_KERNEL_NODE(F2dRotation)

#undef VK50_PARTICLE_KERNEL_NODE
#undef VK50_PARTICLE_NODE

// Interpolates from lower to upper over steps evaluations; the step counter
// is the node's own, shared by every particle and kept across passes. The
// open cycle never reaches upper, the closed one ends on it.
template <bool kClosed>
class FCycle final : public TParticleNode<FCycle<kClosed>> {
 public:
  const char* GetClassName() const override { return kClosed ? "FClosedCycle" : "FOpenCycle"; }
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 1; }
  bool Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) override;
  TParticleBatchShape CompileBatch(int argCount, const std::uint8_t* widths) const override;
  void EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) override;

 private:
  std::uint32_t mCounter = 0;
};
using FOpenCycle = FCycle<false>;
using FClosedCycle = FCycle<true>;

// A registry name of the engine's nodes and its creator.
struct TParticleNodeType {
  const char* name;
  TParticleFunctionCreator create;
};

}  // namespace VK50
