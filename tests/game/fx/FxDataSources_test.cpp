// The game's particle data sources and functions, evaluated directly on the
// value stack, and the user data's saved record.
#include "game/fx/FxDataSources.h"

#include <cmath>
#include <limits>
#include <vector>

#include "tests/common/ParticleTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TScalar.h"

using particle_test::EvaluateNode;
using particle_test::NodeResult;
using VK50::TParticleFunctionCreator;

namespace {

using Args = std::vector<std::vector<float>>;

class FxDataSources : public particle_test::ParticleFixture {};

// NaN compares false with everything, which the NaN cases below rely on.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each case pushes its arguments and evaluates one freshly made function, then compares success
// and the pushed floats; a refused call must push nothing.
TEST_F(FxDataSources, TheSevenFunctionsCheckTheirArgumentsAndCompute) {
  // The name table must hold exactly seven entries, in the order checked below.
  ASSERT_EQ(kGameParticleFunctionCount, 7);
  const char* names[] = {"fSin", "fCos", "fVec2XGreater", "fVec2XLess", "fVec2YGreater", "fVec2YLess", "fConditionVal"};
  for (int i = 0; i < kGameParticleFunctionCount; ++i) EXPECT_STREQ(kGameParticleFunctions[i].name, names[i]);

  const struct {
    const char* what;
    TParticleFunctionCreator create;
    Args arguments;
    bool ok;
    std::vector<float> result;
  } cases[] = {
      {"fSin of three floats", &FSin::Create, {{0, VK50::kPi / 2, VK50::kPi}}, true, {0, 1, 0}},
      {"fSin of two arguments", &FSin::Create, {{0}, {1}}, false, {}},
      {"fCos of a pair", &FCos::Create, {{0, VK50::kPi}}, true, {1, -1}},
      {"fCos of nothing", &FCos::Create, {}, false, {}},
      {"x > n, equal is not greater", &FVec2XGreater::Create, {{3, 9}, {3}}, true, {0}},
      {"x > n", &FVec2XGreater::Create, {{3, 9}, {2.9f}}, true, {1}},
      {"x < n", &FVec2XLess::Create, {{3, 9}, {4}}, true, {1}},
      {"y > n", &FVec2YGreater::Create, {{3, 9}, {8}}, true, {1}},
      {"y < n", &FVec2YLess::Create, {{3, 9}, {8}}, true, {0}},
      {"a NaN operand compares false", &FVec2XLess::Create, {{kNaN, 0}, {4}}, true, {0}},
      {"NaN bound", &FVec2YGreater::Create, {{0, 1}, {kNaN}}, true, {0}},
      {"widths swapped", &FVec2XGreater::Create, {{3}, {3, 9}}, false, {}},
      {"one argument", &FVec2YLess::Create, {{3, 9}}, false, {}},
      {"condition 0 takes the second", &FConditionVal::Create, {{0}, {1, 0, 0, 1}, {0, 1, 0, 1}}, true, {0, 1, 0, 1}},
      {"condition 0.5 takes the first", &FConditionVal::Create, {{0.5f}, {1, 0, 0, 1}, {0, 1, 0, 1}}, true,
       {1, 0, 0, 1}},
      {"a NaN condition is not 0", &FConditionVal::Create, {{kNaN}, {7}, {8}}, true, {7}},
      {"values of unequal widths", &FConditionVal::Create, {{1}, {1, 2}, {3}}, false, {}},
      {"a wide condition", &FConditionVal::Create, {{1, 1}, {1}, {2}}, false, {}},
      {"two arguments", &FConditionVal::Create, {{1}, {1}}, false, {}},
  };
  for (const auto& c : cases) {
    std::shared_ptr<VK50::TParticleFunction> node = c.create();
    const NodeResult result = EvaluateNode(*node, c.arguments, 0, nullptr, mSystem.get());
    EXPECT_EQ(result.ok, c.ok) << c.what;
    if (!c.ok) {
      EXPECT_TRUE(result.values.empty()) << c.what << ": nothing is pushed";
      continue;
    }
    ASSERT_EQ(result.values.size(), c.result.size()) << c.what;
    // Compared within 1e-6 because the sine of the float kPi is not exactly 0.
    for (std::size_t i = 0; i < c.result.size(); ++i) EXPECT_NEAR(result.values[i], c.result[i], 1e-6) << c.what;
  }
}

TEST_F(FxDataSources, DeclaredWidthsMatchWhatIsPushed) {
  // Each array gives the argument widths. One argument of width 3 gives 3; a vec2 and a number
  // give 1; a condition and two colours give the colours' width of 4.
  const std::uint8_t three[] = {3};
  EXPECT_EQ(FSin().GetResultWidth(1, three), 3);
  const std::uint8_t vecAndNumber[] = {2, 1};
  EXPECT_EQ(FVec2XLess().GetResultWidth(2, vecAndNumber), 1);
  const std::uint8_t colours[] = {1, 4, 4};
  EXPECT_EQ(FConditionVal().GetResultWidth(3, colours), 4);

  TEmitterLocus locus;
  TEmitterUp up;
  TEmitterTime time;
  time.seconds = 1.25f;
  auto user = MakeUserData(3, 0.5f);
  ASSERT_NE(user, nullptr);
  const struct {
    VK50::TParticleFunction* source;
    int width;
    std::vector<float> value;
  } sources[] = {
      {&locus, 2, {400, 300}},
      {&up, 2, {0, -1}},
      // One float, declared as one.
      {&time, 1, {1.25f}},
      {user.get(), 3, {0.5f, 0.5f, 0.5f}},
  };
  for (const auto& s : sources) {
    // Data sources take no arguments, so they are asked with a count of 0 and a null width list.
    EXPECT_EQ(s.source->GetResultWidth(0, nullptr), s.width) << s.source->GetClassName();
    EXPECT_EQ(EvaluateNode(*s.source, {}, 0, nullptr, mSystem.get()).values, s.value) << s.source->GetClassName();
  }
  // Indices count from 1 here: 2 changes the middle of three values, as the GetValues check shows,
  // while 0 and 4 fall outside.
  EXPECT_TRUE(user->SetValue(2, 9));
  EXPECT_FALSE(user->SetValue(0, 9));
  EXPECT_FALSE(user->SetValue(4, 9));
  EXPECT_EQ(user->GetValues(), (std::vector<float>{0.5f, 9, 0.5f}));
}

TEST_F(FxDataSources, RegisteredFunctionsCompileInAnEffect) {
  RegisterGameParticleFunctions(*mSystem);
  TEmitterTime time;
  // Seconds are set only after registering; the expected 5 needs them to be read when the
  // particles are made.
  mSystem->RegisterDataSource("dTotalTime", &time);
  time.seconds = 2;
  // Traced: dTotalTime 2 makes Vec2(2, 0), whose x is greater than 1. The condition is therefore
  // 1, and the scale starts at Value(5); a time of 1 or less would give 6.
  Run("SetNumParticles(1) pScale:Init(fConditionVal(fVec2XGreater(Vec2(dTotalTime, 0), 1), Value(5), Value(6)))");
  mSystem->CreateParticles(1);
  EXPECT_EQ(ParticleFloats(4, 1), std::vector<float>{5});
}

TEST_F(FxDataSources, UserDataWidthsOutsideOneToFourAreRefused) {
  for (int width : {0, 5, -1, 255}) EXPECT_EQ(MakeUserData(width, 1), nullptr) << width;
  // A refused width gives null, so only this loop, with widths 1 to 4, dereferences the result.
  for (int width = 1; width <= 4; ++width) EXPECT_EQ(MakeUserData(width, 1)->GetWidth(), width);
}

TEST_F(FxDataSources, UserDataRecordsKeepOrRefuseTheirValues) {
  const struct {
    const char* what;
    std::vector<std::int32_t> words;  // count, then float bits
    bool ok;
    std::vector<float> values;
  } cases[] = {
      {"two values", {2, 0x3f800000, 0x40000000}, true, {1, 2}},
      {"a count of 0 keeps the values", {0}, true, {7, 7, 7}},
      {"five values", {5, 0, 0, 0, 0, 0}, false, {7, 7, 7}},
      {"a negative count", {-1}, false, {7, 7, 7}},
      {"more values than bytes", {3, 0x3f800000}, false, {7, 7, 7}},
      {"no count", {}, false, {7, 7, 7}},
  };
  for (const auto& c : cases) {
    VK50::TBuffer buffer;
    // 0x3f800000 and 0x40000000 are the float bits of 1 and 2, as the expected values show.
    for (std::int32_t word : c.words) buffer.AppendInt(word);
    buffer.SetPosition(0);
    // Starts from three values of 7. A readable record with a count replaces them and takes the
    // record's width, as {1, 2} shows; a count of 0 or any refused record leaves all three.
    TExternalEmitterUserData data(3, 7);
    EXPECT_EQ(data.Deserialize(buffer), c.ok) << c.what;
    EXPECT_EQ(data.GetValues(), c.values) << c.what;
  }
  // A round trip through Serialize into a default-made record brings back both values of width 2.
  TExternalEmitterUserData data(2, 0.25f);
  VK50::TBuffer buffer;
  data.Serialize(buffer);
  buffer.SetPosition(0);
  TExternalEmitterUserData back;
  ASSERT_TRUE(back.Deserialize(buffer));
  EXPECT_EQ(back.GetValues(), (std::vector<float>{0.25f, 0.25f}));
}

}  // namespace
