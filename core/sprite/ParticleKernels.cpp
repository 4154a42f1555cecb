// The batch forms of the engine's particle nodes: their shape for given
// argument widths (checked once, when a list is compiled) and the kernels
// that evaluate a node over every lane of a batch. Each kernel computes
// exactly what the node's Evaluate computes for one particle, with the
// same float operations in the same order; nodes that draw from the
// shared generator draw lane by lane, in particle order.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/foundation/TScalar.h"
#include "core/sprite/LuaParticleSystem.h"
#include "core/sprite/ParticleNodes.h"

namespace VK50 {

namespace {

using Shape = TParticleBatchShape;

// Four lanes in one value: the same float operations on each, in the
// order written, as the scalar forms do them.
using TLanes = float __attribute__((vector_size(16)));
using TLaneMask = std::int32_t __attribute__((vector_size(16)));

TLanes LoadLanes(const float* source) {
  TLanes value;
  std::memcpy(&value, source, sizeof(value));
  return value;
}

void StoreLanes(float* target, TLanes value) { std::memcpy(target, &value, sizeof(value)); }

// A register width of 1 to 4 as a compile-time constant for the function.
template <typename F>
void DispatchWidth(int width, F f) {
  switch (width) {
    case 1: f(std::integral_constant<int, 1>()); break;
    case 2: f(std::integral_constant<int, 2>()); break;
    case 3: f(std::integral_constant<int, 3>()); break;
    default: f(std::integral_constant<int, 4>()); break;
  }
}

// Records one after another, floats apart: kW floats of each into the
// lanes of kW columns, and back for the live lanes.
template <int kW>
void GatherRecords(const float* records, std::ptrdiff_t floats, float* const* columns, int count) {
  for (int l = 0; l < count; ++l) {
    const float* record = records + l * floats;
    for (int c = 0; c < kW; ++c) columns[c][l] = record[c];
  }
}

template <int kW>
void ScatterRecords(float* records, std::ptrdiff_t floats, const float* const* columns, const std::uint8_t* live,
                int count) {
  for (int l = 0; l < count; ++l) {
    if (live[l] == 0) continue;
    float* record = records + l * floats;
    for (int c = 0; c < kW; ++c) record[c] = columns[c][l];
  }
}

Shape Fails() { return {Shape::kFails, 0, false, false}; }
Shape Pushes(int width, bool ordered = false) {
  if (width < 1 || width > 4) return Fails();
  return {Shape::kPush, static_cast<std::uint8_t>(width), ordered, false};
}
// A kernel that computes every lane from its arguments and nothing else.
Shape PushesUniform(int width) {
  Shape shape = Pushes(width);
  shape.uniform = shape.kind == Shape::kPush;
  return shape;
}

// A binary operation per component of argument 0, argument 1's component
// or 0 beyond its width, as the per-particle form reads it.
template <typename Op>
void Componentwise(TParticleBatch& batch, const TParticleBatchStep& step, Op op) {
  const int count = batch.count;
  const int width = step.widths[0];
  const int otherWidth = step.argCount > 1 ? step.widths[1] : 0;
  for (int c = 0; c < width; ++c) {
    const float* a = batch.Arg(step, 0, c);
    float* result = batch.Result(step, c);
    if (c < otherWidth) {
      const float* b = batch.Arg(step, 1, c);
      for (int l = 0; l < count; ++l) result[l] = op(a[l], b[l]);
    } else {
      for (int l = 0; l < count; ++l) result[l] = op(a[l], 0.0f);
    }
  }
}

// Every component times (or divided by) argument 1's first float.
template <typename Op>
void ByScalar(TParticleBatch& batch, const TParticleBatchStep& step, Op op) {
  const int count = batch.count;
  const float* scalar = batch.Arg(step, 1, 0);
  for (int c = 0; c < step.widths[0]; ++c) {
    const float* a = batch.Arg(step, 0, c);
    float* result = batch.Result(step, c);
    for (int l = 0; l < count; ++l) result[l] = op(a[l], scalar[l]);
  }
}

}  // namespace

template <typename T>
TParticleBatchShape FPush<T>::CompileBatch(int argCount, const std::uint8_t*) const {
  (void)argCount;
  return PushesUniform(kWidth);
}

template <typename T>
void FPush<T>::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  float value[kWidth];
  std::memcpy(value, &mValue, sizeof(value));
  for (int c = 0; c < kWidth; ++c) {
    float* slot = batch.Result(step, c);
    const float v = value[c];
    for (int l = 0; l < batch.count; ++l) slot[l] = v;
  }
}

template class FPush<float>;
template class FPush<TVec2>;
template class FPush<TVec3>;
template class FPush<TVec4>;

TParticleBatchShape FGetParticleParam::CompileBatch(int, const std::uint8_t*) const {
  // A data source pushes what it pushes, and may draw.
  if (mOffset < 0) return mWidth >= 1 && mWidth <= 4 ? Pushes(mWidth, true) : Shape{};
  return Pushes(mWidth);
}

void FGetParticleParam::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  if (mOffset < 0) {
    TParticleFunction::EvaluateBatch(batch, step);
    return;
  }
  // The register count grows until the pool is made: checked per batch.
  if (mOffset + mWidth > batch.registers->FloatCount()) {
    for (int l = 0; l < batch.count; ++l) batch.live[l] = 0;
    return;
  }
  float* slots[4] = {};
  for (int c = 0; c < mWidth; ++c) slots[c] = batch.Result(step, c);
  float* const* particles = batch.particles;
  const int count = batch.count;
  const int offset = mOffset;
  if (batch.consecutive != nullptr) {
    const float* records = batch.consecutive + offset;
    DispatchWidth(mWidth, [&](auto w) {
      constexpr int kW = decltype(w)::value;
      GatherRecords<kW>(records, batch.floats, slots, count);
    });
    return;
  }
  DispatchWidth(mWidth, [&](auto w) {
    constexpr int kW = decltype(w)::value;
    for (int l = 0; l < count; ++l) {
      const float* record = particles[l] + offset;
      for (int c = 0; c < kW; ++c) slots[c][l] = record[c];
    }
  });
}

TParticleBatchShape FAssign::CompileBatch(int argCount, const std::uint8_t*) const {
  return argCount != 3 ? Fails() : Shape{Shape::kNoPush, 0, false, false};
}

void FAssign::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const int width = step.widths[0];
  const int count = batch.count;
  const std::int32_t floats = batch.registers->FloatCount();
  const float* targets = batch.Arg(step, 1, 0);
  const float* values[4] = {};
  for (int c = 0; c < width; ++c) values[c] = batch.Arg(step, 0, c);
  std::uint8_t* live = batch.live;
  float* const* particles = batch.particles;
  // Nearly always a constant target: checked once for the whole batch.
  if ((step.uniformArgs & 2) != 0) {
    std::int32_t target = 0;
    if (!ParticleFloatToInt(targets[0], target) || target < 0 || target + width > floats) {
      for (int l = 0; l < count; ++l) live[l] = 0;
      return;
    }
    if (batch.consecutive != nullptr) {
      float* records = batch.consecutive + target;
      DispatchWidth(width, [&](auto w) {
        constexpr int kW = decltype(w)::value;
        ScatterRecords<kW>(records, batch.floats, values, live, count);
      });
      return;
    }
    DispatchWidth(width, [&](auto w) {
      constexpr int kW = decltype(w)::value;
      for (int l = 0; l < count; ++l) {
        if (live[l] == 0) continue;
        float* record = particles[l] + target;
        for (int c = 0; c < kW; ++c) record[c] = values[c][l];
      }
    });
    return;
  }
  for (int l = 0; l < count; ++l) {
    if (live[l] == 0) continue;
    std::int32_t target = 0;
    if (!ParticleFloatToInt(targets[l], target) || target < 0 || target + width > floats) {
      live[l] = 0;
      continue;
    }
    float* record = particles[l] + target;
    for (int c = 0; c < width; ++c) record[c] = values[c][l];
  }
}

TParticleBatchShape FTimeScale::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount != 1 ? Fails() : PushesUniform(widths[0]);
}

void FTimeScale::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const float elapsed = static_cast<float>(batch.registers->elapsedMs);
  for (int c = 0; c < step.widths[0]; ++c) {
    const float* a = batch.Arg(step, 0, c);
    float* result = batch.Result(step, c);
    for (int l = 0; l < batch.count; ++l) result[l] = a[l] * elapsed / 1000.0f;
  }
}

TParticleBatchShape FExpire::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount != 1 || widths[0] != 1 ? Fails() : Pushes(1);
}

void FExpire::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const float* value = batch.Arg(step, 0, 0);
  float* result = batch.Result(step, 0);
  for (int l = 0; l < batch.count; ++l) {
    if (value[l] != 0.0f) {
      if (batch.live[l] != 0) batch.alive[l] = 0;
      result[l] = 1.0f;
    } else {
      result[l] = 0.0f;
    }
  }
}

TParticleBatchShape FAge::CompileBatch(int argCount, const std::uint8_t*) const {
  return argCount != 0 ? Fails() : PushesUniform(1);
}

void FAge::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const float age = static_cast<float>(batch.registers->elapsedMs);
  float* slot = batch.Result(step, 0);
  for (int l = 0; l < batch.count; ++l) slot[l] = age;
}

TParticleBatchShape FVec::CompileBatch(int argCount, const std::uint8_t*) const {
  return argCount < 1 || argCount > 4 ? Fails() : PushesUniform(argCount);
}

void FVec::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  // The first argCount floats of the arguments laid back to back: from
  // argument 0 on, as wide as each is.
  int entry = 0;
  int component = 0;
  for (int i = 0; i < step.argCount; ++i) {
    if (component == step.widths[entry]) {
      ++entry;
      component = 0;
    }
    // Entries move down only: component i of the result is never read again.
    const float* source = batch.Arg(step, entry, component);
    float* target = batch.Result(step, i);
    if (source != target) {
      for (int l = 0; l < batch.count; ++l) target[l] = source[l];
    }
    ++component;
  }
}

TParticleBatchShape FAdd::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount != 2 ? Fails() : PushesUniform(widths[0]);
}

void FAdd::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  Componentwise(batch, step, [](float a, float b) { return a + b; });
}

TParticleBatchShape FSub::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount != 2 ? Fails() : PushesUniform(widths[0]);
}

void FSub::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  Componentwise(batch, step, [](float a, float b) { return a - b; });
}

TParticleBatchShape FMul::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount != 2 || widths[1] != 1 ? Fails() : PushesUniform(widths[0]);
}

void FMul::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  ByScalar(batch, step, [](float a, float scalar) { return a * scalar; });
}

TParticleBatchShape FDiv::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount != 2 || widths[1] != 1 ? Fails() : PushesUniform(widths[0]);
}

void FDiv::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  ByScalar(batch, step, [](float a, float scalar) { return a / scalar; });
}

TParticleBatchShape FUnm::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount != 1 ? Fails() : PushesUniform(widths[0]);
}

void FUnm::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  Componentwise(batch, step, [](float a, float) { return -a; });
}

namespace {

Shape ComparisonShape(int argCount, const std::uint8_t* widths) {
  return argCount != 2 || widths[0] != 1 || widths[1] != 1 ? Fails() : PushesUniform(1);
}

template <typename Compare>
void CompareLanes(TParticleBatch& batch, const TParticleBatchStep& step, Compare compare) {
  const float* a = batch.Arg(step, 0, 0);
  const float* b = batch.Arg(step, 1, 0);
  float* result = batch.Result(step, 0);
  for (int l = 0; l < batch.count; ++l) result[l] = compare(a[l], b[l]) ? 1.0f : 0.0f;
}

}  // namespace

TParticleBatchShape FLt::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return ComparisonShape(argCount, widths);
}

void FLt::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  CompareLanes(batch, step, [](float a, float b) { return a < b; });
}

TParticleBatchShape FLe::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return ComparisonShape(argCount, widths);
}

void FLe::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  CompareLanes(batch, step, [](float a, float b) { return a <= b; });
}

TParticleBatchShape FDistance::CompileBatch(int argCount, const std::uint8_t*) const {
  return argCount != 2 ? Fails() : Pushes(1);
}

template <bool kClosed>
TParticleBatchShape FCycle<kClosed>::CompileBatch(int argCount, const std::uint8_t* widths) const {
  // The counter is the node's own: its order is the particles' whatever
  // other nodes do.
  return argCount != 3 || widths[0] != widths[1] ? Fails() : Pushes(1);
}

template <bool kClosed>
void FCycle<kClosed>::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const float* lowers = batch.Arg(step, 0, 0);
  const float* uppers = batch.Arg(step, 1, 0);
  const float* stepCounts = batch.Arg(step, 2, 0);
  float* result = batch.Result(step, 0);
  for (int l = 0; l < batch.count; ++l) {
    if (batch.live[l] == 0) continue;
    const float steps = stepCounts[l];
    const float divisor = kClosed ? steps - 1.0f : steps;
    const float t = divisor != 0.0f ? static_cast<float>(mCounter) / divisor : 0.0f;
    const float lower = lowers[l];
    result[l] = lower + t * (uppers[l] - lower);
    ++mCounter;
    if (steps <= static_cast<float>(mCounter)) mCounter = 0;
  }
}

template class FCycle<false>;
template class FCycle<true>;

TParticleBatchShape FDebug::CompileBatch(int, const std::uint8_t*) const {
  return {Shape::kNoPush, 0, true, false};
}

TParticleBatchShape FAlpha::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount < 2 || widths[0] < 3 ? Fails() : PushesUniform(4);
}

void FAlpha::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  for (int c = 0; c < 3; ++c) {
    const float* colour = batch.Arg(step, 0, c);
    float* target = batch.Result(step, c);
    if (colour != target) std::memcpy(target, colour, static_cast<std::size_t>(batch.count) * sizeof(float));
  }
  const float* alpha = batch.Arg(step, 1, 0);
  float* target = batch.Result(step, 3);
  for (int l = 0; l < batch.count; ++l) target[l] = alpha[l];
}

TParticleBatchShape FVIndex::CompileBatch(int argCount, const std::uint8_t*) const {
  return argCount != 2 ? Fails() : Pushes(1);
}

void FVIndex::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const int width = step.widths[0];
  const float* keys = batch.Arg(step, 1, 0);
  float* result = batch.Result(step, 0);
  for (int l = 0; l < batch.count; ++l) {
    if (batch.live[l] == 0) continue;
    std::int32_t key = 0;
    if (!ParticleFloatToInt(keys[l], key) || key < 1 || key > width) {
      batch.live[l] = 0;
      continue;
    }
    result[l] = batch.Arg(step, 0, key - 1)[l];
  }
}

TParticleBatchShape FIndex::CompileBatch(int argCount, const std::uint8_t* widths) const {
  // Its base may name a data source, which may draw; the compiler knows
  // better when the base is a constant register offset.
  return argCount != 2 || widths[0] != 1 || widths[1] != 1 ? Fails() : Pushes(1, true);
}

TParticleBatchShape FNewIndex::CompileBatch(int argCount, const std::uint8_t* widths) const {
  // Its reports are diagnostics: their order across nodes is not kept.
  if (argCount != 3 || widths[0] != 1 || widths[1] != 1 || widths[2] != 1) return Fails();
  return Pushes(1);
}

TParticleBatchShape FRange::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount != 2 || widths[0] != widths[1] ? Fails() : Pushes(widths[0], true);
}

void FRange::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const int width = step.widths[0];
  for (int l = 0; l < batch.count; ++l) {
    if (batch.live[l] == 0) continue;
    for (int c = 0; c < width; ++c) {
      const float a = batch.Arg(step, 0, c)[l];
      const float b = batch.Arg(step, 1, c)[l];
      batch.Result(step, c)[l] = a + (b - a) * ParticleUnitDraw();
    }
  }
}

namespace {

// Arguments from..argCount - 1 all of one width, or 0.
int CommonWidth(int argCount, const std::uint8_t* widths, int from) {
  for (int k = from + 1; k < argCount; ++k) {
    if (widths[k] != widths[from]) return 0;
  }
  return widths[from];
}

}  // namespace

TParticleBatchShape FPick::CompileBatch(int argCount, const std::uint8_t* widths) const {
  if (argCount < 1) return Fails();
  const int width = CommonWidth(argCount, widths, 0);
  return width != 0 ? Pushes(width, true) : Shape{};
}

TParticleBatchShape FSelect::CompileBatch(int argCount, const std::uint8_t* widths) const {
  if (argCount < 2) return Fails();
  const int width = CommonWidth(argCount, widths, 1);
  return width != 0 ? Pushes(width) : Shape{};
}

TParticleBatchShape FFade::CompileBatch(int argCount, const std::uint8_t* widths) const {
  if (argCount < 2) return Fails();
  // The per-particle form copies as many floats as state 1 has from
  // whichever state it ends on: only states of one width are a value each.
  for (int k = 3; k < argCount; k += 2) {
    if (widths[k] != widths[1]) return {};
  }
  return Pushes(widths[1]);
}

void FFade::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const int count = step.argCount;
  const int width = step.widths[1];
  const int lanes = batch.count;
  const float* ages = batch.Arg(step, 0, 0);
  if (count == 4) {
    // One span from state 1 to state 3: before its time (which is then
    // positive, the age being 0 or more) the interpolation, after it (or
    // for a time that is no number) state 3. The same operations as the
    // general walk below, on every lane.
    const float* times = batch.Arg(step, 2, 0);
    // Four lanes at a time: the columns hold whole groups of four, those
    // past the batch's lanes unused. The span's share (t) and which side of
    // its time each lane is on first, as the ages may be overwritten.
    constexpr int kGroups = kParticleBatchLanes / 4;
    TLanes shares[kGroups];
    TLaneMask before[kGroups];
    const int groups = (lanes + 3) / 4;
    const TLanes zero = {};
    for (int g = 0; g < groups; ++g) {
      TLanes age = LoadLanes(ages + 4 * g);
      age = age < zero ? zero : age;
      const TLanes time = LoadLanes(times + 4 * g);
      shares[g] = age / time;
      before[g] = age < time;
    }
    for (int c = 0; c < width; ++c) {
      const float* from = batch.Arg(step, 1, c);
      const float* to = batch.Arg(step, 3, c);
      float* result = batch.Result(step, c);
      for (int g = 0; g < groups; ++g) {
        const TLanes a = LoadLanes(from + 4 * g);
        const TLanes b = LoadLanes(to + 4 * g);
        const TLanes mixed = a + shares[g] * (b - a);
        StoreLanes(result + 4 * g, before[g] ? mixed : b);
      }
    }
    return;
  }
  for (int l = 0; l < lanes; ++l) {
    float age = ages[l];
    if (age < 0) age = 0;
    int i = 1;
    float time = 0.0f;
    if (count >= 3) {
      for (;;) {
        time = batch.Arg(step, i + 1, 0)[l];
        if (age < time) break;
        age -= time;
        i += 2;
        if (i + 1 >= count) break;
      }
    }
    if (i >= count) i -= 2;
    float result[4];
    if (i >= count - 2 || !(time > 0.0f)) {
      for (int c = 0; c < width; ++c) result[c] = batch.Arg(step, i, c)[l];
    } else {
      const float t = age / time;
      for (int c = 0; c < width; ++c) {
        const float from = batch.Arg(step, i, c)[l];
        result[c] = from + t * (batch.Arg(step, i + 2, c)[l] - from);
      }
    }
    for (int c = 0; c < width; ++c) batch.Result(step, c)[l] = result[c];
  }
}

TParticleBatchShape F2dRadius::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount < 1 || argCount == 2 || widths[0] != 1 ? Fails() : Pushes(2, true);
}

void F2dRadius::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const float* radii = batch.Arg(step, 0, 0);
  float* x = batch.Result(step, 0);
  float* y = batch.Result(step, 1);
  for (int l = 0; l < batch.count; ++l) {
    if (batch.live[l] == 0) continue;
    const float radius = radii[l];
    const float angle = ParticleUnitDraw() * 2.0f * kPi;
    x[l] = radius * std::cos(angle);
    y[l] = radius * std::sin(angle);
  }
}

TParticleBatchShape F2dRotation::CompileBatch(int argCount, const std::uint8_t* widths) const {
  return argCount < 1 || widths[0] != 1 ? Fails() : PushesUniform(2);
}

void F2dRotation::EvaluateBatch(TParticleBatch& batch, const TParticleBatchStep& step) {
  const float* angles = batch.Arg(step, 0, 0);
  float* x = batch.Result(step, 0);
  float* y = batch.Result(step, 1);
  for (int l = 0; l < batch.count; ++l) {
    const float angle = angles[l];
    x[l] = std::cos(angle);
    y[l] = std::sin(angle);
  }
}

}  // namespace VK50
