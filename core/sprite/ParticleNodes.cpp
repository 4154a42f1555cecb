/*
 * Evaluates the particle expression nodes one particle at a time. Each Evaluate takes its
 * arguments from the top argCount stack entries through the context, checks their count and
 * widths, and pushes its result with context.stack->Push; returning false fails the node.
 * GetResultWidth gives the width a node will push, computed from its argument widths and most
 * often equal to the first argument's width. Nodes that touch the particle itself read or write
 * registers.stack.values, bounded by FloatCount, and negative offsets reach a data source through
 * context.system. Wrong FHSL arguments and out-of-range indices are also reported through
 * gFailure.
 */
#include "core/sprite/ParticleNodes.h"

#include "core/foundation/TColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/foundation/FormatString.h"
#include "core/foundation/TFailure.h"
#include "core/foundation/TScalar.h"
#include "core/sprite/LuaParticleSystem.h"

namespace VK50 {

namespace {

// The located form of the failure reporter, naming this file.
void ReportHere(const TString& message, int line) {
  // Callers pass their own __LINE__, so each report names the line of the check that raised it.
  gFailure.Report(message.Data(), line, __FILE_NAME__);
}

// Returns 0 when there is no widths array or when k is past the last argument; for example, FFade
// asks for k = 1, which gives 0 when there is only one argument.
std::uint8_t WidthOf(int argCount, const std::uint8_t* widths, int k) {
  return widths != nullptr && k < argCount ? widths[k] : 0;
}

// Converts four floats in h, s, l, a order into r, g, b, a; both arrays must hold four floats.
void HslToRgbFloats(const float* hsla, float* rgba) {
  const TColor c = HslToRgb(hsla[0], hsla[1], hsla[2], hsla[3]);
  rgba[0] = c.r;
  rgba[1] = c.g;
  rgba[2] = c.b;
  rgba[3] = c.a;
}

// Operand b's component i, 0 beyond b's own width (operands of unequal
// width read no stack floats that belong to nothing).
float Component(const TParticleEvalContext& context, int k, int i) {
  return i < context.Width(k) ? context.Arg(k)[i] : 0.0f;
}

// A binary operation applied per component of a.
template <typename Op>
bool PushComponentwise(TParticleEvalContext& context, Op op) {
  // The result takes a's width, and b is read through Component, so a narrower b counts as
  // zero-padded and any extra components of b are ignored.
  const int width = context.Width(0);
  const float* a = context.Arg(0);
  float result[4];
  // For example, with a = (1,2,3) and b = (10), addition gives (11,2,3).
  for (int i = 0; i < width; ++i) result[i] = op(a[i], Component(context, 1, i));
  return context.stack->Push(context, result, width);
}

}  // namespace

template <typename T>
bool FPush<T>::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  float values[kWidth];
  // Copies the constant's bytes as floats, relying on T being kWidth floats laid out back to back.
  std::memcpy(values, &mValue, sizeof(values));
  return context.stack->Push(context, values, kWidth);
}

// These explicit instantiations are needed because Evaluate is defined in this file and not in the
// header.
template class FPush<float>;
template class FPush<TVec2>;
template class FPush<TVec3>;
template class FPush<TVec4>;

bool FGetParticleParam::Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) {
  if (mOffset >= 0) {
    // A register read must end inside the record: offset 6 with width 3 fails against 8 floats.
    if (mOffset + mWidth > registers.FloatCount()) return false;
    return context.stack->Push(context, registers.stack.values + mOffset, mWidth);
  }
  // Offset -1 names source 0 and -3 names source 2. The source evaluates into the same context and
  // pushes its own value, and a missing system or source fails the node.
  TParticleFunction* source = context.system != nullptr ? context.system->GetDataSource(-1 - mOffset) : nullptr;
  return source != nullptr && source->Evaluate(registers, context);
}

std::uint8_t FAssign::GetResultWidth(int, const std::uint8_t*) const { return 0; }

bool FAssign::Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) {
  // Three arguments are required, but only the value (0) and the target offset (1) are read.
  if (context.argCount != 3) return false;
  std::int32_t target = 0;
  // The offset must convert through ParticleFloatToInt to a non-negative int.
  if (!ParticleFloatToInt(context.Arg(1)[0], target) || target < 0) return false;
  const int width = context.Width(0);
  // Running on into the next register is allowed; past the record is not.
  if (target + width > registers.FloatCount()) return false;
  const float* value = context.Arg(0);
  float* record = registers.stack.values + target;
  // For example, a TVec3 at target 2 writes floats 2, 3 and 4 of the record.
  for (int i = 0; i < width; ++i) record[i] = value[i];
  return true;
}

std::uint8_t FTimeScale::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FTimeScale::Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) {
  if (context.argCount != 1) return false;
  const int width = context.Width(0);
  const float elapsed = static_cast<float>(registers.elapsedMs);
  float result[4];
  // Each component is scaled by elapsedMs / 1000: a value of 5 with 16 ms gives 5 * 16 / 1000 =
  // 0.08.
  for (int i = 0; i < width; ++i) result[i] = context.Arg(0)[i] * elapsed / 1000.0f;
  return context.stack->Push(context, result, width);
}

std::uint8_t FExpire::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FExpire::Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) {
  if (context.argCount != 1 || context.Width(0) != 1) return false;
  float result = 0.0f;
  // Any nonzero scalar clears registers.alive and pushes 1; a zero leaves the particle alive and
  // pushes 0.
  if (context.Arg(0)[0] != 0.0f) {
    registers.alive = 0;
    result = 1.0f;
  }
  return context.stack->Push(context, &result, 1);
}

std::uint8_t FAge::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FAge::Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) {
  if (context.argCount != 0) return false;
  // Pushes elapsedMs as a float, in milliseconds.
  const float age = static_cast<float>(registers.elapsedMs);
  return context.stack->Push(context, &age, 1);
}

std::uint8_t FVec::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FVec::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  // The arguments lie back to back, each at least one float wide, so the
  // first argCount floats from the first argument are all pushed values.
  const int count = context.argCount;
  // One to four arguments give a result that many floats wide; for example, three scalars push one
  // width-3 entry.
  if (count < 1 || count > 4) return false;
  float result[4];
  std::memcpy(result, context.Arg(0), static_cast<std::size_t>(count) * sizeof(float));
  return context.stack->Push(context, result, count);
}

std::uint8_t FAdd::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FAdd::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount != 2) return false;
  return PushComponentwise(context, [](float a, float b) { return a + b; });
}

std::uint8_t FSub::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FSub::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount != 2) return false;
  return PushComponentwise(context, [](float a, float b) { return a - b; });
}

std::uint8_t FMul::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FMul::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  // The second argument must be one float, and every component of the first is scaled by it: (2,4)
  // * 0.5 gives (1,2).
  if (context.argCount != 2 || context.Width(1) != 1) return false;
  const float scalar = context.Arg(1)[0];
  return PushComponentwise(context, [scalar](float a, float) { return a * scalar; });
}

std::uint8_t FDiv::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FDiv::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  // The divisor must be a single float, and every component of the first argument is divided by
  // it.
  if (context.argCount != 2 || context.Width(1) != 1) return false;
  const float scalar = context.Arg(1)[0];
  return PushComponentwise(context, [scalar](float a, float) { return a / scalar; });
}

std::uint8_t FUnm::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FUnm::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount != 1) return false;
  // Only a is used; the unnamed second parameter lets the lambda fit PushComponentwise.
  return PushComponentwise(context, [](float a, float) { return -a; });
}

namespace {

template <typename Compare>
bool PushComparison(TParticleEvalContext& context, Compare compare) {
  // Both operands must be single floats; the pushed result is 1.0 for true and 0.0 for false.
  if (context.argCount != 2 || context.Width(0) != 1 || context.Width(1) != 1) return false;
  const float result = compare(context.Arg(0)[0], context.Arg(1)[0]) ? 1.0f : 0.0f;
  return context.stack->Push(context, &result, 1);
}

}  // namespace

std::uint8_t FLt::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FLt::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  return PushComparison(context, [](float a, float b) { return a < b; });
}

std::uint8_t FLe::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FLe::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  return PushComparison(context, [](float a, float b) { return a <= b; });
}

std::uint8_t FHSL::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

namespace {

// One colour argument, or a report of what is wrong.
bool HslArgumentsFit(int argCount, int width) {
  if (argCount != 1) {
    ReportHere(FormatString("fHsl: Wrong number of parameters. Expecting 1, found %d", argCount), __LINE__);
    return false;
  }
  if (width != 4) {
    ReportHere("fHsl: Parameter not a Color() value", __LINE__);
    return false;
  }
  return true;
}

}  // namespace

bool FHSL::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  // The width is read only when exactly one argument is present, so a wrong count never reads an
  // absent entry.
  if (!HslArgumentsFit(context.argCount, context.argCount == 1 ? context.Width(0) : 0)) return false;
  float result[4];
  // Converts the colour argument from h, s, l, a to r, g, b, a.
  HslToRgbFloats(context.Arg(0), result);
  return context.stack->Push(context, result, 4);
}

TParticleBatchShape FHSL::CompileBatch(int argCount, const std::uint8_t* widths) const {
  // Reported once, here, instead of for every particle.
  if (!HslArgumentsFit(argCount, argCount == 1 ? widths[0] : 0)) return {TParticleBatchShape::kFails, 0, false};
  return {TParticleBatchShape::kPush, 4, false};
}

std::uint8_t FDistance::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FDistance::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount != 2) return false;
  float sum = 0.0f;
  // Sums squared differences over the first argument's width, reading b's missing components as 0:
  // (3,4) against (0) gives sqrt(9 + 16) = 5.
  for (int i = 0; i < context.Width(0); ++i) {
    const float d = context.Arg(0)[i] - Component(context, 1, i);
    sum += d * d;
  }
  const float result = std::sqrt(sum);
  return context.stack->Push(context, &result, 1);
}

template <bool kClosed>
bool FCycle<kClosed>::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount != 3) return false;
  const int width = context.Width(0);
  // The bound widths must match, yet only their first components are interpolated.
  if (width != context.Width(1)) return false;
  const float steps = context.Arg(2)[0];
  const float divisor = kClosed ? steps - 1.0f : steps;
  // One step (closed) or none (open) has no span to divide: the lower bound.
  const float t = divisor != 0.0f ? static_cast<float>(mCounter) / divisor : 0.0f;
  const float lower = context.Arg(0)[0];
  // Closed with steps 3, the counter runs 0, 1, 2 and gives t = 0, 0.5, 1; open with steps 4, it
  // gives t = 0, 0.25, 0.5, 0.75.
  const float result = lower + t * (context.Arg(1)[0] - lower);
  ++mCounter;
  // Wraps once the counter reaches steps, so successive calls cycle through 0 to steps - 1; a
  // steps of 0 or less wraps on every call.
  if (steps <= static_cast<float>(mCounter)) mCounter = 0;
  return context.stack->Push(context, &result, 1);
}

template class FCycle<false>;
template class FCycle<true>;

std::uint8_t FDebug::GetResultWidth(int, const std::uint8_t*) const { return 0; }

bool FDebug::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  // Builds one parenthesised, comma-separated group per argument, such as "(1.000000,2.000000)
  // (3.000000) ". It reports the text, pushes nothing and always succeeds.
  TString text;
  for (int k = 0; k < context.argCount; ++k) {
    text.Append("(");
    for (int i = 0; i < context.Width(k); ++i) {
      if (i > 0) text.Append(",");
      text.Append(FormatString("%f", context.Arg(k)[i]));
    }
    text.Append(") ");
  }
  gFailure.Report(FormatString("Particle Values: %s", text).Data());
  return true;
}

std::uint8_t FAlpha::GetResultWidth(int, const std::uint8_t*) const { return 4; }

bool FAlpha::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  // The alpha is the float after the colour: it must be a pushed argument.
  if (context.argCount < 2 || context.Width(0) < 3) return false;
  const float* colour = context.Arg(0);
  const float result[4] = {colour[0], colour[1], colour[2], context.Arg(1)[0]};
  return context.stack->Push(context, result, 4);
}

std::uint8_t FVIndex::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FVIndex::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount != 2) return false;
  std::int32_t key = 0;
  // The key is 1-based: key 1 reads the first component, and key 3 on a TVec3 reads its last. A
  // key of 0, or one past the first argument's width, fails.
  if (!ParticleFloatToInt(context.Arg(1)[0], key) || key < 1 || key > context.Width(0)) return false;
  const float value = context.Arg(0)[key - 1];
  return context.stack->Push(context, &value, 1);
}

std::uint8_t FIndex::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FIndex::Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) {
  if (context.argCount != 2 || context.Width(0) != 1 || context.Width(1) != 1) return false;
  std::int32_t key = 0;
  std::int32_t base = 0;
  // A base of 0 or more is a register offset; a negative base names a data source, as in
  // FGetParticleParam. The key is 1-based in both cases.
  if (!ParticleFloatToInt(context.Arg(1)[0], key) || !ParticleFloatToInt(context.Arg(0)[0], base)) return false;
  // Widened to 64 bits so that key - 1 + base cannot overflow.
  const std::int64_t component = static_cast<std::int64_t>(key) - 1;
  if (base >= 0) {
    const std::int64_t index = component + base;
    // For example, base 4 with key 2 reads float 5 of the record.
    if (index < 0 || index >= registers.FloatCount()) {
      ReportHere(FormatString("Out of range parameter index [%d]", key), __LINE__);
      return false;
    }
    return context.stack->Push(context, registers.stack.values + index, 1);
  }
  TParticleFunction* source = context.system != nullptr ? context.system->GetDataSource(-1 - base) : nullptr;
  if (source == nullptr) return false;
  // The key is bounded by the source's argument-free width before the source runs.
  const int width = source->GetResultWidth(0, nullptr);
  if (component < 0 || component >= width) {
    ReportHere(FormatString("Out of range parameter index [%d] when indexing %s", key, source->GetName()), __LINE__);
    return false;
  }
  const std::uint8_t nodeBase = context.base;
  // The source runs as a zero-argument node at this node's base, so its push lands where the two
  // index arguments were.
  context.top = nodeBase;
  context.argCount = 0;
  if (!source->Evaluate(registers, context)) {
    context.base = nodeBase;
    const float zero = 0.0f;
    // A failing source is not an error here: the index yields 0.
    return context.stack->Push(context, &zero, 1);
  }
  // The source must have pushed exactly its value, wide enough to index.
  if (context.top != nodeBase + 1 || component >= context.stack->widths[nodeBase]) return false;
  // Restores the node's base, with the source's value now its single argument, before pushing the
  // chosen component.
  context.base = nodeBase;
  context.argCount = 1;
  const float value = context.stack->At(nodeBase)[component];
  return context.stack->Push(context, &value, 1);
}

std::uint8_t FNewIndex::GetResultWidth(int, const std::uint8_t*) const { return 1; }

bool FNewIndex::Evaluate(TParticleRegisters& registers, TParticleEvalContext& context) {
  if (context.argCount != 3 || context.Width(0) != 1 || context.Width(1) != 1 || context.Width(2) != 1) return false;
  std::int32_t base = 0;
  std::int32_t key = 0;
  // Takes base, key and value, each a single float. Only non-negative bases are accepted, so this
  // node never writes to a data source.
  if (!ParticleFloatToInt(context.Arg(0)[0], base) || !ParticleFloatToInt(context.Arg(1)[0], key) || base < 0) {
    return false;
  }
  // For example, base 4 with key 1 writes float 4 of the record; the value is also pushed as the
  // result.
  const std::int64_t index = static_cast<std::int64_t>(key) + base - 1;
  if (index < 0 || index >= registers.FloatCount()) {
    ReportHere(FormatString("Out of range parameter index [%d]", key), __LINE__);
    return false;
  }
  const float value = context.Arg(2)[0];
  registers.stack.values[index] = value;
  return context.stack->Push(context, &value, 1);
}

std::uint8_t FRange::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FRange::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount != 2 || context.Width(0) != context.Width(1)) return false;
  const int width = context.Width(0);
  float result[4];
  for (int i = 0; i < width; ++i) {
    const float a = context.Arg(0)[i];
    // Every component takes its own ParticleUnitDraw, so the x and y of a TVec2 range vary
    // independently.
    result[i] = a + (context.Arg(1)[i] - a) * ParticleUnitDraw();
  }
  return context.stack->Push(context, result, width);
}

std::uint8_t FPick::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FPick::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount < 1) return false;
  // Draws an argument index from 0 to argCount - 1 and pushes that whole argument at its own
  // width.
  const int pick = ParticleRandomRange(0, context.argCount - 1);
  if (pick < 0 || pick >= context.argCount) return false;
  return context.stack->Push(context, context.Arg(pick), context.Width(pick));
}

std::uint8_t FSelect::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 0);
}

bool FSelect::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount < 2) return false;
  std::int32_t n = 0;
  if (!ParticleFloatToInt(context.Arg(0)[0], n)) return false;
  const std::int64_t chosen = static_cast<std::int64_t>(n) + 1;
  // The first argument is a 0-based choice among the rest: n = 0 pushes argument 1, n = 2 pushes
  // argument 3, and a choice past the last argument fails.
  if (chosen < 1 || chosen >= context.argCount) return false;
  const int k = static_cast<int>(chosen);
  return context.stack->Push(context, context.Arg(k), context.Width(k));
}

std::uint8_t FFade::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return WidthOf(argCount, widths, 1);
}

bool FFade::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  const int count = context.argCount;
  if (count < 2) return false;
  float age = context.Arg(0)[0];
  if (age < 0) age = 0;
  // The arguments are age, state, time, state, time, state and so on. Here i is the current state
  // and time is the duration leading from it to the next state.
  int i = 1;
  float time = 0.0f;
  if (count >= 3) {
    // Given (1.5, A, 1, B, 1, C), the first time of 1 is passed, leaving age 0.5 at i = 3; 0.5 < 1
    // stops the loop there. With age 3, the loop runs off the end at i = 5.
    for (;;) {
      time = context.Arg(i + 1)[0];
      if (age < time) break;
      age -= time;
      i += 2;
      if (i + 1 >= count) break;
    }
  }
  // A trailing time with no state after it: the last state there is.
  if (i >= count) i -= 2;
  const int width = context.Width(1);
  // The last state, or a duration that is not positive (NaN included), is pushed unblended, as C
  // is for age 3.
  if (i >= count - 2 || !(time > 0.0f)) return context.stack->Push(context, context.Arg(i), width);
  // For the age of 1.5, t = 0.5 / 1 = 0.5, which gives B + 0.5 * (C - B).
  const float t = age / time;
  const float* from = context.Arg(i);
  const float* to = context.Arg(i + 2);
  float result[4];
  for (int c = 0; c < width; ++c) result[c] = from[c] + t * (to[c] - from[c]);
  return context.stack->Push(context, result, width);
}

std::uint8_t F2dRadius::GetResultWidth(int, const std::uint8_t*) const { return 2; }

bool F2dRadius::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount < 1 || context.argCount == 2 || context.Width(0) != 1) return false;
  const float radius = context.Arg(0)[0];
  // The first argument is a scalar radius, and the result is radius * (cos, sin) of a drawn angle:
  // radius 2 with a draw of 0.25 gives (0, 2).
  const float angle = ParticleUnitDraw() * 2.0f * kPi;
  const float result[2] = {radius * std::cos(angle), radius * std::sin(angle)};
  return context.stack->Push(context, result, 2);
}

std::uint8_t F2dRotation::GetResultWidth(int, const std::uint8_t*) const { return 2; }

bool F2dRotation::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount < 1 || context.Width(0) != 1) return false;
  const float x = context.Arg(0)[0];
  // Turns an angle in radians into its unit direction: x = 0 gives (1, 0).
  const float result[2] = {std::cos(x), std::sin(x)};
  return context.stack->Push(context, result, 2);
}

}  // namespace VK50
