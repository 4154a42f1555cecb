// A particle node list compiled for batches. Compiling walks the list once
// with the widths of the stack entries every particle will have, asks each
// node for its shape (TParticleFunction::CompileBatch) and keeps where each
// node's arguments lie. What is fixed for the whole list is checked there,
// once: argument counts and widths, entries missing below a node, pushes
// past the stack. A node that fails those checks fails for every particle,
// so the list ends before it.
//
// A list runs over batches when every node's shape is known and at most
// one node depends on the order of particles across nodes (the shared
// generator's draws, data sources, the debug report): with one such node,
// lane order is particle order. Otherwise it runs particle by particle, as
// it always could. An index node reads a data source only when its base is
// negative: with a constant register offset as base it depends on no order.
//
// Rules for callers: the program points at the nodes of the list it was
// compiled from; Append it with that same list, which only grows until
// Clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sprite/TParticleFunction.h"

namespace VK50 {

struct TParticleInstruction;

class TParticleProgram {
 public:
  void Clear();
  // Compiles the instructions added to the list since the last call.
  void Append(const std::vector<TParticleInstruction>& list);

  // The instructions that run: those before the first that fails for every
  // particle.
  std::size_t GetRunnableCount() const { return mRunnable; }
  bool IsBatched() const { return !mDynamic && mOrdered <= 1; }
  // Stack entries a batch of this list needs.
  std::int32_t GetDepth() const { return mDepth; }

  // Runs the runnable nodes over the batch, node by node; the pass's
  // constants on its first batch only.
  void RunBatch(TParticleBatch& batch);

 private:
  std::vector<TParticleFunction*> mNodes;
  std::vector<TParticleBatchStep> mSteps;
  // The argument widths and places of every step, back to back.
  std::vector<std::uint8_t> mArgWidths;
  std::vector<std::uint16_t> mArgPlaces;
  std::vector<std::uint32_t> mArgsAt;
  // The pass's constants: entry x component x lane.
  std::vector<float> mConstants;
  std::int32_t mConstantCount = 0;
  // The widths of the entries on the stack after the last node compiled,
  // where each is kept in a batch, and whether it is a constant register
  // offset (0 or more).
  std::vector<std::uint8_t> mStack;
  std::vector<std::uint16_t> mPlaces;
  std::vector<bool> mRegisterOffset;
  std::size_t mCompiled = 0;
  std::size_t mRunnable = 0;
  bool mEnded = false;
  bool mDynamic = false;
  std::int32_t mOrdered = 0;
  std::int32_t mDepth = 0;
};

}  // namespace VK50
