/*
 * Supplies draws from the shared generator and the default batch behaviour of particle nodes.
 * CompileBatch declares one ordered push of the node's declared width. EvaluateBatch replays
 * Evaluate for each live lane: it copies the lane's arguments onto the scratch stack, runs the
 * node against the lane's record, and checks that exactly the declared result came out.
 */
#include "core/sprite/TParticleFunction.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TMersenneTwister.h"

namespace VK50 {

float ParticleUnitDraw() {
  TMersenneTwister* generator = GetParticleRandom();
  // Without a generator (no live system), the draw falls back to 0, and the range to low.
  return generator != nullptr ? RandomFloat(*generator) : 0.0f;
}

int ParticleRandomRange(int low, int high) {
  TMersenneTwister* generator = GetParticleRandom();
  return generator != nullptr ? RandomRange(*generator, low, high) : low;
}

TParticleBatchShape TParticleFunction::CompileBatch(int argCount, const std::uint8_t* widths) const {
  const std::uint8_t width = GetResultWidth(argCount, widths);
  TParticleBatchShape shape;
  // Any width outside 1 to 4 leaves the kind as kUnknown, so the list runs particle by particle.
  if (width >= 1 && width <= 4) {
    shape.kind = TParticleBatchShape::kPush;
    shape.width = width;
  }
  // The shape is always marked ordered, since a node here may draw from the shared generator.
  shape.ordered = true;
  return shape;
}

void TParticleFunction::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  TParticleValueStack& stack = *batch.scratch;
  TParticleRegisters& registers = *batch.registers;
  // The arguments become entries 0 .. argCount - 1 of the scratch stack; its
  // capacity is what the pass's stack has left above them, so a push fails
  // exactly where it would there.
  stack.capacity = kParticleStackEntries - step.base;
  bool misshapen = false;
  for (std::int32_t lane = 0; lane < batch.count; ++lane) {
    if (batch.live[lane] == 0) continue;
    TParticleEvalContext context;
    context.system = batch.system;
    context.stack = &stack;
    // The stack is rebuilt from entry 0 for each lane.
    stack.count = 0;
    for (int k = 0; k < step.argCount; ++k) {
      const int width = step.widths[k];
      float values[4];
      // Only the argument's width components are gathered from the batch slots for this lane.
      for (int c = 0; c < width; ++c) values[c] = batch.Arg(step, k, c)[lane];
      stack.Push(context, values, width);
    }
    context.base = 0;
    context.top = step.argCount;
    context.argCount = step.argCount;
    // The register view is pointed at this lane's record, and its alive flag is copied in and back
    // out.
    registers.stack.values = batch.particles[lane];
    registers.alive = batch.alive[lane];
    const bool ok = Evaluate(registers, context);
    batch.alive[lane] = registers.alive;
    if (!ok) {
      // A failed Evaluate stops only this lane.
      batch.live[lane] = 0;
      continue;
    }
    const int pushed = step.resultWidth == 0 ? 0 : 1;
    // Example: a node declaring width 3 that pushes width 2, or pushes twice, is misshapen, and
    // its lane is dropped.
    if (context.base != pushed || (pushed == 1 && stack.widths[0] != step.resultWidth)) {
      misshapen = true;
      batch.live[lane] = 0;
      continue;
    }
    for (int c = 0; c < step.resultWidth; ++c) batch.Result(step, c)[lane] = stack.values[c];
  }
  // The error is logged once per batch, not once per lane.
  if (misshapen) {
    Log(FormatString("ERROR: particle node %s pushed other than the one result of width %d it declares",
                     TString(GetClassName()), static_cast<std::int32_t>(step.resultWidth)));
  }
}

}  // namespace VK50
