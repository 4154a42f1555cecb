/*
 * Drives TLuaParticleSystem end to end: loading effect files or Lua text, updating with a time
 * step, creating particles into a fixed pool of float records, animating them with compiled lists
 * and drawing through a renderer. CreateParticles makes nothing until SetNumParticles has sized
 * the pool. ParticleFixture helpers run Lua text on the system's script and read globals and
 * particle floats back. Global hooks such as the renderer factory, asset manager and texture
 * source are set and then cleared within the test that needs them.
 */
#include "core/sprite/LuaParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/common/TempGameFolder.h"
#include "tests/common/ParticleTestSupport.h"
#include "core/foundation/Settings.h"
#include "core/render/TAssetManager.h"
#include "core/script/TScriptCode.h"
#include "core/script/TScript.h"
#include "core/sprite/TParticleRenderer.h"

using namespace VK50;

namespace {

class LuaParticleSystem : public particle_test::ParticleFixture {};

// Renderer that counts Draw calls and keeps the offset x, alpha, active list size and record count
// of the last call. Its statics are shared by every instance.
struct TRecordingRenderer : TNullParticleRenderer {
  void Draw(const TVec3& offset, float alpha, const TParticleList& particles, std::int32_t count) override {
    ++sDraws;
    sLast = {offset.x, alpha, static_cast<float>(particles.size()), static_cast<float>(count)};
  }
  static inline int sDraws = 0;
  static inline std::vector<float> sLast;
};

// Update(12) gives the script 0.012 seconds, then animates with 12 milliseconds. fAge reaches 12
// in pOut at offset 10. pIn, at offsets 11 and 12, was set at creation with age 0 and
// fTimeScale(1000) over no time step, both 0.
TEST_F(LuaParticleSystem, UpdateRunsTheScriptWithSecondsThenAnimatesWithMilliseconds) {
  Run("pOut = Allocate(1) pIn = Allocate(2) SetNumParticles(4) pOut:Anim(fAge())"
      "pIn:Init(Vec2(fAge(), fTimeScale(1000)))"
      "function Update(s) seen = s CreateParticles(1) error('seen') end");
  mSystem->Update(12);
  EXPECT_EQ(Number("seen"), 0.012);
  // Created by that Update and animated in the same one, despite its error;
  // the creation pass itself has no time step.
  EXPECT_EQ(mSystem->GetParticleCount(), 1);
  EXPECT_EQ(ParticleFloats(10, 3), (std::vector<float>{12, 0, 0}));
}

// Update hands the script the seconds as the text "Update(%f);" did: the
// float's value rounded to six decimals, read back as a double.
TEST_F(LuaParticleSystem, UpdateSeesTheSecondsTheUpdateTextGave) {
  Run("SetNumParticles(1) function Update(s) seen = s end");
  for (const std::int32_t ms : {0, 1, 12, 16, 17, 33, 999, 12345, 1000001, 16777217, -5}) {
    mSystem->Update(ms);
    char text[64];
    // Rebuilds the text conversion: the float seconds printed with %f, then parsed back as a
    // double.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<float>(ms) / 1000.0f));
    EXPECT_EQ(Number("seen"), std::strtod(text, nullptr)) << ms;
  }
  // Errors inside Update, and a missing Update, log what running the text
  // itself logs.
  for (const char* script : {"function Update(s) error('broken') end", "Update = nil"}) {
    Run(script);
    TakeLog();
    mSystem->Update(16);
    const std::vector<std::string> called = TakeLog();
    // Runs the same call as text so both logs can be compared line by line.
    DoLuaString(mSystem->GetScript(), "Update(0.016000);");
    EXPECT_EQ(called, TakeLog()) << script;
    EXPECT_FALSE(called.empty()) << script;
  }
}

// CreateParticles adds the carried amount to each request, rounds the sum up to whole particles
// and carries the difference as a negative amount. Before SetNumParticles, it makes nothing.
TEST_F(LuaParticleSystem, CreationMeetsRequestsInWholeParticles) {
  Run("CreateParticles(5)");
  EXPECT_EQ(mSystem->GetParticleCount(), 0);
  EXPECT_EQ(mSystem->GetCreationAccumulator(), 0.0f);

  Run("SetNumParticles(10)");
  const struct {
    float request;
    int created;
    float carried;
  } steps[] = {{1.5f, 2, -0.5f}, {1.5f, 1, 0.0f}, {0.25f, 1, -0.75f}, {0.75f, 0, 0.0f}};
  // Worked: 1.5 makes 2 and carries -0.5. The next 1.5 - 0.5 = 1 makes 1. Then 0.25 makes 1 and
  // carries -0.75, and 0.75 - 0.75 = 0 makes none.
  int total = 0;
  for (const auto& step : steps) {
    mSystem->CreateParticles(step.request);
    total += step.created;
    EXPECT_EQ(mSystem->GetParticleCount(), total) << step.request;
    EXPECT_FLOAT_EQ(mSystem->GetCreationAccumulator(), step.carried) << step.request;
  }
  // A request that is no finite number is dropped, not carried.
  mSystem->CreateParticles(std::nanf(""));
  mSystem->CreateParticles(-INFINITY);
  EXPECT_EQ(mSystem->GetCreationAccumulator(), 0.0f);
  mSystem->CreateParticles(4);
  EXPECT_EQ(mSystem->GetParticleCount(), 8);
  // Only 10 records exist, so the request of 5 over 8 active is cut to 2 and the excess is not
  // carried.
  mSystem->CreateParticles(5);
  EXPECT_EQ(mSystem->GetParticleCount(), 10);
  EXPECT_EQ(mSystem->GetCreationAccumulator(), 0.0f);
}

// Each new record starts with 10 default floats followed by the allocated members. pScale at
// offset 4 is replaced by its Init value 3, and pExtra at offsets 10 and 11 gets 7 and 8.
TEST_F(LuaParticleSystem, NewParticlesStartFromTheRendererDefaultsAndTheInitList) {
  Run("pExtra = Allocate(2) SetNumParticles(2) pExtra:Init(Vec2(7, 8)) pScale:Init(3) CreateParticles(1)");
  EXPECT_EQ(ParticleFloats(0, 12), (std::vector<float>{0, 0, 0, -1, 3, 1, 1, 1, 1, 0, 7, 8}));
}

// After buffer+0 expires, creating two takes the never-used buffer+20 first and buffer+0 second,
// both added after the surviving buffer+10.
TEST_F(LuaParticleSystem, ExpiredRecordsAreReusedAfterEveryNeverUsedOne) {
  Run("SetNumParticles(3) pFrame:Anim(fExpire(fLess(pScale, 0.5)))");
  mSystem->CreateParticles(2);
  float* first = mSystem->GetCollection().GetActive().front();
  first[4] = 0;  // pScale below 0.5: expires at the next update
  mSystem->UpdateParticles(10);
  EXPECT_EQ(mSystem->GetParticleCount(), 1);
  mSystem->CreateParticles(2);
  const TParticleList& active = mSystem->GetCollection().GetActive();
  float* buffer = mSystem->GetCollection().GetBuffer();
  const std::vector<float*> order(active.begin(), active.end());
  EXPECT_EQ(order, (std::vector<float*>{buffer + 10, buffer + 20, buffer + 0}));
}

// pB:Anim assigns a two-wide vector to a one-wide member, and that node fails. pA, written before
// it, holds 1 and pB stays 0. pScale keeps its default 1 because that particle's list stopped, and
// the particle itself survives.
TEST_F(LuaParticleSystem, AFailingNodeStopsOnlyThatParticlesList) {
  Run("pA = Allocate(1) pB = Allocate(1) SetNumParticles(2)"
      "pA:Anim(1) pB:Anim(2 * Vec2(1, 1)) pScale:Anim(5)");
  mSystem->CreateParticles(1);
  mSystem->UpdateParticles(10);
  mSystem->UpdateParticles(10);
  EXPECT_EQ(ParticleFloats(10, 2), (std::vector<float>{1, 0}));
  EXPECT_EQ(ParticleFloats(4, 1), std::vector<float>{1});
  EXPECT_EQ(mSystem->GetParticleCount(), 1);
}

// A name ending in lower-case .lua is loaded from the assets folder under its lower-cased name,
// and its folder becomes the system's folder. Any other text is run as Lua code.
TEST_F(LuaParticleSystem, LoadsEffectFilesByLowerCaseNameAndRunsOtherNamesAsText) {
  TempGameFolder folder;
  folder.Write("assets/fx/sparkle.lua", "loaded = (loaded or 0) + 1 Done()");
  folder.Write("assets/sparkle.lua", "top = 1");
  EXPECT_TRUE(mSystem->Load("fx/Sparkle.lua"));
  EXPECT_EQ(Number("loaded"), 1);
  EXPECT_EQ(mSystem->GetScript()->GetPackagePath(), TString("fx/?;fx/?"));
  EXPECT_EQ(mSystem->GetFolder(), TString("fx/"));
  // Done stays set only until the next load.
  EXPECT_FALSE(mSystem->IsDone());
  Run("Done()");
  EXPECT_TRUE(mSystem->IsDone());

  EXPECT_TRUE(mSystem->Load("sparkle.lua"));
  EXPECT_EQ(mSystem->GetScript()->GetPackagePath(), TString("?;fx/?"));
  EXPECT_FALSE(mSystem->IsDone());

  // A missing effect file makes Load return false.
  EXPECT_FALSE(mSystem->Load("fx/missing.lua"));
  // Only the lower-case ".lua" names a file: this is Lua text, which does
  // not parse.
  TakeLog();
  EXPECT_TRUE(mSystem->Load("fx/SPARKLE.LUA"));
  EXPECT_TRUE(Logged("when parsing"));
  EXPECT_TRUE(mSystem->Load("text = 5"));
  EXPECT_EQ(Number("text"), 5);
}

// With an asset manager the compiled effect is an asset under its
// lower-cased name: a second system runs the same code without compiling
// again. The folder's path is in force while the effect runs.
TEST_F(LuaParticleSystem, EffectFilesAreCompiledOnceThroughTheAssetManager) {
  TAssetManager assets;
  SetAssetManager(&assets);
  // Clears the asset manager when the test's scope ends, even after a failed assertion.
  struct TForget {
    ~TForget() { SetAssetManager(nullptr); }
  } forget;
  TempGameFolder folder;
  folder.Write("assets/fx/sparkle.lua", "require 'trail' loaded = (loaded or 0) + 1");
  folder.Write("assets/fx/trail", "trail = (trail or 0) + 1");
  folder.Write("assets/fx/broken.lua", "loaded = ");
  ASSERT_TRUE(mSystem->Load("fx/Sparkle.lua"));
  EXPECT_EQ(Number("loaded"), 1);
  EXPECT_EQ(Number("trail"), 1);
  ASSERT_NE(mSystem->GetScriptCode(), nullptr);
  // The compiled code is registered under the lower-cased name fx/sparkle.lua.
  EXPECT_EQ(assets.FindAsset("fx/sparkle.lua"), std::shared_ptr<TAsset>(mSystem->GetScriptCode()));

  TLuaParticleSystem second;
  // The file changes before the second load, yet loaded is 1 in the second system's own state, so
  // the code came from the shared asset rather than the changed file.
  folder.Write("assets/fx/sparkle.lua", "changed = 1");
  ASSERT_TRUE(second.Load("fx/sparkle.lua"));
  EXPECT_EQ(second.GetScriptCode(), mSystem->GetScriptCode());
  lua_State* state = second.GetScript()->GetState();
  lua_getglobal(state, "loaded");
  EXPECT_EQ(lua_tonumber(state, -1), 1);
  lua_pop(state, 1);

  // Code that does not compile: nothing is loaded, the last effect stays.
  TakeLog();
  EXPECT_FALSE(mSystem->Load("fx/broken.lua"));
  EXPECT_TRUE(Logged("fx/broken.lua cannot be loaded"));
  EXPECT_EQ(mSystem->GetFolder(), TString("fx/"));
  EXPECT_EQ(assets.FindAsset("fx/sparkle.lua"), std::shared_ptr<TAsset>(mSystem->GetScriptCode()));
}

// SetAlpha clamps to 0..1. Draw passes the offset, alpha, active list and record count to the
// renderer, and the second Draw, after a load that creates no particles, does not reach the
// renderer.
TEST_F(LuaParticleSystem, AlphaIsClampedAndDrawHandsTheActiveListToTheRenderer) {
  // The factory is asked only while the system is built, so it can be cleared right after.
  SetParticleRendererFactory([]() -> TParticleRenderer* { return new TRecordingRenderer; });
  TLuaParticleSystem system;
  SetParticleRendererFactory(nullptr);
  system.SetAlpha(1.5f);
  EXPECT_EQ(system.GetAlpha(), 1.0f);
  system.SetAlpha(-1);
  EXPECT_EQ(system.GetAlpha(), 0.0f);
  system.SetAlpha(0.5f);
  system.Load("SetNumParticles(6) CreateParticles(2) SetBlendMode(kBlendAdditiveAlpha)");
  system.Draw(TVec3(3, 0, 0));
  EXPECT_EQ(TRecordingRenderer::sDraws, 1);
  EXPECT_EQ(TRecordingRenderer::sLast, (std::vector<float>{3, 0.5f, 2, 6}));
  EXPECT_EQ(static_cast<TNullParticleRenderer*>(system.GetRenderer())->GetBlendMode(), 2);
  system.Load("SetNumParticles(6)");
  system.Draw(TVec3());
  EXPECT_EQ(TRecordingRenderer::sDraws, 1);
}

// Texture names go first through find, bare and then with the effect folder, and then through load
// in the same order.
TEST_F(LuaParticleSystem, SetTextureTriesRegisteredThenLoadedNamesWithAndWithoutTheFolder) {
  static std::vector<std::string> tried;
  TParticleTextureSource source;
  source.find = [](const TString& name) {
    tried.push_back("find " + std::string(name.Data()));
    return TParticleTextureLookup{};
  };
  source.load = [](const TString& name) {
    tried.push_back("load " + std::string(name.Data()));
    return TParticleTextureLookup{name == TString("spark.png"), nullptr};
  };
  SetParticleTextureSource(source);
  TempGameFolder folder;
  folder.Write("assets/fx/t.lua", "SetTexture('spark.png')");
  EXPECT_TRUE(mSystem->Load("fx/t.lua"));
  SetParticleTextureSource(TParticleTextureSource{});
  // Every source is asked here; the first usable one wins.
  EXPECT_EQ(tried, (std::vector<std::string>{"find spark.png", "find fx/spark.png", "load spark.png",
                                             "load fx/spark.png"}));
}

// Turns lpsonescript on before the base fixture builds its system, and off only after teardown, so
// every system in the test is built under the shared-script setting.
class SharedScript : public particle_test::ParticleFixture {
 protected:
  void SetUp() override {
    SetSetting("lpsonescript", "1");
    ParticleFixture::SetUp();
  }
  void TearDown() override {
    ParticleFixture::TearDown();
    SetSetting("lpsonescript", "0");
  }
};

// With one shared script, each system keeps its Update under a global whose name carries its
// system number, and numbers follow creation order. Each system's Update still runs its own
// function: the first creates 1 particle per update, the second 2.
TEST_F(SharedScript, SystemsShareOneScriptAndKeepTheirOwnUpdate) {
  auto second = std::make_unique<TLuaParticleSystem>();
  auto third = std::make_unique<TLuaParticleSystem>();
  EXPECT_EQ(second->GetScript(), mSystem->GetScript());
  EXPECT_EQ(third->GetSystemNumber(), mSystem->GetSystemNumber() + 2);
  mSystem->Load("SetNumParticles(4) function Update(s) CreateParticles(1) end");
  second->Load("SetNumParticles(4) function Update(s) CreateParticles(2) end");
  third->Load("SetNumParticles(4) function Update(s) CreateParticles(3) end");
  // After the third load, Update and Update followed by the third system's number are the same
  // function.
  EXPECT_EQ(Number("Update" + std::to_string(third->GetSystemNumber()) + " == Update and 1 or 0"), 1);
  mSystem->Update(10);
  second->Update(10);
  EXPECT_EQ(mSystem->GetParticleCount(), 1);
  EXPECT_EQ(second->GetParticleCount(), 2);
  // The last registered system goes; the others' script calls stay theirs.
  third.reset();
  second->Update(10);
  mSystem->Update(10);
  EXPECT_EQ(second->GetParticleCount(), 4);
  EXPECT_EQ(mSystem->GetParticleCount(), 2);
  second.reset();
  // The shared script outlives each system removed so far.
  EXPECT_NE(mSystem->GetScript(), nullptr);
  mSystem->Update(10);
  EXPECT_EQ(mSystem->GetParticleCount(), 3);
}

}  // namespace
