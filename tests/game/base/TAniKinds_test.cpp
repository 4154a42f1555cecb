// The animation kinds: each kind's set-up from its description, its update
// (the edge cases of fades, turns, zooms, eased scales, moves, shakes, paths,
// function calls and actions) and its saved record read back into a fresh
// command.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/LogCapture.h"
#include "AniTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TScalar.h"
#include "game/base/TAni.h"
#include "game/base/TAniFactory.h"
#include "game/base/TAniList.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using namespace VK50;

namespace {

// Reads the visible flag straight from the window's flags, so the fade test can see the window
// hidden at zero and shown again by a new fade.
bool Visible(const TWindow* window) { return (window->GetFlags() & kWindowVisible) != 0; }

// Load builds a command of a kind from a Lua description, RoundTrip checks its saved record, and
// Run steps a command a fixed number of times with one delta.
class AniKindTest : public AniTest {
 protected:
  // A command of the kind loaded from the description; null when its Load
  // refuses.
  template <typename A>
  std::unique_ptr<A> Load(const std::string& description) {
    auto ani = std::make_unique<A>();
    if (!ani->Load(*Table(description))) return nullptr;
    // A new command counts as finished until resumed, so without this the updates in the tests
    // would find it already finished.
    ani->Resume();
    return ani;
  }
  // The record written, read into a fresh command of the kind and written
  // again, must come out the same.
  template <typename A>
  std::unique_ptr<A> RoundTrip(const A& saved) {
    // The record is written and read into a fresh command, which must consume the whole buffer and
    // write back byte for byte the same. Then every shorter prefix, from empty to one byte short,
    // must be refused, so a truncated save never loads.
    TBuffer first;
    saved.Serialize(first);
    auto loaded = std::make_unique<A>();
    first.SetPosition(0);
    EXPECT_TRUE(loaded->Deserialize(first));
    EXPECT_EQ(first.GetPosition(), first.GetSize());
    TBuffer second;
    loaded->Serialize(second);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.GetData()), first.GetSize()),
              std::string(reinterpret_cast<const char*>(second.GetData()), second.GetSize()));
    // Every cut of the record is refused.
    for (int size = 0; size < first.GetSize(); ++size) {
      TBuffer cut;
      cut.AppendBytes(first.GetData(), size);
      cut.SetPosition(0);
      A refused;
      EXPECT_FALSE(refused.Deserialize(cut)) << size;
    }
    return loaded;
  }
  // For example, 5 steps of 0.05 advance a command by 0.25 seconds.
  static void Run(TAni& ani, int steps, float dt) {
    for (int i = 0; i < steps; ++i) ani.Update(dt);
  }
};

TEST_F(AniKindTest, AlphaFadesAWindowAndHidesItAtZero) {
  auto* door = Add<TWindowRGBA>(mStage, "door");
  // Fades from the window's alpha of 1 to 0 over 0.5 seconds. Five steps of 0.05 reach half time,
  // alpha 0.5; five more reach 0, which finishes the fade and hides the window.
  auto fade = Load<TAniAlpha>("{ target = 'door', alpha = 0, time = 0.5 }");
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->GetStartAlpha(), 1.0f);
  Run(*fade, 5, 0.05f);
  EXPECT_NEAR(door->GetAlpha(), 0.5f, 1e-5);
  // The restored copy must resolve the same target window, door.
  auto restored = RoundTrip(*fade);
  EXPECT_EQ(restored->GetTarget(), door);
  Run(*fade, 5, 0.05f);
  EXPECT_EQ(door->GetAlpha(), 0.0f);
  EXPECT_TRUE(fade->IsFinished());
  EXPECT_FALSE(Visible(door));

  // Loading a new fade shows the window again and clamps a target alpha of 2 to 1; a description
  // without a target is refused.
  auto up = Load<TAniAlpha>("{ target = 'door', alpha = 2, time = 1 }");
  EXPECT_TRUE(Visible(door));
  EXPECT_EQ(up->GetTargetAlpha(), 1.0f);
  EXPECT_EQ(Load<TAniAlpha>("{ alpha = 1 }"), nullptr);  // a target is required
}

TEST_F(AniKindTest, RotateTurnsAnItemForEverAtANegativeTime) {
  auto* wheel = Add<TGameItem>(mStage, "wheel");
  // 90 degrees over 2 seconds gives (pi/2) / 2 = pi/4 radians per second. A negative time makes
  // the turn endless, so 400 steps of 0.01 (4 seconds) reach pi with the command still running.
  auto turn = Load<TAniRotate>("{ type = 'rotate', target = 'wheel', angle = 90, time = -2 }");
  ASSERT_NE(turn, nullptr);
  EXPECT_FLOAT_EQ(turn->GetSpeed(), kPi / 4);
  Run(*turn, 400, 0.01f);
  EXPECT_NEAR(wheel->GetAngle(), kPi, 1e-3);
  EXPECT_FALSE(turn->IsFinished());

  auto eased = Load<TAniRotate>("{ target = 'wheel', angle = 180, time = 2, acc = true }");
  wheel->SetAngle(0);
  // With acc the progress is squared: after 1 of 2 seconds p = 0.5 and p² = 0.25, so the angle is
  // 0.25 × pi = pi/4, since 180 degrees is pi.
  auto fresh = Load<TAniRotate>("{ target = 'wheel', angle = 180, time = 2, acc = true }");
  fresh->Update(1);
  EXPECT_NEAR(wheel->GetAngle(), kPi / 4, 1e-5);  // p squared
  auto restored = RoundTrip(*fresh);
  restored->Resume();
  // acc is not saved, so the restored copy goes on linearly: 0.5 more seconds takes p to 0.75 and
  // the angle to 0.75 × pi.
  restored->Update(0.5f);  // restored linear: acc is not saved
  EXPECT_NEAR(wheel->GetAngle(), kPi * 0.75f, 1e-5);

  Add<TWindow>(mStage, "plain");
  // A plain window cannot be turned, so Load refuses it; a command that was never loaded has no
  // target, and its Update returns false.
  EXPECT_EQ(Load<TAniRotate>("{ target = 'plain', angle = 90, time = 1 }"), nullptr);
  TAniRotate gone;
  EXPECT_FALSE(gone.Update(0.1f));
}

TEST_F(AniKindTest, ZoomEasesItemsAndSplineItems) {
  auto* cup = Add<TGameItem>(mStage, "cup");
  cup->SetZoom(1);
  // Zooms from 1 to 3 over 2 seconds with acc. At half time the eased fraction is 0.125, so the
  // zoom is 1 + 2 × 0.125 = 1.25.
  auto zoom = Load<TAniZoom>("{ target = 'cup', zoom = 3, time = 2, acc = 1 }");
  zoom->Update(1);
  EXPECT_FLOAT_EQ(cup->GetZoom(), 1.25f);  // f = 0.125 at half time
  RoundTrip(*zoom);

  auto* spline = Add<TGameItemEx>(mStage, "spline");
  // sourceZoom sets the start, so the spline item goes from 4 to 2 and is at 3 halfway. The first
  // entry of its target transform follows the zoom.
  auto from = Load<TAniZoom>("{ target = 'spline', zoom = 2, time = 1, sourceZoom = 4 }");
  from->Update(0.5f);
  EXPECT_FLOAT_EQ(spline->GetZoom(), 3.0f);
  EXPECT_FLOAT_EQ(spline->GetTargetTransform().transform[0], 3.0f);

  Add<TWindow>(mStage, "plain");
  // Unlike rotate and scale, zoom accepts a plain window. It has no visible effect but still runs
  // out its 1 second, so Update(2) returns true and finishes it.
  auto idle = Load<TAniZoom>("{ target = 'plain', zoom = 2, time = 1 }");
  ASSERT_NE(idle, nullptr);
  EXPECT_TRUE(idle->Update(2));  // runs out its time without effect
  EXPECT_TRUE(idle->IsFinished());
}

TEST_F(AniKindTest, ScaleWithAccKeepsItsFactorOfFourInBothHalves) {
  auto* cup = Add<TGameItem>(mStage, "cup");
  const struct {
    float p;
    float factor;
  } cases[] = {{0.25f, 0.25f}, {0.49f, 0.9604f}, {0.5f, 0.0f}, {0.75f, 0.75f}, {1.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    auto scale = Load<TAniScale>("{ target = 'cup', scale = 2, time = 1, acc = true }");
    scale->Update(c.p);
    EXPECT_NEAR(cup->GetScale(), 1 + 2 * c.factor, 1e-4);
  }
  RoundTrip(*Load<TAniScale>("{ target = 'cup', scale = 2, time = 1, acc = true }"));
  Add<TWindow>(mStage, "plain");
  // Scale refuses a plain window, as rotate does.
  EXPECT_EQ(Load<TAniScale>("{ target = 'plain', scale = 2, time = 1 }"), nullptr);
}

TEST_F(AniKindTest, MoveGoesByADeltaOrToAPoint) {
  TWindow* door = Add<TWindow>(mStage, "door", 100, 40);
  // absolute = false makes pos a delta: +10 in x over 1 second puts left at 105 halfway, and the
  // restored copy keeps the origin 100 it started from.
  auto relative = Load<TAniMove>("{ target = 'door', pos = { x = 10, y = 0 }, time = 1, absolute = false }");
  relative->Update(0.5f);
  EXPECT_EQ(door->GetRect().left, 105);
  auto restored = RoundTrip(*relative);
  EXPECT_EQ(restored->GetOriginX(), 100);

  // Without absolute = false, pos is the destination. With acc, p = 0.5 squared is 0.25, so left
  // goes to 105 + 0.25 × 95 = 128.75, stored as 128, and top goes to 40 − 0.25 × 40 = 30.
  auto absolute = Load<TAniMove>("{ target = 'door', pos = { x = 200, y = 0 }, time = 2, acc = true }");
  absolute->Update(1);  // p squared: a quarter of the way from 105
  EXPECT_EQ(door->GetRect().left, 128);
  EXPECT_EQ(door->GetRect().top, 30);

  auto* spline = Add<TGameItemEx>(mStage, "spline");
  spline->PlaceAt(10, 20);
  // A spline item moves by its float position: from x 10 to 30 it is at 20 halfway. The draw
  // transform's and target transform's translation entries agree, and y stays 20.
  auto glide = Load<TAniMove>("{ target = 'spline', pos = { x = 30, y = 20 }, time = 1 }");
  glide->Update(0.5f);
  EXPECT_FLOAT_EQ(spline->GetPosition().x, 20.0f);
  EXPECT_FLOAT_EQ(spline->GetDrawTransform().transform[6], 20.0f);
  EXPECT_FLOAT_EQ(spline->GetTargetTransform().transform[7], 20.0f);

  // An unloaded move has no target, so its Update returns false.
  EXPECT_EQ(Load<TAniMove>("{ target = 'door', time = 1 }"), nullptr);  // "pos" is required
  TAniMove gone;
  EXPECT_FALSE(gone.Update(0.1f));
}

TEST_F(AniKindTest, AShakeStaysWithinItsRadiiAndNeverDividesByZero) {
  TWindow* lamp = Add<TWindow>(mStage, "lamp", 100, 100);
  // A shake with a speed and no time loops, and a negative rx is accepted. The checked ranges
  // allow one pixel of slack on each side.
  auto shake = Load<TAniShake>("{ target = 'lamp', rx = -10, ry = 6, speed = 200 }");
  ASSERT_NE(shake, nullptr);
  EXPECT_TRUE(shake->IsLooped());
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(shake->Update(0.02f));
    EXPECT_GE(lamp->GetRect().left, 95 - 1);
    EXPECT_LE(lamp->GetRect().left, 115 + 1);
    EXPECT_GE(lamp->GetRect().top, 97 - 1);
    EXPECT_LE(lamp->GetRect().top, 103 + 1);
  }
  EXPECT_FALSE(shake->IsFinished());

  // No speed, and a restored shake (its radii and speed are not saved):
  // each step starts a new segment and the window stands still.
  lamp->SetPosition(100, 100);
  // After ten steps of both, the progress must be finite, the lamp must still be at 100, 100, and
  // the restored shake must still be running.
  auto still = Load<TAniShake>("{ target = 'lamp', rx = 10, ry = 10, speed = 0 }");
  auto restored = RoundTrip(*shake);
  restored->Resume();
  for (int i = 0; i < 10; ++i) {
    still->Update(0.02f);
    restored->Update(0.02f);
  }
  EXPECT_TRUE(std::isfinite(still->GetProgress()));
  EXPECT_EQ(lamp->GetRect().left, 100);
  EXPECT_EQ(lamp->GetRect().top, 100);
  EXPECT_FALSE(restored->IsFinished());
}

TEST_F(AniKindTest, APathRestsOnItsLastPointOrLoopsBackToItsFirst) {
  TWindow* boat = Add<TWindow>(mStage, "boat", 10, 10, 30, 20);
  // Without absolute the points are offsets from the start, and the last point's time is not
  // counted, so the duration is 1. Left is 10 + 50 = 60 halfway and 110 at the end, where the move
  // finishes with the size unchanged.
  auto once = Load<TAniPathMove>("{ target = 'boat', path = { { x = 0, y = 0, time = 1 }, { x = 100, y = 0, time = 5 } } }");
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(once->GetDuration(), 1.0f);
  once->Update(0.5f);
  EXPECT_EQ(boat->GetRect().left, 60);
  once->Update(0.5f);
  EXPECT_EQ(boat->GetRect().left, 110);
  EXPECT_EQ(boat->GetWidth(), 30);
  EXPECT_TRUE(once->IsFinished());

  boat->SetPosition(10, 10);
  // With loop the last point leads back to the first, so three 1-second segments make 3 seconds.
  auto loop = Load<TAniPathMove>(
      "{ target = 'boat', path = { loop = true, absolute = true, { x = 10, y = 10, time = 1 }, "
      "{ x = 110, y = 10, time = 1 }, { x = 110, y = 110, time = 1 } } }");
  EXPECT_EQ(loop->GetDuration(), 3.0f);
  const struct {
    float dt;
    int x;
    int y;
  } steps[] = {{1.5f, 110, 60}, {1.0f, 60, 60}, {0.75f, 35, 10}, {1.0f, 110, 35}};
  for (const auto& s : steps) {
    loop->Update(s.dt);
    EXPECT_EQ(boat->GetRect().left, s.x);
    EXPECT_EQ(boat->GetRect().top, s.y);
  }
  EXPECT_FALSE(loop->IsFinished());

  // Restored, the move has its segment but not when it began: it goes on
  // without dividing by zero.
  auto restored = RoundTrip(*loop);
  EXPECT_EQ(restored->GetSegment(), loop->GetSegment());
  restored->Resume();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(restored->Update(0.1f));
  // A path is required.
  EXPECT_EQ(Load<TAniPathMove>("{ target = 'boat' }"), nullptr);
}

TEST_F(AniKindTest, AFunctionRunsEveryStepUntilItAnswersFalse) {
  // With a game, targets are found below it.
  StartGame(true);
  auto* cup = Add<TGameItem>(mGame, "cup");
  cup->SetFlag(kWindowEnabled, true);
  // Spin counts its calls, records thisItem and its arguments, sets the angle to 90 degrees, and
  // returns false on the third call.
  RunLua("gCalls = 0 function Spin(elapsed, dt) gCalls = gCalls + 1 gThis = thisItem gArgs = { elapsed, dt } "
         "SetThisItemAngle(90) if gCalls == 3 then return false end end");
  TAniList list;
  auto* func = Load<TAniFunc>("{ target = 'cup', func = Spin }").release();
  list.Add(func);
  TAniList::Process(list, 0, 0.25f);
  TAniList::Process(list, 0, 0.25f);
  // After two passes of 0.25, the second call got elapsed 0.5 and dt 0.25, and the 90 degrees set
  // the angle to pi/2.
  EXPECT_TRUE(LuaBool("gCalls == 2 and gThis == 'cup' and gArgs[1] == 0.5 and gArgs[2] == 0.25"));
  EXPECT_NEAR(cup->GetAngle(), kPi / 2, 1e-6);
  EXPECT_FALSE(list.IsEmpty());  // nil keeps it running
  cup->SetFlag(kWindowVisible, false);
  TAniList::Process(list, 0, 0.25f);
  EXPECT_TRUE(LuaBool("gCalls == 2"));  // not shown: no call
  cup->SetFlag(kWindowVisible, true);
  TAniList::Process(list, 0, 0.25f);
  EXPECT_TRUE(LuaBool("gCalls == 3"));
  EXPECT_TRUE(list.IsEmpty());  // false ends it at once
  // func is required.
  EXPECT_EQ(Load<TAniFunc>("{ target = 'cup' }"), nullptr);
  // Its record, which lists never write: tag 100 and the common record.
  auto saved = Load<TAniFunc>("{ target = 'cup', func = Spin }");
  saved->Update(0.5f);
  EXPECT_EQ(RoundTrip(*saved)->GetTarget(), cup);
}

TEST_F(AniKindTest, TheItemFunctionsDoNothingOnceTheirItemIsGone) {
  auto* cup = Add<TGameItem>(mStage, "cup");
  auto* wheel = Add<TGameItemEx>(mStage, "wheel");
  // Keep stores the per-item setters in a global, so they can be called after the step that
  // provided them and again once the item is deleted.
  RunLua("function Keep() gKept = { SetThisItemAlpha, SetThisItemShift, SetThisItemZoom } end");
  auto func = Load<TAniFunc>("{ target = 'cup', func = Keep }");
  func->Update(0.02f);
  // Calling the setters later still reaches cup: alpha -0.5 is read back as 0.5, the shift sets y
  // to 4, and zoom accepts the string '2'.
  RunLua("gKept[1](-0.5) gKept[2](3, 4) gKept[3]('2')");
  EXPECT_FLOAT_EQ(cup->GetAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(cup->GetShiftY(), 4.0f);
  EXPECT_FLOAT_EQ(cup->GetZoom(), 2.0f);
  // A shift that is not a number is refused; one past every pixel is held
  // at the end of the range.
  mLog.Take();
  RunLua("gKept[2](0/0, 1)");
  EXPECT_TRUE(mLog.Contains("ERROR: SetThisItemShift: refused a value that is not a number"));
  EXPECT_FLOAT_EQ(cup->GetShiftY(), 4.0f);
  // An infinite shift and a huge negative one are held at the int range: left 2147483647 and top
  // −2147483648.
  RunLua("gKept[2](1/0, -1e30)");
  EXPECT_EQ(cup->GetRect().left, 2147483647);
  EXPECT_EQ(cup->GetRect().top, -2147483647 - 1);

  // A spline item gets no shift function; other windows leave the globals.
  auto spin = Load<TAniFunc>("{ target = 'wheel', func = function() SetThisItemAngle(180) "
                             "gShift = SetThisItemShift end }");
  // Clearing the global first shows that the spline item's step does not set SetThisItemShift.
  RunLua("SetThisItemShift = nil");
  spin->Update(0.02f);
  EXPECT_NEAR(wheel->GetAngle(), kPi, 1e-6);
  EXPECT_TRUE(LuaBool("gShift == nil"));
  Add<TWindow>(mStage, "plain");
  auto plain = Load<TAniFunc>("{ target = 'plain', func = function() gSame = SetThisItemAngle end }");
  plain->Update(0.02f);
  EXPECT_TRUE(LuaBool("gSame ~= nil"));

  mStage->RemoveChild(cup);
  delete cup;
  // cup is deleted while gKept still holds its setters. Calling them and then collecting them
  // after the command is gone must not touch freed memory.
  RunLua("gKept[1](1) gKept[2](5, 6) gKept[3](7)");  // the sanitizer watches
  func.reset();
  RunLua("gKept = nil collectgarbage()");
}

TEST_F(AniKindTest, ADelayedCommandRunsItsTextOnce) {
  // A negative time gives duration 0. The text runs on the first update and not on the second, so
  // gRuns is 1.
  auto command = Load<TAniCommand>("{ time = -3, command = 'gRuns = (gRuns or 0) + 1' }");
  EXPECT_EQ(command->GetDuration(), 0.0f);
  RoundTrip(*command);
  command->Update(0);
  command->Update(1);
  EXPECT_TRUE(LuaBool("gRuns == 1"));
}

// A hook a game may leave out is called by name: only when defined, and
// without an error line when not; a save keeps it a hook call.
TEST_F(AniKindTest, ADelayedHookCallRunsTheHookOnlyWhenTheGameDefinesIt) {
  // This runs once with GameHook defined and once with it removed. The call is saved and restored
  // before it runs, and Update(0) is still short of 0.5 seconds. After two more updates the hook
  // has run once only when defined, and no log line is written either way.
  for (const bool defined : {true, false}) {
    RunLua(defined ? "gHookRuns = 0 function GameHook() gHookRuns = gHookRuns + 1 end" : "gHookRuns = 0 GameHook = nil");
    TAniCommand saved;
    saved.StartHookCall(0.5f, "GameHook");
    saved.Resume();
    auto command = RoundTrip(saved);
    LogCapture log;
    command->Update(0);
    EXPECT_TRUE(LuaBool("gHookRuns == 0")) << defined;
    command->Update(1);
    command->Update(1);
    EXPECT_TRUE(LuaBool(defined ? "gHookRuns == 1" : "gHookRuns == 0")) << defined;
    EXPECT_EQ(log.Take(), std::vector<std::string>()) << defined;
  }
}

TEST_F(AniKindTest, AnActionBeginsRunsAndEndsItsStepsInOneUpdate) {
  StartGame(true);
  // The first step lasts 1 with begin and process callbacks; the second lasts 2 with begin and end
  // callbacks, so the total is 3.
  RunLua("gLog = {} Intro = { { time = 1, onProcess = function(t, len) table.insert(gLog, 'f' .. t .. ',' .. len) end, "
         "onBegin = function() table.insert(gLog, 'b1') end }, "
         "{ time = 2, onBegin = function() table.insert(gLog, 'b2') end, onEnd = function() table.insert(gLog, 'g') end } }");
  auto action = Load<TAction>("{ table = 'Intro' }");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetDuration(), 3.0f);
  // One update of 5 passes every step in order: b1, the process call with t = 1 and len = 1, b2,
  // then g; the action finishes.
  action->Update(5);
  EXPECT_TRUE(LuaBool("table.concat(gLog, ' ') == 'b1 f1,1 b2 g'"));
  EXPECT_TRUE(LuaBool("time == 1"));
  EXPECT_TRUE(action->IsFinished());

  RunLua("gLog = {}");
  auto slow = Load<TAction>("{ table = 'Intro' }");
  // Half a second in, the log holds b1 and a process call with t 0.5, and the restored copy is
  // still on step 0 of 2.
  slow->Update(0.5f);
  EXPECT_TRUE(LuaBool("table.concat(gLog, ' ') == 'b1 f0.5,1'"));
  auto restored = RoundTrip(*slow);
  EXPECT_EQ(restored->GetCurrentStep(), 0);
  EXPECT_EQ(restored->GetStepCount(), 2);
  // Skipping the current step moves elapsed to its end, 1.0.
  slow->SkipCurrentStep();
  EXPECT_EQ(slow->GetElapsed(), 1.0f);

  // An empty or unknown table name is refused.
  EXPECT_EQ(Load<TAction>("{ table = '' }"), nullptr);
  EXPECT_EQ(Load<TAction>("{ table = 'Missing' }"), nullptr);
}

TEST_F(AniKindTest, AnActionKeepsSixtyFourStepsAndCountsTheRest) {
  RunLua("gEnds = 0 Long = {} for i = 1, 65 do Long[i] = { time = 1, onEnd = function() gEnds = gEnds + 1 end } end");
  auto action = Load<TAction>("{ table = 'Long' }");
  ASSERT_NE(action, nullptr);
  // Only kMaxSteps steps are kept, yet the duration counts all 65 seconds. At 64.5 all 64 end
  // callbacks have run and the action is still going; one more second finishes it.
  EXPECT_EQ(action->GetStepCount(), TAction::kMaxSteps);
  EXPECT_EQ(action->GetDuration(), 65.0f);
  action->Update(64.5f);
  EXPECT_TRUE(LuaBool("gEnds == 64"));
  EXPECT_FALSE(action->IsFinished());  // the 65th second still counts
  action->Update(1);
  EXPECT_TRUE(action->IsFinished());
}

TEST_F(AniKindTest, EveryNamedKindLoadsFromTheFactory) {
  Add<TGameItem>(mStage, "cup");
  RunLua("Intro = { { time = 1 } }");
  // Each description is minimal for its name: it must be created from its type, load, and return
  // true from its first 0.1 update once resumed.
  const char* const descriptions[] = {
      "{ type = 'move', target = 'cup', pos = { x = 1, y = 1 } }", "{ type = 'shake', target = 'cup', speed = 1 }",
      "{ type = 'scale', target = 'cup' }", "{ type = 'rotate', target = 'cup' }", "{ type = 'zoom', target = 'cup' }",
      "{ type = 'func', target = 'cup', func = print }", "{ type = 'action', table = 'Intro' }",
      "{ type = 'command', command = 'x = 1' }",
      "{ type = 'pathMove', target = 'cup', path = { { x = 1, y = 1, time = 1 } } }"};
  for (const char* d : descriptions) {
    SCOPED_TRACE(d);
    auto table = Table(d);
    std::unique_ptr<TAni> ani(TAniFactory::Get().Create(table->GetString("type", "")));
    ASSERT_NE(ani, nullptr);
    EXPECT_TRUE(ani->Load(*table));
    ani->Resume();
    EXPECT_TRUE(ani->Update(0.1f));
  }
}

}  // namespace
