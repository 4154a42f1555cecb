/*
 * Implements the game's particle data sources and functions. Each Evaluate pushes its result onto
 * the context's stack and returns what Push returns, or returns false before pushing when the
 * argument count or widths do not match. A user data source saves a count and then that many
 * floats held to the pixel range. It loads only a count from 0 to 4 that the remaining bytes can
 * cover. The seven functions are registered by name from a fixed table.
 */
#include "game/fx/FxDataSources.h"

#include <cmath>

#include "core/foundation/TBuffer.h"
#include "core/sprite/LuaParticleSystem.h"
#include "game/base/SavedRanges.h"

using VK50::TParticleEvalContext;
using VK50::TParticleRegisters;

namespace {

// An emitter's values from its script: positions, sizes, counts and factors
// its particles read, held to the pixel range (the widest a draw takes).
constexpr VK50::TFloatRange kValueRange = saved_range::kPixels;

// Gives the result width of a function that echoes argument k: that argument's width, or 0 when
// the widths are missing or k is past the count. FConditionVal passes k = 1, the width of its
// first value.
std::uint8_t FirstWidth(int argCount, const std::uint8_t* widths, int k) {
  return widths != nullptr && k < argCount ? widths[k] : 0;
}

// fSin and fCos: one argument of 1 to 4 floats, each component mapped.
bool MapComponents(TParticleEvalContext& context, float (*map)(float)) {
  if (context.argCount != 1) return false;
  const int width = context.Width(0);
  // Widths outside 1 to 4 are refused, which keeps the loop inside the 4-float out buffer.
  if (width < kMinSourceWidth || width > kMaxSourceWidth) return false;
  const float* in = context.Arg(0);
  float out[4];
  // Each component is mapped on its own; for example, a 2-wide argument (0, 0) through Cosine
  // pushes (1, 1).
  for (int i = 0; i < width; ++i) out[i] = map(in[i]);
  return context.stack->Push(context, out, width);
}

float Sine(float v) { return std::sin(v); }
float Cosine(float v) { return std::cos(v); }

}  // namespace

bool TEmitterLocus::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  const float values[2] = {position.x, position.y};
  return context.stack->Push(context, values, 2);
}

bool TEmitterUp::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  const float values[2] = {direction.x, direction.y};
  return context.stack->Push(context, values, 2);
}

bool TEmitterTime::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  return context.stack->Push(context, &seconds, 1);
}

bool TExternalEmitterUserData::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  // Pushes every value, so the pushed width equals GetResultWidth, which is the vector's size.
  return context.stack->Push(context, mValues.data(), static_cast<int>(mValues.size()));
}

void TExternalEmitterUserData::Serialize(VK50::TBuffer& buffer) {
  buffer.AppendInt(static_cast<std::int32_t>(mValues.size()));
  // Each float is written through kValueRange, the same range that Deserialize reads with.
  for (float value : mValues) buffer.AppendFloat(value, kValueRange);
}

bool TExternalEmitterUserData::Deserialize(VK50::TBuffer& buffer) {
  const std::int32_t count = buffer.ReadInt();
  if (buffer.Failed() || count < 0 || count > kMaxSourceWidth) return false;
  // The check counts 4 bytes per float; for example, with 10 bytes left a count of 3 is refused,
  // since 10 / 4 is 2.
  if (count > (buffer.GetSize() - buffer.GetPosition()) / 4) return false;
  // A zero count leaves the current values in place rather than emptying them.
  if (count == 0) return true;
  // Values are read into a temporary, so a failure partway through leaves mValues unchanged.
  std::vector<float> values(static_cast<std::size_t>(count));
  for (float& value : values) value = buffer.ReadFloat(kValueRange);
  if (buffer.Failed()) return false;
  mValues = std::move(values);
  return true;
}

bool TExternalEmitterUserData::SetValue(int index, float value) {
  if (index < 1 || index > GetWidth()) return false;
  // Index 1 is the first element; a source of width 3 accepts indices 1 to 3, stored at 0 to 2.
  mValues[static_cast<std::size_t>(index - 1)] = value;
  return true;
}

std::shared_ptr<TExternalEmitterUserData> MakeUserData(int width, float value) {
  // Checked here so that no source is built outside the 1 to 4 floats a value allows.
  if (width < kMinSourceWidth || width > kMaxSourceWidth) return nullptr;
  return std::make_shared<TExternalEmitterUserData>(width, value);
}

std::uint8_t FSin::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return FirstWidth(argCount, widths, 0);
}

bool FSin::Evaluate(TParticleRegisters&, TParticleEvalContext& context) { return MapComponents(context, &Sine); }

std::uint8_t FCos::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return FirstWidth(argCount, widths, 0);
}

bool FCos::Evaluate(TParticleRegisters&, TParticleEvalContext& context) { return MapComponents(context, &Cosine); }

bool FVec2Compare::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  if (context.argCount != 2 || context.Width(0) != 2 || context.Width(1) != 1) return false;
  // mComponent 0 compares x and 1 compares y; the width check above ensures both exist.
  const float component = context.Arg(0)[mComponent];
  const float bound = context.Arg(1)[0];
  // Strict comparisons are false for NaN and for equal values; for example, x = 3 against a bound
  // of 3 pushes 0.0 for both the greater and the less variants.
  const float result = (mGreater ? component > bound : component < bound) ? 1.0f : 0.0f;
  return context.stack->Push(context, &result, 1);
}

std::uint8_t FConditionVal::GetResultWidth(int argCount, const std::uint8_t* widths) const {
  return FirstWidth(argCount, widths, 1);
}

bool FConditionVal::Evaluate(TParticleRegisters&, TParticleEvalContext& context) {
  // Needs a one-float condition and two values of the same width, so the pushed width is the same
  // whichever branch is chosen.
  if (context.argCount != 3 || context.Width(0) != 1 || context.Width(1) != context.Width(2)) return false;
  // NaN is not equal to 0, so it picks the first value.
  const int chosen = context.Arg(0)[0] != 0.0f ? 1 : 2;
  // Arguments 1 and 2 are the two values; for example, a condition of 0.0 pushes argument 2.
  return context.stack->Push(context, context.Arg(chosen), context.Width(chosen));
}

const TGameParticleFunction kGameParticleFunctions[kGameParticleFunctionCount] = {
    {"fSin", &FSin::Create},
    {"fCos", &FCos::Create},
    {"fVec2XGreater", &FVec2XGreater::Create},
    {"fVec2XLess", &FVec2XLess::Create},
    {"fVec2YGreater", &FVec2YGreater::Create},
    {"fVec2YLess", &FVec2YLess::Create},
    {"fConditionVal", &FConditionVal::Create},
};

void RegisterGameParticleFunctions(VK50::TLuaParticleSystem& system) {
  for (const TGameParticleFunction& function : kGameParticleFunctions) {
    // Registers each name with its class's Create, in table order.
    system.RegisterFunctionType(VK50::TString(function.name), function.create);
  }
}
