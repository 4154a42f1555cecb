/*
 * Checks particle nodes one at a time. EvaluateNode feeds each node argument vectors, an elapsed
 * time in ms, an optional particle record and the fixture's system, then returns the ok flag and
 * the floats the node pushed. A table drives most nodes through their success and failure cases.
 * Further tests cover fExpire's alive flag, the state that cycle nodes keep between calls, logged
 * messages, random radii, bounds checks on the particle record and the value stack, data sources
 * reached through offset -1, and type identity.
 */
#include "core/sprite/ParticleNodes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/ParticleTestSupport.h"

using namespace VK50;
using particle_test::EvaluateNode;
using particle_test::NodeResult;

namespace {

using Args = std::vector<std::vector<float>>;

// ok is whether Evaluate should succeed. result is compared only when both the expected and the
// actual evaluation succeed.
struct NodeCase {
  const char* what;
  TParticleFunctionCreator create;
  Args arguments;
  std::uint32_t elapsedMs;
  bool ok;
  std::vector<float> result;
};

class ParticleNodes : public particle_test::ParticleFixture {};

TEST_F(ParticleNodes, EvaluateAsTheirTableSays) {
  // Worked rows: an add with {1,2} and {3} pads the second operand with 0 to give {4,2}. fFade's
  // arguments are age, value, time, value, so age 0.5 between value 0 and value 10 at time 1 gives
  // 5. fTimeScale over 500 ms turns (3,4) into (1.5,2). fAge pushes the elapsed ms.
  const NodeCase cases[] = {
      {"pVelocity * 2 scales each component", &FMul::Create, {{1, 2}, {2}}, 0, true, {2, 4}},
      {"2 * pVelocity has a wide second operand", &FMul::Create, {{2}, {1, 2}}, 0, false, {}},
      {"div by a scalar", &FDiv::Create, {{3, 6}, {3}}, 0, true, {1, 2}},
      {"add per component", &FAdd::Create, {{1, 2}, {3, 4}}, 0, true, {4, 6}},
      {"add with a narrower second operand takes 0", &FAdd::Create, {{1, 2}, {3}}, 0, true, {4, 2}},
      {"sub", &FSub::Create, {{5, 5, 5}, {1, 2, 3}}, 0, true, {4, 3, 2}},
      {"unm of one operand", &FUnm::Create, {{1, -2}}, 0, true, {-1, 2}},
      {"unm of two operands", &FUnm::Create, {{1}, {1}}, 0, false, {}},
      {"fVec of two scalars", &FVec::Create, {{1}, {2}}, 0, true, {1, 2}},
      {"fVec of 5 arguments", &FVec::Create, {{1}, {2}, {3}, {4}, {5}}, 0, false, {}},
      {"vindex 0", &FVIndex::Create, {{7, 8}, {0}}, 0, false, {}},
      {"vindex past the width", &FVIndex::Create, {{7, 8}, {3}}, 0, false, {}},
      {"vindex 2", &FVIndex::Create, {{7, 8}, {2}}, 0, true, {8}},
      {"fLess on vectors", &FLt::Create, {{1, 2}, {3, 4}}, 0, false, {}},
      {"fLess (1, 2)", &FLt::Create, {{1}, {2}}, 0, true, {1}},
      {"fLess (2, 2)", &FLt::Create, {{2}, {2}}, 0, true, {0}},
      {"fLessEqual (2, 2)", &FLe::Create, {{2}, {2}}, 0, true, {1}},
      {"fTimeScale in the creation pass", &FTimeScale::Create, {{3, 4}}, 0, true, {0, 0}},
      {"fTimeScale over 500 ms", &FTimeScale::Create, {{3, 4}}, 500, true, {1.5f, 2}},
      {"fAge in the creation pass", &FAge::Create, {}, 0, true, {0}},
      {"fAge over 12 ms", &FAge::Create, {}, 12, true, {12}},
      {"fFade at age -1", &FFade::Create, {{-1}, {0}, {1}, {10}}, 0, true, {0}},
      {"fFade at age 0.5", &FFade::Create, {{0.5f}, {0}, {1}, {10}}, 0, true, {5}},
      {"fFade at age 2", &FFade::Create, {{2}, {0}, {1}, {10}}, 0, true, {10}},
      {"fFade with a zero time", &FFade::Create, {{0}, {3}, {0}, {10}}, 0, true, {10}},
      {"fFade with a trailing time", &FFade::Create, {{5}, {3}, {1}}, 0, true, {3}},
      {"fFade without a state", &FFade::Create, {{5}}, 0, false, {}},
      {"fSelect 0", &FSelect::Create, {{0}, {1, 2}, {3}}, 0, true, {1, 2}},
      {"fSelect 1", &FSelect::Create, {{1}, {1, 2}, {3}}, 0, true, {3}},
      {"fSelect past the values", &FSelect::Create, {{2}, {1, 2}, {3}}, 0, false, {}},
      {"fSelect -1", &FSelect::Create, {{-1}, {1, 2}, {3}}, 0, false, {}},
      {"fPick of one", &FPick::Create, {{4, 5}}, 0, true, {4, 5}},
      {"fPick of none", &FPick::Create, {}, 0, false, {}},
      {"fHsl of a grey colour", &FHSL::Create, {{0, 0, 0.5f, 0.25f}}, 0, true, {0.5f, 0.5f, 0.5f, 0.25f}},
      {"fHsl of pure red", &FHSL::Create, {{0, 1, 0.5f, 1}}, 0, true, {1, 0, 0, 1}},
      {"fHsl of a Vec3", &FHSL::Create, {{0, 1, 0.5f}}, 0, false, {}},
      {"fDistance", &FDistance::Create, {{0, 0}, {3, 4}}, 0, true, {5}},
      {"fAlpha", &FAlpha::Create, {{0.1f, 0.2f, 0.3f}, {0.5f}}, 0, true, {0.1f, 0.2f, 0.3f, 0.5f}},
      {"fAlpha without its alpha", &FAlpha::Create, {{0.1f, 0.2f, 0.3f}}, 0, false, {}},
      {"fRange of equal bounds", &FRange::Create, {{2, 3}, {2, 3}}, 0, true, {2, 3}},
      {"fRange of unequal widths", &FRange::Create, {{2, 3}, {2}}, 0, false, {}},
      {"f2dRotation of 0", &F2dRotation::Create, {{0}}, 0, true, {1, 0}},
      {"f2dRadius with a centre", &F2dRadius::Create, {{1}, {0, 0}}, 0, false, {}},
      {"fExpire (0)", &FExpire::Create, {{0}}, 0, true, {0}},
      {"fExpire of a vector", &FExpire::Create, {{1, 1}}, 0, false, {}},
      {"fOpenCycle with unequal bounds", &FOpenCycle::Create, {{0}, {1, 1}, {3}}, 0, false, {}},
      {"fDebug pushes nothing", &FDebug::Create, {{1}}, 0, true, {}},
  };
  for (const NodeCase& c : cases) {
    std::shared_ptr<TParticleFunction> node = c.create();
    const NodeResult result = EvaluateNode(*node, c.arguments, c.elapsedMs, nullptr, mSystem.get());
    EXPECT_EQ(result.ok, c.ok) << c.what;
    // An ok mismatch has already been reported, and a failed or expected failure has no values to
    // compare.
    if (!c.ok || !result.ok) continue;
    ASSERT_EQ(result.values.size(), c.result.size()) << c.what;
    // The tolerance absorbs rounding in the division, HSL and distance results.
    for (std::size_t i = 0; i < c.result.size(); ++i) EXPECT_NEAR(result.values[i], c.result[i], 1e-5) << c.what;
  }
}

TEST_F(ParticleNodes, ExpireClearsTheAliveFlagOnlyForNonZero) {
  FExpire expire;
  std::uint8_t alive = 1;
  // The optional last argument is the particle's alive flag. A zero argument leaves it at 1 and a
  // nonzero one clears it, and the node pushes its argument in both cases.
  EXPECT_EQ(EvaluateNode(expire, {{0}}, 0, nullptr, mSystem.get(), &alive).values, std::vector<float>{0});
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(EvaluateNode(expire, {{1}}, 0, nullptr, mSystem.get(), &alive).values, std::vector<float>{1});
  EXPECT_EQ(alive, 0);
}

TEST_F(ParticleNodes, CyclesStepThroughTheirRangeAndSurviveDegenerateSteps) {
  const struct {
    TParticleFunctionCreator create;
    float steps;
    std::vector<float> sequence;
  } cases[] = {
      {&FOpenCycle::Create, 3, {0, 1.0f / 3, 2.0f / 3, 0, 1.0f / 3}},
      {&FClosedCycle::Create, 3, {0, 0.5f, 1, 0, 0.5f}},
      {&FClosedCycle::Create, 1, {0, 0, 0}},
      {&FOpenCycle::Create, 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // One node serves the whole sequence, so its step counter carries from call to call.
    std::shared_ptr<TParticleFunction> node = c.create();
    for (float expected : c.sequence) {
      // Arguments are the lower bound 0, the upper bound 1 and the step count. The open cycle over
      // 3 steps gives 0, 1/3, 2/3 and wraps, while the closed one reaches 1 and then wraps. Step
      // counts of 1 (closed) and 0 (open) give 0 every time.
      const NodeResult result = EvaluateNode(*node, {{0}, {1}, {c.steps}}, 0, nullptr, mSystem.get());
      ASSERT_TRUE(result.ok);
      ASSERT_EQ(result.values.size(), 1u);
      EXPECT_NEAR(result.values[0], expected, 1e-5) << node->GetClassName() << " steps " << c.steps;
    }
  }
}

TEST_F(ParticleNodes, ReportsTheirMessages) {
  FHSL hsl;
  // A Vec3 is rejected as not being a Color, and two arguments are rejected by count, each with
  // its own message.
  EvaluateNode(hsl, {{0, 1, 0.5f}}, 0, nullptr, mSystem.get());
  EXPECT_TRUE(Logged("fHsl: Parameter not a Color() value"));
  EvaluateNode(hsl, {{0}, {1}}, 0, nullptr, mSystem.get());
  EXPECT_TRUE(Logged("fHsl: Wrong number of parameters. Expecting 1, found 2"));
  FDebug debug;
  // fDebug writes every argument in parentheses with six decimals on one log line.
  EvaluateNode(debug, {{1, 2}, {0.5f}}, 0, nullptr, mSystem.get());
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Particle Values: (1.000000,2.000000) (0.500000) ");
}

TEST_F(ParticleNodes, RadiusLiesAtItsDistanceFromTheOrigin) {
  F2dRadius radius;
  for (int i = 0; i < 20; ++i) {
    // The direction is drawn anew at each call, so the test checks only the length, over 20 draws.
    const NodeResult result = EvaluateNode(radius, {{3}}, 0, nullptr, mSystem.get());
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.values.size(), 2u);
    EXPECT_NEAR(std::hypot(result.values[0], result.values[1]), 3.0, 1e-5);
  }
}

TEST_F(ParticleNodes, StayInsideTheParticleRecord) {
  // A record of 4 floats: assign, index and newindex may not pass its end.
  std::vector<float> particle(4, 0.0f);
  FAssign assign;
  // Writing starts at float 1, and the three values fill floats 1 to 3 of the four. A value that
  // would end past float 3, a negative offset and a huge offset are each refused.
  EXPECT_TRUE(EvaluateNode(assign, {{1, 2, 3}, {1}, {2}}, 0, &particle, mSystem.get()).ok);
  EXPECT_EQ(particle, (std::vector<float>{0, 1, 2, 3}));
  EXPECT_FALSE(EvaluateNode(assign, {{1, 2, 3, 4}, {1}, {4}}, 0, &particle, mSystem.get()).ok);
  EXPECT_FALSE(EvaluateNode(assign, {{1}, {-1}, {1}}, 0, &particle, mSystem.get()).ok);
  EXPECT_FALSE(EvaluateNode(assign, {{1}, {1e30f}, {1}}, 0, &particle, mSystem.get()).ok);

  FIndex index;
  // The arguments are an offset and a 1-based component: offset 1, component 3 reads float 3, and
  // component 4 would read float 4, past the record.
  EXPECT_EQ(EvaluateNode(index, {{1}, {3}}, 0, &particle, mSystem.get()).values, std::vector<float>{3});
  EXPECT_FALSE(EvaluateNode(index, {{1}, {4}}, 0, &particle, mSystem.get()).ok);
  EXPECT_TRUE(Logged("Out of range parameter index [4]"));

  FNewIndex newIndex;
  // Writes 9 at offset 0, component 1, which is float 0, and pushes the value. Offset 2, component
  // 3 would reach float 4. With no data source registered, offset -1 fails.
  EXPECT_EQ(EvaluateNode(newIndex, {{0}, {1}, {9}}, 0, &particle, mSystem.get()).values, std::vector<float>{9});
  EXPECT_EQ(particle[0], 9);
  EXPECT_FALSE(EvaluateNode(newIndex, {{2}, {3}, {9}}, 0, &particle, mSystem.get()).ok);
  EXPECT_TRUE(Logged("Out of range parameter index [3]"));
  EXPECT_FALSE(EvaluateNode(newIndex, {{-1}, {1}, {9}}, 0, &particle, mSystem.get()).ok);

  // Offset and width: (2, 2) reads floats 2 and 3. (3, 2) would need float 4, and -1 needs a data
  // source, which this system has none of.
  FGetParticleParam inside(2, 2);
  EXPECT_EQ(EvaluateNode(inside, {}, 0, &particle, mSystem.get()).values, (std::vector<float>{2, 3}));
  FGetParticleParam outside(3, 2);
  EXPECT_FALSE(EvaluateNode(outside, {}, 0, &particle, mSystem.get()).ok);
  FGetParticleParam noSource(-1, 2);
  EXPECT_FALSE(EvaluateNode(noSource, {}, 0, &particle, mSystem.get()).ok);
}

TEST_F(ParticleNodes, PushBeyondTheStackFails) {
  float values[kParticleStackFloats];
  // widths gets one entry more than the entry limit, while the float buffer is exactly
  // kParticleStackFloats.
  std::uint8_t widths[kParticleStackEntries + 1];
  TParticleValueStack stack;
  stack.values = values;
  stack.widths = widths;
  TParticleEvalContext context;
  context.stack = &stack;
  const float four[4] = {1, 2, 3, 4};
  // Every push of four floats must succeed until the entry limit is reached.
  for (int i = 0; i < kParticleStackEntries; ++i) ASSERT_TRUE(stack.Push(context, four, 4));
  EXPECT_EQ(context.top, 255);
  // Once every entry is used, even a one-float push fails.
  EXPECT_FALSE(stack.Push(context, four, 1));
  context.base = 0;
  // With base reset to 0, pushes of width 5 and width 0 fail as well.
  EXPECT_FALSE(stack.Push(context, four, 5));
  EXPECT_FALSE(stack.Push(context, four, 0));
}

TEST_F(ParticleNodes, IndexIntoADataSourceTakesOneComponentOfItsValue) {
  struct TSource : TParticleFunction {
    std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 2; }
    bool Evaluate(TParticleRegisters&, TParticleEvalContext& context) override {
      const float value[2] = {10, 20};
      return context.stack->Push(context, value, 2);
    }
  } source;
  // Registering under dLocus is what lets offset -1 below reach this source.
  mSystem->RegisterDataSource("dLocus", &source);
  FIndex index;
  // Offset -1 refers to the data source, so component 2 of (10, 20) is 20. Component 3 fails, and
  // the log names the source.
  EXPECT_EQ(EvaluateNode(index, {{-1}, {2}}, 0, nullptr, mSystem.get()).values, std::vector<float>{20});
  EXPECT_FALSE(EvaluateNode(index, {{-1}, {3}}, 0, nullptr, mSystem.get()).ok);
  EXPECT_TRUE(Logged("Out of range parameter index [3] when indexing dLocus"));
  // A width-2 read at offset -1 pushes the source's whole value.
  FGetParticleParam whole(-1, 2);
  EXPECT_EQ(EvaluateNode(whole, {}, 0, nullptr, mSystem.get()).values, (std::vector<float>{10, 20}));
}

TEST_F(ParticleNodes, IdentityIsTheCreatorAndTheBase) {
  FAdd add;
  // IsA matches only the node's own identity, while IsKindOf also accepts the base's.
  EXPECT_TRUE(add.IsA(FAdd::Identity()));
  EXPECT_TRUE(add.IsKindOf(TParticleFunction::TypeIdentity()));
  EXPECT_FALSE(add.IsA(FSub::Identity()));
  EXPECT_STREQ(add.GetClassName(), "FAdd");
  // FPush<float> reports the base class name, while the other node classes report their own.
  EXPECT_STREQ(FPush<float>(1).GetClassName(), "TParticleFunction");
  EXPECT_STREQ(FClosedCycle().GetClassName(), "FClosedCycle");
}

}  // namespace
