/*
 * Compiles a particle node list into batch steps by replaying the evaluation stack. Each
 * instruction pops its argument widths, receives a batch shape from its node, records where each
 * argument lies (a batch lane or a constant slot), then pushes its result width. Append resumes at
 * mCompiled, and once the list has ended or turned dynamic, later instructions are only counted.
 * RunBatch then runs the recorded steps in order and skips once-per-pass steps after a pass's
 * first batch.
 */
#include "core/sprite/ParticleProgram.h"

#include <algorithm>

#include "core/sprite/LuaParticleSystem.h"
#include "core/sprite/ParticleNodes.h"

namespace VK50 {

// Resets every field, mCompiled included, so the next Append starts again from the list's first
// instruction.
void TParticleProgram::Clear() { *this = TParticleProgram(); }

void TParticleProgram::Append(const std::vector<TParticleInstruction>& list) {
  for (; mCompiled < list.size(); ++mCompiled) {
    // After a node that fails for every particle nothing more runs, but mCompiled still advances.
    if (mEnded) continue;
    const TParticleInstruction& instruction = list[mCompiled];
    if (mDynamic) {
      // Particle by particle from here on, checked as it runs.
      mRunnable = mCompiled + 1;
      continue;
    }
    const int argCount = instruction.argCount;
    // Fewer entries than arguments: the list stops there for every particle.
    if (static_cast<int>(mStack.size()) < argCount) {
      mEnded = true;
      continue;
    }
    const int base = static_cast<int>(mStack.size()) - argCount;
    TParticleFunction* node = instruction.node.get();
    TParticleBatchShape shape = node->CompileBatch(argCount, mStack.data() + base);
    // With a non-negative constant as base, the index reads a register and not a data source, so
    // it is not counted as order-dependent.
    if (node->IsA(FIndex::Identity()) && argCount == 2 && mRegisterOffset[static_cast<std::size_t>(base)]) {
      shape.ordered = false;
    }
    if (shape.kind == TParticleBatchShape::kFails ||
        (shape.kind == TParticleBatchShape::kPush && base >= kParticleStackEntries)) {
      mEnded = true;
      continue;
    }
    mRunnable = mCompiled + 1;
    if (shape.kind == TParticleBatchShape::kUnknown) {
      mDynamic = true;
      continue;
    }
    TParticleBatchStep step;
    step.base = static_cast<std::uint8_t>(base);
    step.argCount = static_cast<std::uint8_t>(argCount);
    step.resultWidth = shape.kind == TParticleBatchShape::kPush ? shape.width : 0;
    bool constantArgs = true;
    for (int k = 0; k < argCount; ++k) {
      // Places at or past kParticleBatchLanes are constant slots, not lanes; arguments past the
      // 31st cannot be marked in uniformArgs.
      const bool constant = mPlaces[static_cast<std::size_t>(base + k)] >= kParticleBatchLanes;
      if (constant && k < 32) step.uniformArgs |= std::uint32_t{1} << k;
      constantArgs = constantArgs && constant;
    }
    step.once = shape.uniform && constantArgs && step.resultWidth != 0;
    // A uniform step with all-constant arguments runs once per pass in its own slot: the first
    // such step gets kParticleBatchLanes, the second kParticleBatchLanes + 1.
    step.result = static_cast<std::uint16_t>(step.once ? kParticleBatchLanes + mConstantCount++ : base);
    mArgsAt.push_back(static_cast<std::uint32_t>(mArgWidths.size()));
    mArgWidths.insert(mArgWidths.end(), mStack.begin() + base, mStack.end());
    mArgPlaces.insert(mArgPlaces.end(), mPlaces.begin() + base, mPlaces.end());
    mSteps.push_back(step);
    mNodes.push_back(node);
    if (shape.ordered) ++mOrdered;
    mStack.resize(static_cast<std::size_t>(base));
    mPlaces.resize(static_cast<std::size_t>(base));
    mRegisterOffset.resize(static_cast<std::size_t>(base));
    if (step.resultWidth != 0) {
      mStack.push_back(step.resultWidth);
      mPlaces.push_back(step.result);
      const auto* constant = node->IsA(FPush<float>::Identity()) ? static_cast<const FPush<float>*>(node) : nullptr;
      // Marks a pushed non-negative float constant so that a later two-argument FIndex can use it
      // as a register offset.
      mRegisterOffset.push_back(constant != nullptr && constant->GetValue() >= 0.0f);
    }
    mDepth = std::max(mDepth, static_cast<std::int32_t>(mStack.size()));
  }
  // The arrays may have moved.
  for (std::size_t i = 0; i < mSteps.size(); ++i) {
    mSteps[i].widths = mArgWidths.data() + mArgsAt[i];
    mSteps[i].args = mArgPlaces.data() + mArgsAt[i];
  }
  // Reserves four components per lane for each constant slot.
  mConstants.resize(static_cast<std::size_t>(mConstantCount) * 4 * kParticleBatchLanes, 0.0f);
}

void TParticleProgram::RunBatch(TParticleBatch& batch) {
  batch.constants = mConstants.data();
  for (std::size_t i = 0; i < mSteps.size(); ++i) {
    if (mSteps[i].once && !batch.passStart) continue;
    mNodes[i]->EvaluateBatch(batch, mSteps[i]);
  }
}

}  // namespace VK50
