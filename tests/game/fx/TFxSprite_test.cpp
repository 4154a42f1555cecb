// Effect sprites: loading, the scripts' own functions, the stepping task's
// pacing on the fake clock, drawing (read-back pixels) and the saved state.
#include "game/fx/TFxSprite.h"

#include <cmath>

#include "FxTestSupport.h"
#include "tests/common/MetamethodCases.h"
#include "core/foundation/TBuffer.h"
#include "core/render/TRenderer.h"

namespace {

// Every effect here steps on the fake clock through the task that FxTest's RunTask advances.
class FxSpriteTest : public FxTest {
 protected:
  // An effect of fx/count.lua, drawn once so that it steps, with the task's
  // timer started.
  std::shared_ptr<TFxSprite> StartedEffect() {
    // The draw is required because an effect that was never drawn does not step. RunTask(0) starts
    // the timer without stepping, and steps is reset so later counts begin at zero.
    WriteFx("fx/count.lua", CountingEffect());
    std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, "fx/count.lua");
    DrawAt(*fx, 0, 0);
    RunTask(0);
    FxRun(*fx, "steps = 0");
    return fx;
  }
};

TEST_F(FxSpriteTest, TheTaskStepsWholeTwelveMillisecondStepsUpToFour) {
  std::shared_ptr<TFxSprite> fx = StartedEffect();
  // Each run is counted on its own: whole 12 ms steps, at most 4, with the rest dropped rather
  // than carried. 20 ms gives 1 step; if its 8 ms carried, 30 ms would give 3. 200 ms makes 16
  // steps, capped to 4.
  const struct {
    int ms;
    int steps;
  } runs[] = {{20, 1}, {30, 2}, {36, 3}, {11, 0}, {200, 4}, {48, 4}, {24, 2}};
  double total = 0;
  for (const auto& run : runs) {
    FxRun(*fx, "steps = 0");
    RunTask(run.ms);
    EXPECT_EQ(FxNumber(*fx, "steps"), run.steps) << run.ms << " ms";
    total += run.steps;
  }
  // The effect's clock advances 12 ms per step taken, not by elapsed time: 1+2+3+0+4+4+2 = 16
  // steps, which is 0.192 s.
  EXPECT_NEAR(fx->GetTotalTime(), total * 0.012, 1e-4);
}

TEST_F(FxSpriteTest, ASkipRunsItsWholeStepsThenTheNormalOne) {
  std::shared_ptr<TFxSprite> fx = StartedEffect();
  // The skip is in milliseconds. 100 ms gives 8 fast steps of 12 ms, and these are not held to the
  // cap of 4.
  fx->AddSkip(100);
  RunTask(20);
  EXPECT_EQ(FxNumber(*fx, "steps"), 8 + 1) << "96 ms fast, the 4 ms left are dropped";
  EXPECT_EQ(fx->GetSkip(), 0u);
  // With the skip spent, 20 ms again gives a single step.
  FxRun(*fx, "steps = 0");
  RunTask(20);
  EXPECT_EQ(FxNumber(*fx, "steps"), 1);
}

TEST_F(FxSpriteTest, AnEffectNeverDrawnNeverStepsAndPausingReachesEveryEffectBelow) {
  WriteFx("fx/count.lua", CountingEffect());
  // tree.lua makes one count.lua child while it loads. A grandchild added by hand brings the
  // task's count to three.
  WriteFx("fx/tree.lua", CountingEffect() + "CreateFx { spec = 'count.lua' }\n");
  std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, "fx/tree.lua");
  ASSERT_EQ(fx->GetChildren().size(), 1u);
  auto* child = TFxSprite::Cast(fx->GetChildren()[0].get());
  ASSERT_NE(child, nullptr);
  auto grandchild = CreateFxSprite(0, "fx/count.lua");
  child->AddChild(false, grandchild);
  ASSERT_EQ(TFxSpriteAnimTask::Find()->GetSpriteCount(), 3u);
  // Drawn, 40 ms would give 3 steps; undrawn, it gives none.
  RunTask(0);
  RunTask(40);
  EXPECT_EQ(FxNumber(*fx, "steps"), 0) << "not drawn yet";
  // Drawing only the root lets all three sprites step: 24 ms gives 2 steps each.
  DrawAt(*fx, 0, 0);
  RunTask(24);
  for (TFxSprite* sprite : {fx.get(), child, grandchild.get()}) EXPECT_EQ(FxNumber(*sprite, "steps"), 2);

  // Pausing the root reaches the grandchild, and the next 24 ms steps none of the three.
  fx->SetPaused(true);
  EXPECT_TRUE(grandchild->IsPaused());
  RunTask(24);
  for (TFxSprite* sprite : {fx.get(), child, grandchild.get()}) EXPECT_EQ(FxNumber(*sprite, "steps"), 2);

  // "gActive" reaches the sprite and its direct effect children only.
  SetFxActive(fx, true);
  EXPECT_TRUE(fx->IsActive());
  EXPECT_TRUE(child->IsActive());
  EXPECT_FALSE(grandchild->IsActive());
}

TEST_F(FxSpriteTest, TheTaskEndsWithItsLastEffectAndTheNextMakesANewOne) {
  WriteFx("fx/count.lua", CountingEffect());
  std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, "fx/count.lua");
  TFxSpriteAnimTask* task = TFxSpriteAnimTask::Find();
  ASSERT_NE(task, nullptr);
  // A newly made task is due one full 20 ms period after it is created.
  EXPECT_EQ(task->GetPeriod(), TFxSpriteAnimTask::kPeriodMs);
  EXPECT_EQ(task->GetTimeSinceDue(), -20) << "due 20 ms from now";
  // A done child leaves the task and its parent.
  auto child = CreateFxSprite(0, "fx/count.lua");
  fx->AddChild(false, child);
  // Done() runs in the child's own script. The next task run removes the child from both its
  // parent and the task.
  FxRun(*child, "Done()");
  RunTask(20);
  EXPECT_TRUE(fx->GetChildren().empty());
  EXPECT_EQ(TFxSpriteAnimTask::Find()->GetSpriteCount(), 1u);
  // With both sprites released, the next run ends the empty task. The next sprite made creates a
  // new one.
  fx.reset();
  child.reset();
  RunTask(20);
  EXPECT_EQ(TFxSpriteAnimTask::Find(), nullptr);
  fx = CreateFxSprite(0, "fx/count.lua");
  ASSERT_NE(TFxSpriteAnimTask::Find(), nullptr);
  EXPECT_EQ(TFxSpriteAnimTask::Find()->GetSpriteCount(), 1u);
}

TEST_F(FxSpriteTest, AScriptThatFailsLeavesASpriteThatNeverSteps) {
  // A missing script still yields a sprite, whose folder comes from the path. Its script path
  // stays empty and no task is made for it.
  std::shared_ptr<TFxSprite> missing = CreateFxSprite(0, "fx/none/missing.lua");
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing->GetFolder().Data(), "fx/none");
  EXPECT_FALSE(missing->GetScriptPath().HasText());
  EXPECT_EQ(TFxSpriteAnimTask::Find(), nullptr);
  std::shared_ptr<TFxSprite> empty = CreateFxSprite(0, "");
  // Loading an empty path reports success.
  EXPECT_TRUE(empty->Load("", nullptr));
  // The Lua switch still works on it.
  SetFxActive(missing, true);
  EXPECT_TRUE(missing->IsActive());
}

TEST_F(FxSpriteTest, DrawingFeedsLocusAndUp) {
  std::shared_ptr<TFxSprite> fx = StartedEffect();
  EXPECT_EQ(fx->GetLocus(), VK50::TVec2(0, 0));
  EXPECT_EQ(fx->GetUp(), VK50::TVec2(0, -1));
  fx->SetPosition(5, 6);
  // Position (5, 6) turned a quarter turn becomes (-6, 5); adding the (100, 50) translation gives
  // a locus of (94, 55). Up comes out as (-1, 0).
  VK50::TDrawTransform turned(VK50::TVec2(100, 50));
  turned.transform.Rotate(3.1415927f / 2);
  fx->Draw(turned, -1);
  EXPECT_NEAR(fx->GetLocus().x, 100 - 6, 1e-3);
  EXPECT_NEAR(fx->GetLocus().y, 50 + 5, 1e-3);
  EXPECT_NEAR(fx->GetUp().x, -1, 1e-6);
  EXPECT_NEAR(fx->GetUp().y, 0, 1e-6);
}

// fx/fire/fire.lua makes spark.lua 10 right of and 5 above itself, behind
// it: the red parent particle covers the green child's where they overlap.
TEST_F(FxSpriteTest, CreateFxLoadsFromTheScriptsFolderAndDrawsBehindItsParent) {
  WriteFx("fx/fire/fire.lua",
          CountingEffect("1, 0, 0", 20) + "CreateFx { spec = 'spark.lua', x = 10, y = -5, layer = -1 }\n");
  WriteFx("fx/fire/spark.lua", CountingEffect("0, 1, 0", 20));
  std::shared_ptr<TFxSprite> fire = CreateFxSprite(0, "fx/fire/fire.lua");
  ASSERT_EQ(fire->GetChildren().size(), 1u);
  auto* spark = TFxSprite::Cast(fire->GetChildren()[0].get());
  ASSERT_NE(spark, nullptr);
  // The spec 'spark.lua' resolves against the parent script's folder, fx/fire.
  EXPECT_STREQ(spark->GetScriptPath().Data(), "fx/fire/spark.lua");
  EXPECT_EQ(spark->GetLayer(), -1);
  DrawAt(*fire, 200, 200);
  // The locus is (200 + 10, 200 - 5).
  EXPECT_EQ(spark->GetLocus(), VK50::TVec2(210, 195));
  FxRun(*fire, "emit = true");
  FxRun(*spark, "emit = true");
  // Setting emit and taking one Step each gives both sprites a particle to draw before the pixels
  // are read back.
  fire->Step();
  spark->Step();
  const d3d9test::Pixels px = DrawFrame([&] {
    VK50::T2dDrawScope scope;
    DrawAt(*fire, 200, 200);
  });
  // Particles are 20 x 20 about their position (exact edges are the
  // rasterizer's; the probes keep 3 pixels away from them).
  EXPECT_EQ(px.At(194, 204) & 0xffffff, 0xff0000u) << "the parent alone";
  // The parent covers 190..210 on both axes; the child covers 200..220 across and 185..205 down.
  // (190, 214) lies below both, so it stays black.
  EXPECT_EQ(px.At(205, 198) & 0xffffff, 0xff0000u) << "the parent over the child";
  EXPECT_EQ(px.At(216, 188) & 0xffffff, 0x00ff00u) << "the child alone, up and right";
  EXPECT_EQ(px.At(190, 214) & 0xffffff, 0u);
}

// A description whose metamethod fails while CreateFx reads it makes no
// effect and ends the call with that Lua error. The same metamethod as the
// "__index" of the effect's globals takes no part in the engine's lookups of
// its names ("Update", "gActive", "gParent"): the effect steps on.
TEST_F(FxSpriteTest, AFailingMetamethodMakesNoEffectAndNoneOnTheGlobalsStopsTheSteps) {
  WriteFx("fx/count.lua", CountingEffect());
  // For each case, CreateFx runs under pcall with a table whose metamethod fails, and 'made'
  // records "false" and the error. The same failing metamethod then becomes the __index of the
  // effect's globals.
  for (const metamethod_cases::TCase& c : metamethod_cases::kCases) {
    SCOPED_TRACE(c.name);
    WriteFx("fx/parent.lua", CountingEffect() + "emit = false\n" +
                                 "local ok, e = pcall(CreateFx, " +
                                 metamethod_cases::BadTable(c, "spec = 'count.lua'") + ")\n" +
                                 "made = tostring(ok) .. ' ' .. tostring(e)\n" +
                                 "setmetatable(_G, { __index = " + c.index + " })\n");
    std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, "fx/parent.lua");
    // A failed CreateFx leaves no child behind.
    EXPECT_TRUE(fx->GetChildren().empty());
    DrawAt(*fx, 0, 0);
    RunTask(0);
    FxRun(*fx, "steps = 0");
    RunTask(24);
    EXPECT_FALSE(fx->IsActive()) << "a \"gActive\" left out reads as nil";
    // The metatable is cleared before the reads that follow.
    FxRun(*fx, "setmetatable(_G, nil)");
    EXPECT_EQ(FxNumber(*fx, "steps"), 2);
    lua_State* state = fx->GetParticles().GetScript()->GetState();
    lua_getglobal(state, "made");
    const std::string made = lua_tostring(state, -1) != nullptr ? lua_tostring(state, -1) : "";
    lua_pop(state, 1);
    // The recorded result starts with "false " and carries this case's message.
    EXPECT_EQ(made.rfind("false ", 0), 0u) << made;
    EXPECT_NE(made.find(c.message), std::string::npos) << made;
    // The sprite is released and the task run, so it leaves the task before the next case.
    fx.reset();
    RunTask(0);
  }
}

TEST_F(FxSpriteTest, RegisterDataSourceOnceByNameWithWidthsOneToFour) {
  WriteFx("fx/count.lua", CountingEffect());
  std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, "fx/count.lua");
  // Names must be unique and widths 1 to 4. The second 'dWind' is refused and keeps the first
  // one's 0.5s; widths 0 and 5 are refused.
  FxRun(*fx,
        "first = RegisterDataSource('dWind', 3, 0.5) second = RegisterDataSource('dWind', 2, 9) "
        "zero = RegisterDataSource('dNone', 0, 1) five = RegisterDataSource('dFive', 5, 1) "
        "wrapped = RegisterDataSource('dWrap', 257, 1)");
  lua_State* state = fx->GetParticles().GetScript()->GetState();
  EXPECT_TRUE(LuaBoolOf(state, "first"));
  EXPECT_FALSE(LuaBoolOf(state, "second"));
  EXPECT_FALSE(LuaBoolOf(state, "zero"));
  EXPECT_FALSE(LuaBoolOf(state, "five"));
  EXPECT_TRUE(LuaBoolOf(state, "wrapped")) << "257 taken as a byte is 1";
  ASSERT_TRUE(fx->HasUserData("dWind"));
  EXPECT_EQ(fx->FindUserData("dWind")->GetValues(), (std::vector<float>{0.5f, 0.5f, 0.5f}));
  // A refused registration creates no source.
  EXPECT_FALSE(fx->HasUserData("dNone"));
  // Found in the effect children too, depth first.
  auto child = CreateFxSprite(0, "fx/count.lua");
  fx->AddChild(false, child);
  FxRun(*child, "RegisterDataSource('dChild', 1, 4)");
  // HasUserData looks only at the sprite's own sources, while FindUserData also searches its
  // effect children.
  EXPECT_FALSE(fx->HasUserData("dChild"));
  ASSERT_NE(fx->FindUserData("dChild"), nullptr);
  EXPECT_EQ(fx->FindUserData("dMissing"), nullptr);
}

TEST_F(FxSpriteTest, SavedValuesComeBackIntoAFreshEffectTree) {
  // Each count.lua holds dA with two 1s, and the root of tree.lua holds dB = {2}.
  WriteFx("fx/count.lua", CountingEffect() + "RegisterDataSource('dA', 2, 1)\n");
  WriteFx("fx/tree.lua", CountingEffect() + "RegisterDataSource('dB', 1, 2)\nCreateFx { spec = 'count.lua' }\n");
  std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, "fx/tree.lua");
  // Indices are 1-based: dB[1] = 20 on the root, and dA[2] = 10 on the child, found through the
  // depth-first search.
  fx->FindUserData("dB")->SetValue(1, 20);
  fx->FindUserData("dA")->SetValue(2, 10);
  VK50::TBuffer buffer;
  // The root's entries are written first, then the child's. Each group is an entry count, then for
  // each entry a name, a value count and the floats, as the buffer built by hand below shows.
  fx->Serialize(buffer);
  buffer.SetPosition(0);
  std::shared_ptr<TFxSprite> back = CreateFxSprite(0, "fx/tree.lua");
  ASSERT_TRUE(back->Deserialize(buffer));
  EXPECT_EQ(back->FindUserData("dB")->GetValues(), std::vector<float>{20});
  EXPECT_EQ(back->FindUserData("dA")->GetValues(), (std::vector<float>{1, 10}));
  EXPECT_EQ(buffer.GetPosition(), buffer.GetSize());

  // A name the effect lacks is made and registered.
  VK50::TBuffer extra;
  extra.AppendInt(1);
  extra.AppendString("dNew");
  extra.AppendInt(1);
  extra.AppendFloat(3);
  extra.AppendInt(0);  // the child's entries
  extra.SetPosition(0);
  // That buffer holds one entry, dNew with the single value 3, then an entry count of 0 for the
  // child.
  ASSERT_TRUE(back->Deserialize(extra));
  ASSERT_TRUE(back->HasUserData("dNew"));
  EXPECT_EQ(back->FindUserData("dNew")->GetValues(), std::vector<float>{3});
}

TEST_F(FxSpriteTest, DamagedSavedStatesEndTheReadAndAreLogged) {
  WriteFx("fx/count.lua", CountingEffect() + "RegisterDataSource('dA', 2, 1)\n");
  using Build = void (*)(VK50::TBuffer&);
  // Every case must be refused, log an error naming the script, and leave dA at its registered {1,
  // 1}.
  const struct {
    const char* what;
    Build build;
  } cases[] = {
      {"empty", [](VK50::TBuffer&) {}},
      {"a huge entry count", [](VK50::TBuffer& b) { b.AppendInt(0x7fffffff); }},
      {"a negative entry count", [](VK50::TBuffer& b) { b.AppendInt(-3); }},
      {"a name longer than the bytes left",
       [](VK50::TBuffer& b) {
         // An entry count of 1, then a name length of 1000, far more than the 8 bytes that follow.
         for (std::int32_t word : {1, 1000, 0, 0}) b.AppendInt(word);
       }},
      {"a negative name length",
       [](VK50::TBuffer& b) {
         // An entry count of 1, then a name length below zero.
         for (std::int32_t word : {1, -5, 0, 0}) b.AppendInt(word);
       }},
      {"six values",
       [](VK50::TBuffer& b) {
         // Six values cannot fit any source, since the widest is 4.
         b.AppendInt(1);
         b.AppendString("dA");
         b.AppendInt(6);
         for (int i = 0; i < 6; ++i) b.AppendFloat(5);
       }},
      {"values cut short",
       [](VK50::TBuffer& b) {
         // The count promises two values, but only one float follows.
         b.AppendInt(1);
         b.AppendString("dA");
         b.AppendInt(2);
         b.AppendFloat(5);
       }},
  };
  for (const auto& c : cases) {
    LogCapture log;
    VK50::TBuffer buffer;
    c.build(buffer);
    buffer.SetPosition(0);
    std::shared_ptr<TFxSprite> fx = CreateFxSprite(0, "fx/count.lua");
    EXPECT_FALSE(fx->Deserialize(buffer)) << c.what;
    EXPECT_TRUE(log.Contains("ERROR: TFxSprite: the saved state of fx/count.lua is damaged")) << c.what;
    EXPECT_EQ(fx->FindUserData("dA")->GetValues(), (std::vector<float>{1, 1})) << c.what;
  }
}

}  // namespace
