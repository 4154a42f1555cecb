// The embedded particle library, used from Lua as effect scripts use it.
#include <gtest/gtest.h>

#include "tests/common/ParticleTestSupport.h"
#include "core/sprite/TParticleRenderer.h"

using namespace VK50;

namespace {

class ParticleLibrary : public particle_test::ParticleFixture {
 protected:
  // The value of an expression written into a fresh 4-float register of
  // one new particle (9 marks floats it did not write).
  std::vector<float> Evaluate(const std::string& expression) {
    // Every expression gets its own particle system from the fixture, so bindings are registered
    // each time before the script runs.
    mSystem->RegisterBindings();
    // The second Init overwrites the first for only the floats its node pushes, so a narrower
    // result leaves 9s after it and a node that fails leaves all four 9s.
    Run("pOut = Allocate(4) SetNumParticles(1) pOut:Init(Color(9, 9, 9, 9)) pOut:Init(" + expression +
        ") CreateParticles(1)");
    // Reads floats 10 to 13 of the particle's record, which is where this test expects pOut to
    // sit.
    return ParticleFloats(10, 4);
  }
};

TEST_F(ParticleLibrary, OperatorsBuildNodesThatEvaluate) {
  const struct {
    const char* expression;
    std::vector<float> value;
  } cases[] = {
      {"Vec2(1, 2) + Vec2(3, 4)", {4, 6, 9, 9}},
      {"Vec3(5, 5, 5) - Vec3(1, 2, 3)", {4, 3, 2, 9}},
      {"Vec2(1, 2) * 3", {3, 6, 9, 9}},
      {"Vec2(3, 6) / 3", {1, 2, 9, 9}},
      {"-Vec2(1, 2)", {-1, -2, 9, 9}},
      {"-pPosition + pUp", {0, -1, 9, 9}},
      {"pColor[4] + Value(1)", {2, 9, 9, 9}},
      {"(pUp + pUp)[2]", {-2, 9, 9, 9}},
      {"fGreater(2, 1)", {1, 9, 9, 9}},
      {"fGreaterEqual(1, 2)", {0, 9, 9, 9}},
      {"Vec2(fSelect(1, 7, 8), 5)", {8, 5, 9, 9}},
      {"fAlpha(Color(0.5, 0.5, 0.5, 1), 0.25)", {0.5f, 0.5f, 0.5f, 0.25f}},
      {"2 * Vec2(1, 1)", {9, 9, 9, 9}},
  };
  // The last case gets all 9s: a scalar times a Vec2 has a wide second operand, its node fails,
  // and the Color(9, 9, 9, 9) init stays.
  for (const auto& c : cases) EXPECT_EQ(Evaluate(c.expression), c.value) << c.expression;
}

TEST_F(ParticleLibrary, IndexingMembersAndValuesBuildIndexNodes) {
  Run("t = pColor[4] v = fAge()[2]");
  // The `and ... or -1` guard turns a node with the wrong cmd into -1. For pColor the index node
  // carries 5 and then the component.
  EXPECT_EQ(Number("t.cmd == 'index' and t.params[1] or -1"), 5);
  EXPECT_EQ(Number("t.params[2]"), 4);
  EXPECT_EQ(Number("v.cmd == 'vindex' and v.params[2] or -1"), 2);
  // Indexing a plain Vec2 in Lua gives the number itself and builds no node.
  EXPECT_EQ(Number("Vec2(1, 2)[2]"), 2);
}

TEST_F(ParticleLibrary, InitAndAnimStatementsFillTheirLists) {
  Run("pV = Allocate(2) Init(CreateValue('assign', {Vec2(1, 1), 10, 2}))");
  // Four nodes: the Vec2 push, the two constants and the assign.
  EXPECT_EQ(mSystem->GetInitList().size(), 4u);
  Run("Anim(CreateValue('assign', {pV + pV, 10, 2}))");
  // Six nodes: two pV reads, the add, the two constants and the assign.
  EXPECT_EQ(mSystem->GetAnimList().size(), 6u);
}

TEST_F(ParticleLibrary, GeneratorAndTimeoutCountTime) {
  Run("g = NewParticleGenerator() a, b, c = g(100, 12), g(100, 12), g(100, 12)");
  // The result is 111, so each call returned 1 (100 per second over 12 ms is 1.2).
  EXPECT_EQ(Number("a * 100 + b * 10 + c"), 111);
  Run("z = NewParticleGenerator() z0 = z(0, 500) z1 = z(10, 500)");
  EXPECT_EQ(Number("z0"), 0);
  EXPECT_EQ(Number("z1"), 10);
  Run("t = NewTimeout(1) r = {t(0.4), t(0.4), t(0.4), t(0.4)}");
  EXPECT_EQ(Number("(not r[1] and not r[2] and not r[3] and r[4]) and 1 or 0"), 1);
}

TEST_F(ParticleLibrary, ConveniencesReachTheSystem) {
  auto* renderer = static_cast<TNullParticleRenderer*>(mSystem->GetRenderer());
  Run("SetBlendMode(kBlendAdditiveAlpha)");
  EXPECT_EQ(renderer->GetBlendMode(), 2);
  Run("SetRendererOption1('blendmode', 2.9) SetRendererOption2('other', 4, 4)");
  EXPECT_EQ(renderer->GetBlendMode(), 2);
  Run("SetBlendMode(kBlendMultiplicative)");
  EXPECT_EQ(renderer->GetBlendMode(), 4);

  // Calling it twice still leaves 12 floats per particle.
  Run("RequireVelocity() RequireVelocity()");
  EXPECT_EQ(mSystem->GetFloatsPerParticle(), 12);
  EXPECT_EQ(Number("GUI_Slider(0.5)"), 0.5);
  EXPECT_EQ(Number("select('#', GUI_ColorPick(1, 2, 3, 4))"), 4);
  EXPECT_EQ(Number("GUI_Graph(7)"), 7);
}

TEST_F(ParticleLibrary, GravityAddsToTheVelocityEverySecond) {
  Run("SetUpGravity(10) pPosition:Anim(pPosition + fTimeScale(pVelocity)) SetNumParticles(1) CreateParticles(1)");
  mSystem->UpdateParticles(1000);
  // One second at gravity 10 leaves the velocity at offset 10 as (0, 10), and the position at
  // offset 0 also becomes (0, 10), so the anim used the velocity after gravity was added.
  EXPECT_EQ(ParticleFloats(10, 2), (std::vector<float>{0, 10}));
  EXPECT_EQ(ParticleFloats(0, 2), (std::vector<float>{0, 10}));
}

TEST_F(ParticleLibrary, SpawnWithoutCreateRequestsThenFails) {
  // Load still reports success while the log names Create, and the count reaches the 3 asked for.
  EXPECT_TRUE(mSystem->Load("SetNumParticles(5) Spawn(3)"));
  EXPECT_EQ(mSystem->GetParticleCount(), 3);
  EXPECT_TRUE(Logged("Create"));
}

}  // namespace
