// The animation command framework: the base update, passes over a list
// (pass kinds, commands started, finished, taken out or replaced during a
// pass), slots, predicates, delayed commands, the scene lists, and saved
// lists (leaving out the running command, function commands, targets found
// again by key, unknown kinds).
#include "game/base/TAniList.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AniTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "game/items/GameAniFunctions.h"
#include "game/base/TAni.h"
#include "game/base/TAniFactory.h"
#include "game/base/TImageWindow.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"

using namespace VK50;

namespace {

// The list the Lua functions below work on.
TAniList* sList = nullptr;
// The buffer LuaSaveList writes into; SetUp points it at the fixture's own buffer.
TBuffer* sSaved = nullptr;

// Lua's "RemoveAllOf": the window comes in as light userdata at stack index 1, and every command
// of the list that the window predicate matches is taken out. It returns no values to Lua.
int LuaRemoveAll(lua_State* state) {
  TWindowAniPredicate<TAni> predicate;
  predicate.SetWindow(static_cast<TWindow*>(lua_touserdata(state, 1)));
  TAniList::RemoveMatching(*sList, predicate);
  return 0;
}

// Lua's "SaveList" writes the shared list into the shared buffer, so a command's Lua can save the
// list during a pass.
int LuaSaveList(lua_State*) {
  TAniList::Save(*sSaved, *sList);
  return 0;
}

// Lua's "StartListAction" starts the action named by its first argument and returns whether it
// started, as a Lua boolean.
int LuaStartAction(lua_State* state) {
  lua_pushboolean(state, TAniList::StartAction(lua_tostring(state, 1), *sList) ? 1 : 0);
  return 1;
}

// Counts its updates (also into a counter that outlives it); answers what
// it is told.
class TCountingAni : public TAni {
 public:
  // The base update still runs after counting, so duration and finishing work as usual. Returning
  // false (answer) asks the list to stop the command.
  bool Update(float dt) override {
    ++updates;
    if (counter != nullptr) ++*counter;
    TAni::Update(dt);
    return answer;
  }
  int updates = 0;
  // Commands are deleted by the list once finished, so a count that must be read afterwards has to
  // live outside the command.
  int* counter = nullptr;
  bool answer = true;
};

class AniListTest : public AniTest {
 protected:
  // The statics are aimed at this fixture's list and buffer before the Lua functions that use them
  // are registered.
  void SetUp() override {
    AniTest::SetUp();
    sList = &mList;
    sSaved = &mSaved;
    lua_register(Lua(), "RemoveAllOf", &LuaRemoveAll);
    lua_register(Lua(), "SaveList", &LuaSaveList);
    lua_register(Lua(), "StartListAction", &LuaStartAction);
  }
  // Commands still in the list are deleted before the base tear down runs.
  void TearDown() override {
    mList.DeleteAll();
    AniTest::TearDown();
  }
  // Makes a running command of kind A with the given target and duration, and hands it to the
  // list, which then owns it. The raw pointer stays valid only until the list deletes the command.
  template <typename A>
  A* Push(TWindow* target, float duration = 1) {
    auto* ani = new A;
    ani->SetTarget(target);
    ani->SetDuration(duration);
    ani->Resume();
    mList.Add(ani);
    return ani;
  }
  // A running Lua command that runs its text once its delay has passed.
  TAniCommand* PushCommand(const char* text, float delay = 0) {
    auto* command = new TAniCommand;
    command->Start(delay, text);
    command->Resume();
    mList.Add(command);
    return command;
  }
  int Count() { return static_cast<int>(mList.GetAnis().size()); }

  TAniList mList;
  TBuffer mSaved;
};

// Each case runs one base update on a fresh move and checks elapsed time, progress and the
// finished state; the update answers true in every case. A looped 2 s command given 2.5 s wraps to
// 0.5 s elapsed, so progress is 0.5 / 2 = 0.25. An unlooped one given 3 s keeps 3 s elapsed but
// clamps progress to 1 and finishes.
TEST(Ani, TheBaseUpdateClampsLoopsAndStops) {
  const struct {
    float duration;
    bool looped;
    float dt;
    float elapsed;
    float progress;
    bool finished;
  } cases[] = {
      {0, false, 0, 0, 1, true},        // duration 0 ends on its first update
      {-1, false, 100, 100, 0, false},  // endless: progress untouched
      {2, true, 2.5f, 0.5f, 0.25f, false},
      {2, false, 1, 1, 0.5f, false},
      {2, false, 3, 3, 1, true},
  };
  // TAni::Update is called by its qualified name, so TAniMove's own update is bypassed and only
  // the base timing is checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    TAniMove ani;
    ani.SetDuration(c.duration);
    ani.SetLooped(c.looped);
    ani.Resume();
    EXPECT_TRUE(ani.TAni::Update(c.dt));
    EXPECT_FLOAT_EQ(ani.GetElapsed(), c.elapsed);
    EXPECT_FLOAT_EQ(ani.GetProgress(), c.progress);
    EXPECT_EQ(ani.IsFinished(), c.finished);
  }
}

// The command that is stopped up front is of the default kind, yet a pass of either kind deletes
// it.
TEST_F(AniListTest, APassRunsItsKindAndDeletesEveryFinishedCommand) {
  auto* pausable = Push<TCountingAni>(nullptr, 10);
  auto* steady = Push<TCountingAni>(nullptr, 10);
  steady->SetPassKind(1);
  auto* ending = Push<TCountingAni>(nullptr, 10);
  ending->SetPassKind(1);
  ending->answer = false;  // stopped by the list
  Push<TCountingAni>(nullptr, 10)->Stop();  // finished, of the other kind

  // Pass 0 updates only the default-kind command and deletes the stopped one, so 4 commands become
  // 3.
  TAniList::Process(mList, 0, 0.1f);  // the game clock runs
  EXPECT_EQ(pausable->updates, 1);
  EXPECT_EQ(steady->updates, 0);
  ASSERT_EQ(Count(), 3);

  // In pass 1, "ending" answers false and is deleted, which leaves the pausable command at index 0
  // and steady at index 1. Once the pass is over the list has no current index and is no longer
  // busy.
  TAniList::Process(mList, 1, 0.1f);  // the non-pausable pass alone: paused
  EXPECT_EQ(pausable->updates, 1);
  EXPECT_EQ(steady->updates, 1);
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(mList.GetAnis()[1], steady);
  EXPECT_EQ(mList.GetCurrentIndex(), -1);
  EXPECT_FALSE(mList.IsBusy());
}

TEST_F(AniListTest, CommandsStartedDuringAPassWaitForTheNext) {
  PushCommand("AddCommandLater()");
  RunLua("function AddCommandLater() gAdded = true end");
  // A command's Lua starts a command that would end at once.
  TAniCommand* starter = PushCommand("");
  (void)starter;
  RunLua("gCount = 0");
  // Adds a zero-delay command during its own update and then stops. The added command must not run
  // in the same pass.
  struct TStarter : TAni {
    bool Update(float dt) override {
      TAni::Update(dt);
      auto* late = new TAniCommand;
      late->Start(0, "gCount = gCount + 1");
      late->Resume();
      sList->Add(late);
      Stop();
      return true;
    }
  };
  auto* s = new TStarter;
  s->Resume();
  mList.Add(s);
  // The first pass runs AddCommandLater and deletes the starter and the empty command; the late
  // command waits, so gCount stays 0 and one command is left.
  TAniList::Process(mList, 0, 0.02f);
  EXPECT_TRUE(LuaBool("gAdded == true and gCount == 0"));
  ASSERT_EQ(Count(), 1);
  // The next pass runs the late command and deletes it.
  TAniList::Process(mList, 0, 0.02f);
  EXPECT_TRUE(LuaBool("gCount == 1"));
  EXPECT_EQ(Count(), 0);
}

TEST_F(AniListTest, CommandsTakenOutDuringAPassAreDeletedAfterIt) {
  TWindow* door = Add<TWindow>(mStage, "door");
  lua_pushlightuserdata(Lua(), door);
  lua_setglobal(Lua(), "gDoor");
  int beforeUpdates = 0;
  int afterUpdates = 0;
  // This command comes before the remover in the list, so it is updated once.
  Push<TCountingAni>(door, 10)->counter = &beforeUpdates;
  // The command's own Lua takes out every command of the door, itself
  // included, and the one after it.
  auto* remover = new TAniCommand;
  remover->Start(0, "RemoveAllOf(gDoor)");
  remover->SetTarget(door);
  remover->Resume();
  mList.Add(remover);
  // This command comes after the remover and is taken out before its turn.
  Push<TCountingAni>(door, 10)->counter = &afterUpdates;
  auto* other = Push<TCountingAni>(nullptr, 10);
  // The remover takes out all three door commands; only the command without a target is left.
  TAniList::Process(mList, 0, 0.1f);
  EXPECT_EQ(beforeUpdates, 1);
  EXPECT_EQ(afterUpdates, 0);  // taken out before its turn: never updated
  EXPECT_EQ(other->updates, 1);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(mList.GetAnis()[0], other);
  // The sanitizer reports the three taken out if they leaked or were
  // touched after deletion.
}

TEST_F(AniListTest, EmptyingTheListDuringAPassDeletesItsCommandsAfterIt) {
  PushCommand("ClearList()");
  int laterUpdates = 0;
  Push<TCountingAni>(nullptr, 10)->counter = &laterUpdates;
  // Deletes every command, including the one that is running, in the middle of a pass.
  lua_register(Lua(), "ClearList", [](lua_State*) {
    sList->DeleteAll();
    return 0;
  });
  TAniList::Process(mList, 0, 0.1f);
  EXPECT_EQ(laterUpdates, 0);
  EXPECT_TRUE(mList.IsEmpty());
}

// Intro's only step has time 0, and its onEnd starts Intro again. gRestarted being true shows that
// the start succeeded while the old action was ending.
TEST_F(AniListTest, AStarterReplacingTheRunningActionDeletesItAfterThePass) {
  RunLua("gRuns = 0 Intro = { { time = 0, onEnd = function() gRuns = gRuns + 1 "
         "gRestarted = StartListAction('Intro') end } }");
  ASSERT_TRUE(TAniList::StartAction("Intro", mList));
  EXPECT_FALSE(TAniList::StartAction("Intro", mList));  // still running
  EXPECT_FALSE(TAniList::StartAction("Missing", mList));
  // Kept only so it can be compared by address; it is never read after the pass.
  TAni* first = mList.GetAnis()[0];
  TAniList::Process(mList, 0, 0.1f);
  EXPECT_TRUE(LuaBool("gRuns == 1 and gRestarted == true"));
  ASSERT_EQ(Count(), 1);
  EXPECT_NE(mList.GetAnis()[0], first);
  EXPECT_FALSE(mList.GetAnis()[0]->IsFinished());
}

TEST_F(AniListTest, NestedPassesAndPassesOverALockedListDoNothing) {
  struct TNested : TCountingAni {
    bool Update(float dt) override {
      // A pass started from inside an update finds the list locked and does nothing, so this
      // update is counted once, not twice.
      TAniList::Process(*sList, 0, dt);
      return TCountingAni::Update(dt);
    }
  };
  auto* nested = new TNested;
  nested->SetDuration(10);
  nested->Resume();
  mList.Add(nested);
  TAniList::Process(mList, 0, 0.1f);
  EXPECT_EQ(nested->updates, 1);
}

TEST_F(AniListTest, ACommandWhoseGameWindowWasDestroyedEnds) {
  auto* cup = Add<TGameItem>(mStage, "cup");
  TAniMove* move = Push<TAniMove>(cup, 5);
  move->Start(cup, 10, 10, 5, false, false);
  Push<TAniMove>(Add<TWindowRGBA>(mStage, "lamp"), 5);
  // Deleting the item clears the move's target, as the next line checks.
  mStage->RemoveChild(cup);
  delete cup;  // as a hidden scene's items are
  EXPECT_EQ(move->GetTarget(), nullptr);
  TAniList::Process(mList, 0, 0.1f);  // the sanitizer watches
  // Of the two moves, only the lamp's is left; the move that lost its window ended during the
  // pass.
  EXPECT_EQ(Count(), 1);
}

TEST_F(AniListTest, SlotsHoldOneCommandPerWindowOrAction) {
  TWindow* door = Add<TWindow>(mStage, "door");
  TWindow* gate = Add<TWindow>(mStage, "gate");
  TAniMove* move = Push<TAniMove>(door);
  EXPECT_EQ(*TAniList::FindSlot(door, mList, false), move);
  EXPECT_EQ(TAniList::FindSlot(gate, mList, false), nullptr);
  // Asking with create set adds an empty slot for the gate, so the list now holds two entries.
  TAni** slot = TAniList::FindSlot(gate, mList, true);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(TAniList::FindSlot(gate, mList, false), slot);  // the empty slot
  *slot = new TAniShake;
  EXPECT_EQ(TAniList::FindActionSlot(mList, "Intro", false), nullptr);
  TAni** action = TAniList::FindActionSlot(mList, "Intro", true);
  EXPECT_EQ(*action, nullptr);
  // The empty action slot, the last entry added, is taken back out, so the tear down deletes only
  // real commands.
  mList.GetAnis().pop_back();
}

TEST_F(AniListTest, PredicatesStopRemoveAndFindInListOrder) {
  TGameItem* door = Add<TGameItem>(mStage, "door");
  TGameItem* gate = Add<TGameItem>(mStage, "gate");
  TAniShake* shake = Push<TAniShake>(door);
  TAniZoom* zoom = Push<TAniZoom>(gate);
  TAniFunc* func = Push<TAniFunc>(door);

  // 'transform' with target 'door' stops the door's shake but not the door's function command.
  EXPECT_TRUE(StopAniIn(&mList, Table("{ type = 'transform', target = 'door' }").get()));
  EXPECT_TRUE(shake->IsFinished());
  EXPECT_FALSE(func->IsFinished());
  EXPECT_FALSE(zoom->IsFinished());
  // Already finished commands still match.
  EXPECT_TRUE(StopAniIn(&mList, Table("{ type = 'shake', target = 'door' }").get()));
  EXPECT_FALSE(StopAniIn(&mList, Table("{ type = 'rotate', target = 'door' }").get()));
  EXPECT_FALSE(StopAniIn(&mList, Table("{ type = 'unknown', target = 'door' }").get()));

  EXPECT_FALSE(IsAniActiveIn(&mList, Table("{ type = 'shake', target = 'door' }").get()));
  EXPECT_TRUE(IsAniActiveIn(&mList, Table("{ type = 'zoom', target = 'gate' }").get()));

  // Matching on the target alone removes both of the door's commands, which leaves only the zoom.
  EXPECT_TRUE(RemoveAniIn(&mList, Table("{ target = 'door' }").get()));
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(mList.GetAnis()[0], zoom);
  EXPECT_FALSE(RemoveAniIn(&mList, Table("{ target = 'door' }").get()));
  // With no list there is nothing to remove.
  EXPECT_FALSE(RemoveAniIn(nullptr, Table("{ target = 'gate' }").get()));
}

TEST_F(AniListTest, DelayedCommandsRunOnceTheirGameTimeHasPassed) {
  // The negative delay is stored as a duration of 0, as the check below shows.
  TAniList::AddCommand(&mList, -3, "gRan = (gRan or 0) + 1");
  TAniList::AddCommand(&mList, 0.5f, "gLate = true");
  // With no list nothing is added, so the count stays at 2.
  TAniList::AddCommand(nullptr, 0, "gNever = true");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(mList.GetAnis()[0]->GetDuration(), 0.0f);
  // These commands are of the default kind, so pass 1 leaves them waiting.
  TAniList::Process(mList, 1, 1);  // the non-pausable pass leaves them
  EXPECT_TRUE(LuaBool("gRan == nil"));
  // After 0.4 s the zero-delay command has run, but the 0.5 s one has not.
  TAniList::Process(mList, 0, 0.4f);
  EXPECT_TRUE(LuaBool("gRan == 1 and gLate == nil"));
  ASSERT_EQ(Count(), 1);
  // Matching is on the exact text, so the uppercase text removes nothing.
  EXPECT_FALSE(TAniList::RemoveCommands("GLATE = TRUE", &mList));
  // 0.4 s plus 0.1 s reaches the 0.5 s delay, so gLate runs.
  TAniList::Process(mList, 0, 0.1f);
  EXPECT_TRUE(LuaBool("gLate == true and gRan == 1"));
  EXPECT_EQ(Count(), 0);

  // A description with "pausable" false runs in the non-pausable pass.
  auto* steady = new TAniCommand;
  ASSERT_TRUE(steady->Load(*Table("{ time = 0.5, command = 'gSteady = true', pausable = false }")));
  EXPECT_EQ(steady->GetPassKind(), 1);
  steady->Resume();
  mList.Add(steady);
  // Pass 0 skips the command even though 1 s is more than its 0.5 s delay.
  TAniList::Process(mList, 0, 1);
  EXPECT_TRUE(LuaBool("gSteady == nil"));
  TAniList::Process(mList, 1, 1);
  EXPECT_TRUE(LuaBool("gSteady == true"));

  TAniList::AddCommand(&mList, 1, "gLate = false");
  // With no list, RemoveCommands answers false.
  EXPECT_FALSE(TAniList::RemoveCommands("gLate = false", nullptr));
  EXPECT_TRUE(TAniList::RemoveCommands("gLate = false", &mList));
  EXPECT_EQ(Count(), 0);
}

TEST_F(AniListTest, SceneListsBelongToTheNearestImageWindowOrScene) {
  auto* image = Add<TImageWindow>(mStage, "map");
  auto* scene = Add<TISpyWindow>(image, "ispy");
  TWindow* item = Add<TWindow>(scene, "cup");
  TWindow* lamp = Add<TWindow>(Add<TWindow>(image, "shelf"), "lamp");
  // Each window gets the list of the nearest scene or image window above it. A scene window does
  // not get its own list, and the image window has no such window above it, so it gets none.
  EXPECT_EQ(GetSceneAniList(item), &scene->GetAniList());
  EXPECT_EQ(GetSceneAniList(lamp), &image->GetAniList());
  EXPECT_EQ(GetSceneAniList(scene), &image->GetAniList());
  EXPECT_EQ(GetSceneAniList(image), nullptr);
  EXPECT_EQ(GetSceneAniList(nullptr), nullptr);
}

TEST_F(AniListTest, ASavedListHoldsKindNamesAndRecordsButNoFunctions) {
  TWindow* door = Add<TWindow>(mStage, "door", 100, 0);
  auto* move = Push<TAniMove>(door, 2);
  move->Start(door, 10, 0, 2, false, false);
  // Half a second of elapsed time goes into the saved record.
  move->Update(0.5f);
  Push<TAniFunc>(door, -1);
  TBuffer buffer;
  TAniList::Save(buffer, mList);
  buffer.SetPosition(0);
  // The count covers both commands, the function command included.
  EXPECT_EQ(buffer.ReadInt(), 2);
  EXPECT_STREQ(buffer.ReadString().Data(), "class TAniMove");
  EXPECT_EQ(buffer.ReadInt(), TAni::kRecordTag);
  // Seeks to the last 18 bytes: a 4-byte length and the 14 characters of "class TAniFunc". Ending
  // there shows that the function command is saved as its kind name alone.
  buffer.SetPosition(buffer.GetSize() - 4 - 14);
  EXPECT_STREQ(buffer.ReadString().Data(), "class TAniFunc");
  EXPECT_EQ(buffer.GetPosition(), buffer.GetSize());

  TAniList loaded;
  // Loading appends: the shake stays at index 0 and the restored move lands at index 1. No
  // function command is restored, so the size is 2.
  loaded.Add(new TAniShake);  // kept
  buffer.SetPosition(0);
  ASSERT_TRUE(TAniList::Load(loaded, buffer));
  ASSERT_EQ(loaded.GetAnis().size(), 2u);
  auto* restored = dynamic_cast<TAniMove*>(loaded.GetAnis()[1]);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetTarget(), door);
  EXPECT_FLOAT_EQ(restored->GetElapsed(), 0.5f);
  EXPECT_FALSE(restored->IsFinished());
  EXPECT_FALSE(loaded.IsLocked());
}

TEST_F(AniListTest, ASaveFromARunningCommandLeavesItOut) {
  Push<TAniMove>(Add<TWindow>(mStage, "door"), 5);
  PushCommand("SaveList()");
  // This command is still waiting when the save runs.
  PushCommand("gOther = true", 5);
  // SaveList runs from the second command during the pass. The saved count of 2 (the move and the
  // waiting command) shows that the running command was left out.
  TAniList::Process(mList, 0, 0.1f);
  mSaved.SetPosition(0);
  EXPECT_EQ(mSaved.ReadInt(), 2);
  EXPECT_STREQ(mSaved.ReadString().Data(), "class TAniMove");
  TAniList loaded;
  mSaved.SetPosition(0);
  ASSERT_TRUE(TAniList::Load(loaded, mSaved));
  ASSERT_EQ(loaded.GetAnis().size(), 2u);
  EXPECT_STREQ(dynamic_cast<TAniCommand*>(loaded.GetAnis()[1])->GetCommand().Data(), "gOther = true");
}

TEST_F(AniListTest, SavedTargetsAreFoundAgainByKeyAmongWindowsOfOneName) {
  TWindow* left = Add<TWindow>(mStage, "left");
  TWindow* right = Add<TWindow>(mStage, "right");
  auto* leftCup = Add<TWindowRGBA>(left, "cup");
  auto* rightCup = Add<TWindowRGBA>(right, "cup");
  // The stored keys tell the two cups apart, although they share a name.
  leftCup->SetStoredKey(MakeWindowKey(leftCup));
  rightCup->SetStoredKey(MakeWindowKey(rightCup));
  Push<TAniShake>(rightCup);
  TBuffer buffer;
  TAniList::Save(buffer, mList);

  TAniList loaded;
  buffer.SetPosition(0);
  ASSERT_TRUE(TAniList::Load(loaded, buffer));
  EXPECT_EQ(loaded.GetAnis()[0]->GetTarget(), rightCup);

  // No window has the key any more: the nearest window of the name.
  rightCup->SetStoredKey(MakeWindowKey(leftCup));
  leftCup->SetStoredKey(TWindowKey());
  TAniList again;
  buffer.SetPosition(0);
  ASSERT_TRUE(TAniList::Load(again, buffer));
  EXPECT_EQ(again.GetAnis()[0]->GetTarget(), TWindow::FindChild(mScreen, "cup", -1));
  // No window of the name: no target.
  leftCup->SetName("mug");
  rightCup->SetName("mug");
  TAniList none;
  buffer.SetPosition(0);
  ASSERT_TRUE(TAniList::Load(none, buffer));
  EXPECT_EQ(none.GetAnis()[0]->GetTarget(), nullptr);
}

TEST_F(AniListTest, AnUnknownKindEndsTheLoadKeepingWhatWasRead) {
  Push<TAniMove>(Add<TWindow>(mStage, "door"));
  TBuffer buffer;
  TAniList::Save(buffer, mList);
  // A record of a kind the factory does not know is appended after the saved move.
  buffer.AppendString("class TAniQuake");
  buffer.AppendInt(TAni::kRecordTag);
  // The count says two.
  const std::int32_t two = 2;
  // The leading count is overwritten with 2 so that the load goes on to the unknown record.
  std::memcpy(const_cast<std::uint8_t*>(buffer.GetData()), &two, 4);
  TAniList loaded;
  buffer.SetPosition(0);
  mLog.Take();
  // The load fails but keeps the move it read before the unknown kind.
  EXPECT_FALSE(TAniList::Load(loaded, buffer));
  EXPECT_EQ(loaded.GetAnis().size(), 1u);
  EXPECT_TRUE(mLog.Contains("ERROR: TAniList::Load: unknown animation kind 'class TAniQuake'"));
}

}  // namespace
