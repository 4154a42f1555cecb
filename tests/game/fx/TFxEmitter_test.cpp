// The effect emitter window: its keys and placement, the lazy load, the
// twelve Lua functions, scene-prefixed changes and the saved state, each of
// its numbers held in its range.
#include "game/fx/TFxEmitter.h"

#include <cmath>

#include "FxTestSupport.h"
#include "SavedNumbers.h"
#include "tests/common/ImageFixtures.h"
#include "core/foundation/TBuffer.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/base/TLayerWindow.h"
#include "game/items/TGameItem.h"

using VK50::TWindow;

namespace {

// The fixture writes count.lua with a three-float data source 'dWind' that starts at 0.5 in each
// slot. It also registers the three window types that the descriptions name, puts a game window on
// the screen, and registers the emitter Lua functions on the window script's state. Each emitter
// lives under that game unless a test gives another parent.
class FxEmitterTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    WriteFx("fx/count.lua", CountingEffect() + "RegisterDataSource('dWind', 3, 0.5)\n");
    mWindows->script->RegisterWindowType("FxEmitter", &FxEmitter);
    mWindows->script->RegisterWindowType("ImageWindow", &ImageWindow);
    mWindows->script->RegisterWindowType("GameItem", &GameItem);
    mGame = new TGame;
    mGame->SetName("game");
    mWindows->screen->AddChild(mGame, false);
    RegisterEmitterFxFunctions(Lua());
  }
  lua_State* Lua() { return mWindows->script->GetState(); }
  // An emitter made by its description under the parent (the game).
  TFxEmitter* Make(const std::string& keys, TWindow* parent = nullptr, const std::string& name = "fx") {
    if (parent == nullptr) parent = mGame;
    const std::string text = "MakeDialog { FxEmitter { name = '" + name + "', " + keys + " } }";
    mWindows->manager->RunLuaWithWindow(parent, text.c_str());
    // The emitter is found again by name under its parent, so each emitter in one test is given
    // its own name.
    return TFxEmitter::Cast(TWindow::FindChild(parent, name.c_str(), -1));
  }
  double Number(const std::string& expression) {
    // The expression is evaluated into a Lua global and read back as a number, so table fields and
    // function results can both be checked.
    RunLuaText(Lua(), "gValue = " + expression);
    return mWindows->script->GetGlobalNumber("gValue");
  }

  TGame* mGame = nullptr;
};

TEST_F(FxEmitterTest, KeysPlaceTheEffectAndTheWindowSpansTheScreen) {
  // The layer is offset by (40, 30), yet the effect position stays at the given (12, 34) and the
  // window still spans the whole 1024 x 768 screen.
  TWindow* layer = new TLayerWindow;
  layer->SetPosition(40, 30);
  mGame->AddChild(layer, false);
  TFxEmitter* emitter = Make("fx = 'count', x = 12, y = 34, active = true, visible = false, startAge = 2.5", layer);
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->GetRect(), VK50::TRect(0, 0, 1024, 768));
  EXPECT_EQ(emitter->GetFxPosition(), VK50::TVec2(12, 34));
  EXPECT_FALSE(emitter->IsVisible());
  EXPECT_TRUE(emitter->IsActive()) << "the stored flag while nothing is loaded";
  EXPECT_EQ(emitter->GetFx(), nullptr);
  // startAge is held as pending age until an effect exists to receive it.
  EXPECT_FLOAT_EQ(emitter->GetPendingAge(), 2.5f);

  // Hidden: a draw loads nothing.
  emitter->Draw();
  EXPECT_EQ(emitter->GetFx(), nullptr);
  // Only a draw of a visible emitter loads the effect lazily. The effect receives the stored
  // active flag and position.
  emitter->SetVisible(true);
  emitter->Draw();
  ASSERT_NE(emitter->GetFx(), nullptr);
  EXPECT_STREQ(emitter->GetFx()->GetScriptPath().Data(), "fx/count.lua");
  EXPECT_TRUE(emitter->GetFx()->IsActive());
  EXPECT_EQ(emitter->GetFx()->GetLocus(), VK50::TVec2(12, 34)) << "the transform as it stands";
  // 2.5 s of age: 208 whole steps (4 ms dropped), then the normal one.
  RunTask(0);
  RunTask(20);
  EXPECT_EQ(FxNumber(*emitter->GetFx(), "steps"), 209);
}

TEST_F(FxEmitterTest, DefaultsAndTheAgeHandedOverOnlyWhenPositive) {
  TFxEmitter* emitter = Make("fx = 'count'");
  EXPECT_TRUE(emitter->IsVisible());
  EXPECT_FALSE(emitter->IsActive());
  // With nothing loaded, SkipLifeTime only adds to the pending total. At -1 that total is not
  // positive, so LoadFx hands no skip to the effect.
  emitter->SkipLifeTime(-1);
  emitter->LoadFx();
  EXPECT_FALSE(emitter->GetFx()->IsActive());
  EXPECT_EQ(emitter->GetFx()->GetSkip(), 0u);
  emitter->SkipLifeTime(0.5f);
  EXPECT_FLOAT_EQ(emitter->GetPendingAge(), -0.5f) << "a total of 0 or less stays pending";
  // -0.5 + 1.0 = 0.5 s, which is positive, so it reaches the loaded effect as 500 ms and the
  // pending total returns to 0.
  emitter->SkipLifeTime(1.0f);
  EXPECT_EQ(emitter->GetFx()->GetSkip(), 500u);
  EXPECT_FLOAT_EQ(emitter->GetPendingAge(), 0);
}

TEST_F(FxEmitterTest, LuaFunctionsSwitchShowMoveAndFeedByName) {
  TFxEmitter* emitter = Make("fx = 'count', x = 5, y = 6");
  // Before a load, both calls only store their values: the 0.1 s joins the pending age.
  RunLuaText(Lua(), "SkipEmitterFxLifeTime('fx', 0.1) EmitterFxDoLuaString('fx', 'marked = 1')");
  EXPECT_EQ(emitter->GetFx(), nullptr) << "neither loads the effect";
  EXPECT_FLOAT_EQ(emitter->GetPendingAge(), 0.1f);

  // Enabling loads the effect and hands over the pending 0.1 s as 100 ms of skip.
  RunLuaText(Lua(), "EnableEmitterFx('fx')");
  ASSERT_NE(emitter->GetFx(), nullptr);
  EXPECT_TRUE(emitter->IsActive());
  EXPECT_EQ(emitter->GetFx()->GetSkip(), 100u);
  RunLuaText(Lua(), "DisableEmitterFx('fx')");
  EXPECT_FALSE(emitter->IsActive());

  RunLuaText(Lua(), "HideEmitterFx('fx')");
  EXPECT_FALSE(emitter->IsVisible());
  // Hide and Show change the window's visible flag bit as well as what IsVisible reports.
  EXPECT_EQ(emitter->GetFlags() & VK50::kWindowVisible, 0u);
  RunLuaText(Lua(), "ShowEmitterFx('fx')");
  EXPECT_TRUE(emitter->IsVisible());
  EXPECT_NE(emitter->GetFlags() & VK50::kWindowVisible, 0u);

  // GetEmitterFxPos fills the x and y of the table it is given. For an unknown name it writes
  // zeros over the 9s.
  RunLuaText(Lua(), "SetEmitterFxPos('fx', 70, 80) t = {} GetEmitterFxPos('fx', t) u = {x = 9, y = 9} "
                    "GetEmitterFxPos('nobody', u)");
  EXPECT_EQ(Number("t.x"), 70);
  EXPECT_EQ(Number("t.y"), 80);
  EXPECT_EQ(Number("u.x"), 0);
  EXPECT_EQ(Number("u.y"), 0);

  RunLuaText(Lua(), "EmitterFxDoLuaString('fx', 'marked = 7')");
  // The string runs in the effect's own script state, which is where FxNumber reads 'marked'.
  EXPECT_EQ(FxNumber(*emitter->GetFx(), "marked"), 7);

  // Index 1 to 3 of the 3-float source; outside it is ignored.
  RunLuaText(Lua(), "SetEmitterFxUserDataIndexed('fx', 'dWind', 2, 4) "
                    "SetEmitterFxUserDataIndexed('fx', 'dWind', 0, 9) "
                    "SetEmitterFxUserDataIndexed('fx', 'dWind', 4, 9) "
                    "SetEmitterFxUserDataIndexed('fx', 'dNone', 1, 9)");
  // Indices are 1-based, so index 2 sets the middle float. Indices 0 and 4 lie outside width 3,
  // and 'dNone' is no source at all.
  EXPECT_EQ(emitter->GetFx()->FindUserData("dWind")->GetValues(), (std::vector<float>{0.5f, 4, 0.5f}));

  // Unknown names change nothing and read 0.
  RunLuaText(Lua(), "EnableEmitterFx('nobody') RotateEmitterFx('nobody', 5) SetEmitterFxPos('nobody', 1, 1)");
  EXPECT_EQ(Number("GetEmitterFxBoundCenter('nobody', 1)"), 0);
}

TEST_F(FxEmitterTest, TurnsAddUpAndASetAngleReplacesThem) {
  // Both emitters share one position. Two quarter turns must match one set angle of 180 degrees
  // entry by entry, and the position stays out of the rotation.
  TFxEmitter* a = Make("fx = 'count', x = 3, y = 4", nullptr, "a");
  TFxEmitter* b = Make("fx = 'count', x = 3, y = 4", nullptr, "b");
  RunLuaText(Lua(), "RotateEmitterFx('a', 90) RotateEmitterFx('a', 90) SetEmitterFxAngle('b', 180)");
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(a->GetFxTransform().transform[i], b->GetFxTransform().transform[i], 1e-5) << i;
  }
  EXPECT_EQ(a->GetFxPosition(), VK50::TVec2(3, 4));
  // Setting the angle drops the earlier 30-degree turn. The matrix is a pure 90-degree rotation:
  // cos 0 on the diagonal and sin 1 across it.
  RunLuaText(Lua(), "RotateEmitterFx('b', 30) SetEmitterFxAngle('b', 90)");
  const VK50::TMat3& m = b->GetFxTransform().transform;
  EXPECT_NEAR(m[0], 0, 1e-6);
  EXPECT_NEAR(m[1], 1, 1e-6);
  EXPECT_NEAR(m[3], -1, 1e-6);
  EXPECT_NEAR(m[4], 0, 1e-6);
  EXPECT_EQ(b->GetFxPosition(), VK50::TVec2(3, 4));
}

TEST_F(FxEmitterTest, TheBoundCentreIsTheYCentreOnlyForAxisOne) {
  // A plain 40 x 20 image is added as the effect's only sprite, so the bounds measure exactly 40
  // by 20.
  mFolder.Write("assets/img/box.png", EncodeBgraPng(std::vector<std::uint32_t>(40 * 20, 0xFFFFFFFFu), 40, 20));
  TFxEmitter* emitter = Make("fx = 'count', x = 100, y = 50");
  EXPECT_EQ(Number("GetEmitterFxBoundCenter('fx', 0)"), 0) << "not loaded";
  emitter->LoadFx();
  emitter->GetFx()->AddChild(false, VK50::TSprite::Create(VK50::TTexture::GetTexture("img/box.png")));
  const VK50::TRect r = emitter->GetFx()->GetBounds(emitter->GetFxTransform(), -1);
  ASSERT_EQ(r.right - r.left, 40);
  ASSERT_EQ(r.bottom - r.top, 20);
  // Every axis value except 1, including 0.5 and -1, gives the horizontal centre, left + 20.
  for (const char* axis : {"0", "2", "0.5", "-1"}) {
    EXPECT_EQ(Number(std::string("GetEmitterFxBoundCenter('fx', ") + axis + ")"), r.left + 20) << axis;
  }
  // Axis 1 alone gives the vertical centre, top + 10.
  EXPECT_EQ(Number("GetEmitterFxBoundCenter('fx', 1)"), r.top + 10);
}

TEST_F(FxEmitterTest, AScenePrefixedChangeWaitsForItsSceneToBuild) {
  // The room's children exist only as childrenItems text until LoadChildren builds them.
  mWindows->manager->RunLuaWithWindow(
      mGame, "MakeDialog { ImageWindow { name = 'room', w = 200, h = 100, "
             "childrenItems = \"FxEmitter { name = 'fire', fx = 'count' }\" } }");
  auto* room = TImageWindow::Cast(TWindow::FindChild(mGame, "room", 1));
  ASSERT_NE(room, nullptr);
  // The fire does not exist yet, so both changes are held under the 'room:' prefix.
  RunLuaText(Lua(), "EnableEmitterFx('room:fire') HideEmitterFx('room:fire')");
  EXPECT_EQ(TWindow::FindChild(room, "fire", -1), nullptr);
  room->LoadChildren();
  auto* fire = TFxEmitter::Cast(TWindow::FindChild(room, "fire", -1));
  ASSERT_NE(fire, nullptr);
  // Building the children does not apply the held changes; ApplyDeferredChanges does. Enable loads
  // the effect, and Hide clears visibility.
  EXPECT_FALSE(fire->IsActive());
  room->ApplyDeferredChanges();
  ASSERT_NE(fire->GetFx(), nullptr);
  EXPECT_TRUE(fire->IsActive());
  EXPECT_FALSE(fire->IsVisible());
  // Built: the change applies at once.
  RunLuaText(Lua(), "DisableEmitterFx('room:fire') SetEmitterFxPos('room:fire', 1, 2)");
  EXPECT_FALSE(fire->IsActive());
  EXPECT_EQ(fire->GetFxPosition(), VK50::TVec2(1, 2));
}

TEST_F(FxEmitterTest, CoveringPausesTheWholeEffect) {
  TFxEmitter* emitter = Make("fx = 'count'");
  // Covering before a load neither pauses anything nor creates the effect.
  emitter->SetCovered(true);
  EXPECT_EQ(emitter->GetFx(), nullptr) << "nothing to pause, nothing loaded";
  emitter->LoadFx();
  // Once loaded, covering pauses the effect and uncovering resumes it.
  emitter->SetCovered(true);
  EXPECT_TRUE(emitter->GetFx()->IsPaused());
  emitter->SetCovered(false);
  EXPECT_FALSE(emitter->GetFx()->IsPaused());
}

TEST_F(FxEmitterTest, SavedEmittersComeBackWithAndWithoutTheirEffect) {
  // 'loaded' is enabled, turned 45 degrees, hidden, and has dWind[3] = 8. 'unloaded' is active by
  // its key but never drawn, so it has no effect.
  TFxEmitter* loaded = Make("fx = 'count', x = 1, y = 2", nullptr, "loaded");
  RunLuaText(Lua(), "EnableEmitterFx('loaded') RotateEmitterFx('loaded', 45) HideEmitterFx('loaded') "
                    "SetEmitterFxUserDataIndexed('loaded', 'dWind', 3, 8)");
  TFxEmitter* unloaded = Make("fx = 'count', active = true", nullptr, "unloaded");

  VK50::TBuffer first, second;
  loaded->Serialize(first);
  unloaded->Serialize(second);
  // Both buffers are rewound so the reads start at the first byte.
  first.SetPosition(0);
  second.SetPosition(0);

  TFxEmitter* back = Make("fx = 'count'", nullptr, "back");
  // The read must consume the whole record. It restores hidden, loaded, active, the changed data
  // value and the exact transform.
  ASSERT_TRUE(back->Deserialize(first));
  EXPECT_EQ(first.GetPosition(), first.GetSize());
  EXPECT_FALSE(back->IsVisible());
  ASSERT_NE(back->GetFx(), nullptr);
  EXPECT_TRUE(back->IsActive());
  EXPECT_EQ(back->GetFx()->FindUserData("dWind")->GetValues(), (std::vector<float>{0.5f, 0.5f, 8}));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(back->GetFxTransform().transform[i], loaded->GetFxTransform().transform[i]);

  TFxEmitter* later = Make("fx = 'count'", nullptr, "later");
  ASSERT_TRUE(later->Deserialize(second));
  EXPECT_EQ(later->GetFx(), nullptr) << "loaded at its first draw";
  EXPECT_TRUE(later->IsActive());
  later->Draw();
  ASSERT_NE(later->GetFx(), nullptr);
  EXPECT_TRUE(later->GetFx()->IsActive());

  // Cut short anywhere: refused.
  VK50::TBuffer whole;
  loaded->Serialize(whole);
  // The prefixes run from 0 bytes to one byte short of the whole. Each goes into a freshly named
  // emitter, and every one must be refused. LogCapture collects the errors those refusals log.
  for (std::int32_t size : {0, 10, 20, 40, 110, whole.GetSize() - 1}) {
    LogCapture log;
    VK50::TBuffer cut;
    cut.AppendBytes(whole.GetData(), size);
    cut.SetPosition(0);
    EXPECT_FALSE(Make("fx = 'count'", nullptr, "cut" + std::to_string(size))->Deserialize(cut)) << size;
  }
}

// The colour, the motion record's floats and the effect's data-source
// values: each damaged in place is refused; each at its bounds loads and
// draws (SavedNumbers.h).
TEST_F(FxEmitterTest, EverySavedFloatIsHeldInItsRange) {
  // made numbers the loads so each restored emitter gets a fresh name (back1, back2, ...). back
  // keeps the latest one for the draw step.
  int made = 0;
  TFxEmitter* back = nullptr;
  // The record holds a label, a writer that saves an enabled, turned emitter with dWind[3] = 8, a
  // reader that loads into a new emitter and reports success, and a draw that updates and draws
  // the restored emitter for three frames.
  const saved_numbers::TRecord record{
      "effect emitter",
      [&](VK50::TBuffer& buffer) {
        TFxEmitter* saved = Make("fx = 'count', x = 1, y = 2", nullptr, "saved");
        RunLuaText(Lua(), "EnableEmitterFx('saved') RotateEmitterFx('saved', 45) "
                          "SetEmitterFxUserDataIndexed('saved', 'dWind', 3, 8)");
        saved->Serialize(buffer);
      },
      [&](VK50::TBuffer& buffer) {
        back = Make("fx = 'count'", nullptr, "back" + std::to_string(++made));
        return back->Deserialize(buffer);
      },
      [&] {
        for (int step = 0; step < 3; ++step) {
          back->Update();
          DrawFrame([&] { back->DrawTree(); });
        }
      },
      ""};
  // The refused loads log errors, and this capture keeps them out of the test output.
  LogCapture log;
  EXPECT_FALSE(saved_numbers::Check(record, log).empty());
}

}  // namespace
