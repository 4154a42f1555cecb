// Node lists run over batches of particles and particle by particle give the
// same particles: every node of the particle library, in effects with
// particles born and expiring, compared byte for byte with the shared
// generator's state after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/foundation/TMersenneTwister.h"
#include "core/sprite/LuaParticleSystem.h"
#include "core/sprite/ParticleNodes.h"
#include "tests/common/ParticleTestSupport.h"
#include "bench/particles/ParticleBenchEffect.h"
#include "platform/posix/test_api.h"

using namespace VK50;

namespace {

// A data source whose value moves at every evaluation: its order shows.
struct TCountingSource : TParticleFunction {
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 2; }
  bool Evaluate(TParticleRegisters&, TParticleEvalContext& context) override {
    ++mCount;
    const float value[2] = {mCount * 0.5f, 100.0f - mCount};
    return context.stack->Push(context, value, 2);
  }
  std::uint32_t mCount = 0;
};

struct TEffect {
  const char* name;
  const char* script;
  int updates;
  // Whether the init and anim lists qualify for batches.
  bool initBatched;
  bool animBatched;
};

// Every effect spawns from its Update and lets particles expire, so records
// are reused in the free list's order.
const TEffect kEffects[] = {
    {"fountain",
     "RequireVelocity() pAge = Allocate(1) SetNumParticles(3000)\n"
     "pPosition:Init(Vec2(512, 384)) pVelocity:Init(f2dRadius(100)) SetUpGravity(50)\n"
     "pPosition:Anim(pPosition + fTimeScale(pVelocity)) pAge:Anim(pAge + fTimeScale(1))\n"
     "pColor:Anim(fFade(pAge, Color(1, 1, 1, 1), 0.3, Color(1, 0.5, 0, 1), 0.4, Color(0, 0, 1, 0)))\n"
     "Anim(fExpire(fGreater(pAge, 0.9)))\n"
     "g = NewParticleGenerator() function Update(s) CreateParticles(g(2500, s * 1000)) end",
     120, true, true},
    {"cycles and shapes",
     "RequireVelocity() pAge = Allocate(1) SetNumParticles(400)\n"
     "pVelocity:Init(f2dRotation(fOpenCycle(0, 6.28, 17)) * 40)\n"
     "pUp:Init(f2dRotation(fClosedCycle(0, 3.14, 5)))\n"
     "pFrame:Init(fClosedCycle(0, 0, 1) + fOpenCycle(3, 4, 0))\n"
     "pPosition:Anim(pPosition + fTimeScale(pVelocity) - Vec2(0.5, 0.25) / 4)\n"
     "pAge:Anim(pAge + fTimeScale(1))\n"
     "pScale:Anim(fDistance(pPosition, Vec2(1, 2)) / 50 + fDistance(pUp, 1))\n"
     "pColor:Anim(fAlpha(fHsl(Color(0.3, 0.5, 0.5, 1)), 1 - pAge))\n"
     "pUp:Anim(-fVec(pAge, pVelocity, 2) * 0.5)\n"
     "Anim(fExpire(fLessEqual(0.6, pAge)))\n"
     "g = NewParticleGenerator() function Update(s) CreateParticles(g(700, s * 1000)) end",
     120, true, true},
    {"picks, selections and indices",
     "pKind = Allocate(1) pAge = Allocate(1) pSpare = Allocate(2) SetNumParticles(300)\n"
     "pKind:Init(fPick(1, 2, 3))\n"
     "pColor:Init(fSelect(pKind - 1, Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)))\n"
     "pAge:Anim(pAge + fTimeScale(1))\n"
     "local base = GetParticleMemberParts(pSpare)\n"
     "Anim(CreateValue('newindex', {base, 1, pAge * 2}))\n"
     // Past the record for kind 3, past the vector for kind 1: those
     // particles stop there.
     "Anim(CreateValue('assign', {pAge, pKind + 11, 1}))\n"
     "pScale:Anim(Vec2(2, 5)[4 - pKind])\n"
     "pFrame:Anim(pColor[4] + pSpare[2] + fAge() + fLess(fSelect(0, 3, 4), pKind))\n"
     "Anim(fExpire(fGreater(pAge[1], 0.5)))\n"
     "g = NewParticleGenerator() function Update(s) CreateParticles(g(800, s * 1000)) end",
     120, true, true},
    {"two draws per particle",
     "pAge = Allocate(1) SetNumParticles(500)\n"
     "pPosition:Init(fRange(Vec2(0, 0), Vec2(100, 100))) pUp:Init(f2dRadius(fRange(1, 2)))\n"
     "pPosition:Anim(pPosition + fRange(Vec2(-1, -1), Vec2(1, 1)))\n"
     "pScale:Anim(fPick(1, 2, 3) + fRange(0, 1))\n"
     "pAge:Anim(pAge + fTimeScale(1))\n"
     "Anim(fExpire(fLess(0.4, pAge)))\n"
     "g = NewParticleGenerator() function Update(s) CreateParticles(g(900, s * 1000)) end",
     120, false, false},
    {"data source",
     "pAge = Allocate(1) SetNumParticles(200)\n"
     "pPosition:Init(dLocus + f2dRadius(5))\n"
     "pUp:Anim(dLocus * 0.5 + pUp)\n"
     "pAge:Anim(pAge + fTimeScale(1))\n"
     "pScale:Anim(Vec2(pAge, 1)[1] + 1)\n"
     "Anim(fExpire(fLess(0.3, pAge)))\n"
     "g = NewParticleGenerator() function Update(s) CreateParticles(g(900, s * 1000)) end",
     120, false, true},
    {"lists that end early",
     "pA = Allocate(1) pB = Allocate(1) pAge = Allocate(1) SetNumParticles(100)\n"
     "pAge:Anim(pAge + fTimeScale(1)) Anim(fExpire(fLess(0.2, pAge)))\n"
     "pA:Anim(pA + 1) pB:Anim(2 * Vec2(1, 1)) pScale:Anim(5)\n"
     "pA:Init(Vec2(1, 1) + {1, 2, 3, 4, 5}) pB:Init(3)\n"
     "g = NewParticleGenerator() function Update(s) CreateParticles(g(900, s * 1000)) end",
     120, true, true},
    {"widths known only per particle",
     "pKind = Allocate(1) pAge = Allocate(1) SetNumParticles(200)\n"
     "pKind:Init(fPick(0, 1))\n"
     "pAge:Anim(pAge + fTimeScale(1))\n"
     "pColor:Anim(fSelect(pKind, Color(1, 0, 0, 1), Vec2(0.5, 0.5)))\n"
     "pPosition:Anim(fFade(pAge, Vec2(1, 2), 0.1, 3, 0.1, Vec2(5, 6)))\n"
     "Anim(fExpire(fLess(0.3, pAge)))\n"
     "g = NewParticleGenerator() function Update(s) CreateParticles(g(900, s * 1000)) end",
     120, true, false},
    {"benchmark effect", kParticleBenchEffect, 100, true, true},
};

// What a run leaves: the bytes of the records it used, the two lists as
// record numbers, and the next words of the shared generator.
struct TRun {
  std::vector<unsigned char> bytes;
  std::vector<long> active;
  std::vector<long> free;
  std::vector<std::uint32_t> generator;
  bool initBatched = false;
  bool animBatched = false;
};

TRun RunEffect(const TEffect& effect, bool batched) {
  TRun run;
  TCountingSource source;
  {
    TLuaParticleSystem system;
    system.SetBatchEvaluation(batched);
    system.RegisterDataSource("dLocus", &source);
    EXPECT_TRUE(system.Load(effect.script));
    for (int i = 0; i < effect.updates; ++i) system.Update(12);
    for (const std::string& line : platform_test::TakeDebugOutput()) {
      EXPECT_EQ(line.find("[string"), std::string::npos) << line;
    }
    run.initBatched = system.GetInitProgram().IsBatched();
    run.animBatched = system.GetAnimProgram().IsBatched();
    TParticleCollection& pool = system.GetCollection();
    const long floats = pool.GetStride() / static_cast<long>(sizeof(float));
    for (const float* record : pool.GetActive()) run.active.push_back((record - pool.GetBuffer()) / floats);
    for (const float* record : pool.GetFree()) run.free.push_back((record - pool.GetBuffer()) / floats);
    // Records never handed out lead the free list, in pool order to the
    // last record; their floats were never written. Every other record is
    // compared, expired ones included.
    const long capacity = pool.GetCapacity();
    long unused = run.free.empty() ? 0 : capacity - run.free.front();
    for (long i = 0; i < unused; ++i) {
      if (i >= static_cast<long>(run.free.size()) || run.free[i] != run.free.front() + i) unused = 0;
    }
    const auto* buffer = reinterpret_cast<const unsigned char*>(pool.GetBuffer());
    run.bytes.assign(buffer, buffer + static_cast<std::size_t>(capacity - unused) * pool.GetStride());
    // More words than the generator's state holds: equal draws, equal state.
    for (int i = 0; i < 700; ++i) run.generator.push_back(GetParticleRandom()->Next());
  }
  return run;
}

class ParticleBatch : public ::testing::Test {
 protected:
  void SetUp() override { platform_test::CaptureDebugOutput(true); }
  void TearDown() override {
    platform_test::TakeDebugOutput();
    platform_test::CaptureDebugOutput(false);
  }
};

TEST_F(ParticleBatch, BatchesAndSingleParticlesLeaveTheSameBytes) {
  for (const TEffect& effect : kEffects) {
    SCOPED_TRACE(effect.name);
    const TRun batched = RunEffect(effect, true);
    const TRun single = RunEffect(effect, false);
    EXPECT_EQ(batched.initBatched, effect.initBatched);
    EXPECT_EQ(batched.animBatched, effect.animBatched);
    // Births and deaths both happened.
    EXPECT_FALSE(batched.active.empty());
    // A record that expired is free or back in use out of creation order.
    const bool expired = !batched.free.empty() || !std::is_sorted(batched.active.begin(), batched.active.end());
    EXPECT_EQ(expired, std::string(effect.name) != "benchmark effect");
    EXPECT_EQ(batched.active, single.active);
    EXPECT_EQ(batched.free, single.free);
    EXPECT_FALSE(batched.bytes.empty());
    EXPECT_TRUE(batched.bytes == single.bytes);
    EXPECT_EQ(batched.generator, single.generator);
  }
}

class ParticleBatchChecks : public particle_test::ParticleFixture {};

// A node of a class of its own that declares one float and pushes two.
struct TMisdeclared : TParticleFunction {
  static std::shared_ptr<TParticleFunction> Create() { return std::make_shared<TMisdeclared>(); }
  std::uint8_t GetResultWidth(int, const std::uint8_t*) const override { return 1; }
  bool Evaluate(TParticleRegisters&, TParticleEvalContext& context) override {
    const float value[2] = {3, 4};
    return context.stack->Push(context, value, 2);
  }
};

TEST_F(ParticleBatchChecks, ANodeThatPushesOtherThanItDeclaresStopsItsParticlesInABatch) {
  mSystem->RegisterFunctionType("fMisdeclared", &TMisdeclared::Create);
  Run("pOut = Allocate(2) SetNumParticles(3) pOut:Anim(fMisdeclared()) pScale:Anim(7) CreateParticles(3)");
  ASSERT_TRUE(mSystem->GetAnimProgram().IsBatched());
  TakeLog();
  mSystem->UpdateParticles(10);
  EXPECT_EQ(ParticleFloats(4, 1), std::vector<float>{1});
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("ERROR: particle node TParticleFunction pushed other than"), std::string::npos) << log[0];
}

TEST_F(ParticleBatchChecks, ACheckThatFailsForEveryParticleEndsTheListOnceWhenCompiled) {
  Run("SetNumParticles(10) pScale:Anim(3) pColor:Anim(fHsl(1, 2)) pScale:Anim(5)");
  // The list runs up to fHsl's arguments (the first assignment is 4 nodes,
  // the two constants 2 more); the report came when it was compiled.
  EXPECT_EQ(mSystem->GetAnimProgram().GetRunnableCount(), 6u);
  EXPECT_TRUE(Logged("fHsl: Wrong number of parameters. Expecting 1, found 2"));
  Run("CreateParticles(10)");
  for (bool batched : {true, false}) {
    mSystem->SetBatchEvaluation(batched);
    mSystem->UpdateParticles(10);
    EXPECT_EQ(ParticleFloats(4, 1), std::vector<float>{3});
    EXPECT_TRUE(TakeLog().empty());
  }
}

}  // namespace
