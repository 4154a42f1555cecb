// Animation commands and the list operations on them: stop, remove and find
// through predicates, delayed commands, actions that run once at a time, the
// path point block, saved lists (damaged ones refused), and the item setters
// a function animation binds around its call.
#include "game/core/TAniList.h"

#include <cmath>
#include <memory>
#include <string>

#include "GameWindowFixture.h"
#include "core/foundation/TBuffer.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/core/GameAniFunctions.h"
#include "game/core/TAni.h"
#include "game/core/TAniFactory.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using namespace VK50;

namespace {

// Gives each test one TAniList, into which the tests push animations directly.
class AniListTest : public GameWindowTest {
 protected:
  // Creates an animation of type A aimed at the window (null for commands), resumes it so it is
  // running, and adds it to the list. The test keeps the raw pointer to inspect it later.
  template <typename A>
  A* Push(TWindow* target) {
    auto* ani = new A;
    ani->SetTarget(target);
    ani->Resume();
    mList.Add(ani);
    return ani;
  }
  TAniCommand* PushCommand(const char* text) {
    auto* command = Push<TAniCommand>(nullptr);
    command->SetCommand(text);
    return command;
  }
  // Evaluates the Lua text into the global gTable, pushes it, and wraps the stack top as a
  // TLuaTable; the list predicates take these tables.
  std::unique_ptr<TLuaTable> Table(const std::string& text) {
    RunLua("gTable = " + text);
    lua_getglobal(Lua(), "gTable");
    return std::make_unique<TLuaTable>(Lua());
  }

  TAniList mList;
};

// With a duration of 1, updates of 0.25 and then 1.0 add up to 1.25, which clamps to progress 1
// and finishes. A looped animation instead wraps 1.25 to an elapsed time of 0.25. With no duration
// set, even a zero update gives progress 1.
TEST(Ani, ProgressClampsLoopsKeepingTheOvershootAndStops) {
  TAniMove move;
  move.SetDuration(1);
  move.Resume();
  move.Update(0.25f);
  EXPECT_FLOAT_EQ(move.GetProgress(), 0.25f);
  move.Update(1.0f);
  EXPECT_FLOAT_EQ(move.GetProgress(), 1.0f);
  EXPECT_TRUE(move.IsFinished());

  TAniMove looped;
  looped.SetDuration(1);
  looped.SetLooped(true);
  looped.Resume();
  looped.Update(1.25f);
  EXPECT_FALSE(looped.IsFinished());
  EXPECT_FLOAT_EQ(looped.GetElapsed(), 0.25f);

  TAniMove instant;
  instant.Resume();
  instant.Update(0);
  EXPECT_FLOAT_EQ(instant.GetProgress(), 1.0f);
  EXPECT_TRUE(instant.IsFinished());
}

TEST_F(AniListTest, PredicatesStopRemoveAndFindInListOrder) {
  TGameItem* door = Add<TGameItem>(mScreen, "door");
  TGameItem* gate = Add<TGameItem>(mScreen, "gate");
  TAniShake* shake = Push<TAniShake>(door);
  TAniZoom* zoom = Push<TAniZoom>(gate);
  TAniFunc* func = Push<TAniFunc>(door);

  // 'transform' matches the shake on the door but not the function animation on the same door or
  // the zoom on the gate.
  EXPECT_TRUE(StopAniIn(&mList, Table("{ type = 'transform', target = 'door' }").get()));
  EXPECT_TRUE(shake->IsFinished());
  EXPECT_FALSE(func->IsFinished());
  EXPECT_FALSE(zoom->IsFinished());
  // A type that matches nothing, or an unknown type, returns false rather than matching every
  // animation.
  EXPECT_FALSE(StopAniIn(&mList, Table("{ type = 'rotate', target = 'door' }").get()));
  EXPECT_FALSE(StopAniIn(&mList, Table("{ type = 'unknown', target = 'door' }").get()));

  // Active: found and not finished.
  EXPECT_FALSE(IsAniActiveIn(&mList, Table("{ type = 'shake', target = 'door' }").get()));
  EXPECT_TRUE(IsAniActiveIn(&mList, Table("{ type = 'zoom', target = 'gate' }").get()));

  // Matching by target alone removes both door animations (the stopped shake and the function),
  // leaving only the zoom. A second removal finds nothing, and a null list returns false.
  EXPECT_TRUE(RemoveAniIn(&mList, Table("{ target = 'door' }").get()));
  ASSERT_EQ(mList.GetAnis().size(), 1u);
  EXPECT_EQ(mList.GetAnis()[0], zoom);
  EXPECT_FALSE(RemoveAniIn(&mList, Table("{ target = 'door' }").get()));
  EXPECT_FALSE(RemoveAniIn(nullptr, Table("{ target = 'gate' }").get()));
}

TEST_F(AniListTest, FindingSkipsEmptyPlaces) {
  ASSERT_NE(mList.FindAction("Intro", true), nullptr);  // an empty place
  TAniCommand* command = PushCommand("Go()");
  TNamedAniPredicate<TAniCommand> predicate;
  predicate.SetName("Go()");
  // The empty place made by FindAction comes first in the list but is skipped, so the command is
  // the first match.
  EXPECT_EQ(TAniList::FindFirstMatching(predicate, mList), command);
  EXPECT_TRUE(TAniList::StopMatching(mList, predicate));
  EXPECT_TRUE(TAniList::RemoveMatching(mList, predicate));
  // After the command is removed, only the empty place is left.
  EXPECT_EQ(mList.GetAnis().size(), 1u);
}

TEST_F(AniListTest, DelayedCommandsRunTheirTextOnceTheDelayRanOut) {
  // A negative delay is stored as 0. Adding to a null list adds nothing, hence two entries.
  TAniList::AddCommand(&mList, -2, "gRan = (gRan or 0) + 1");
  TAniList::AddCommand(&mList, 0.5f, "gLate = true");
  TAniList::AddCommand(nullptr, 0, "gNever = true");
  ASSERT_EQ(mList.GetAnis().size(), 2u);
  auto* now = dynamic_cast<TAniCommand*>(mList.GetAnis()[0]);
  auto* late = dynamic_cast<TAniCommand*>(mList.GetAnis()[1]);
  EXPECT_EQ(now->GetDelay(), 0.0f);
  EXPECT_FALSE(now->IsFinished());
  now->Update(0);
  // 0.4 s is short of the 0.5 s delay, so only the immediate command has run; the next 0.1 s
  // reaches the delay.
  late->Update(0.4f);
  EXPECT_TRUE(LuaBool("gRan == 1 and gLate == nil"));
  EXPECT_TRUE(now->IsFinished());
  late->Update(0.1f);
  EXPECT_TRUE(LuaBool("gLate == true"));

  // A null list returns false, and matching the text is case-sensitive.
  EXPECT_FALSE(TAniList::RemoveCommands("gLate = true", nullptr));
  EXPECT_TRUE(TAniList::RemoveCommands("gLate = true", &mList));
  EXPECT_FALSE(TAniList::RemoveCommands("GLATE = TRUE", &mList));
  ASSERT_EQ(mList.GetAnis().size(), 1u);
  EXPECT_EQ(mList.GetAnis()[0], now);
}

TEST_F(AniListTest, AnActionRunsOnceAtATimeAndAFinishedOneIsReplacedInPlace) {
  PushCommand("First()");
  // The action is appended after "First()", at index 1, before "Last()" is pushed.
  ASSERT_TRUE(TAniList::StartAction("Intro", mList));
  PushCommand("Last()");
  TAni* running = mList.GetAnis()[1];
  // While the action runs, a second start is refused and the same object stays in place.
  EXPECT_FALSE(TAniList::StartAction("Intro", mList));
  EXPECT_EQ(mList.GetAnis()[1], running);
  EXPECT_FALSE(running->IsFinished());

  running->Stop();
  // Once stopped, the action is replaced in its own slot, index 1, so the list still has three
  // entries.
  EXPECT_TRUE(TAniList::StartAction("Intro", mList));
  ASSERT_EQ(mList.GetAnis().size(), 3u);
  auto* fresh = dynamic_cast<TAction*>(mList.GetAnis()[1]);
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh->GetTableName().Data(), "Intro");
  EXPECT_FALSE(fresh->IsFinished());
}

TEST_F(AniListTest, CommandsTakenOutWhileTheListIsBusyLiveUntilItIsNot) {
  TAniCommand* command = PushCommand("Go()");
  mList.SetBusy(true);
  // With the list busy, the command leaves the list but is not freed. FlushRemoved frees it only
  // after busy is cleared.
  EXPECT_TRUE(TAniList::RemoveCommands("Go()", &mList));
  EXPECT_TRUE(mList.IsEmpty());
  command->Stop();  // still alive: the sanitizer would report it otherwise
  mList.SetBusy(false);
  mList.FlushRemoved();
}

TEST(AniPathMove, ThePointBlockIsACountAndTwelveBytesAPoint) {
  TAniPathMove saved;
  saved.GetPoints() = {{1, 2, 0}, {3, 4, 0.5f}, {5, 6, 1}};
  TBuffer buffer;
  saved.WritePoints(buffer);
  // The block is a 4-byte count plus three points of 12 bytes each.
  EXPECT_EQ(buffer.GetSize(), 4 + 36);

  TAniPathMove loaded;
  // Loading over five existing points leaves three, so ReadPoints replaces the points rather than
  // appending to them.
  loaded.GetPoints().resize(5);
  buffer.SetPosition(0);
  ASSERT_TRUE(loaded.ReadPoints(buffer));
  ASSERT_EQ(loaded.GetPoints().size(), 3u);
  EXPECT_EQ(loaded.GetPoints()[2].y, 6.0f);
  EXPECT_EQ(loaded.GetPoints()[1].time, 0.5f);

  // Counts that do not fit the bytes left leave the path as it was.
  const struct {
    std::int32_t count;
    int extraBytes;
  } damaged[] = {{-1, 0}, {2, 12}, {0x7fffffff, 36}, {TAniPathMove::kMaxSavedPoints + 1, 0}};
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.count);
    TBuffer bad;
    bad.AppendInt(d.count);
    for (int i = 0; i < d.extraBytes; ++i) bad.AppendByte(0);
    bad.SetPosition(0);
    EXPECT_FALSE(loaded.ReadPoints(bad));
    EXPECT_EQ(loaded.GetPoints().size(), 3u);
  }
}

TEST_F(AniListTest, SavedListsComeBackByKindAndDamagedOnesAreRefused) {
  TGameItem* door = Add<TGameItem>(mScreen, "door");
  TAniCommand* command = PushCommand("Go()");
  command->SetDelay(2);
  auto* path = Push<TAniPathMove>(door);
  path->GetPoints() = {{1, 2, 3}};
  ASSERT_TRUE(TAniList::StartAction("Intro", mList));
  TBuffer buffer;
  // The saved list holds the delayed command, the path move and the "Intro" action, in that order.
  mList.Serialize(buffer);

  TAniList loaded;
  buffer.SetPosition(0);
  ASSERT_TRUE(loaded.Deserialize(buffer));
  ASSERT_EQ(loaded.GetAnis().size(), 3u);
  EXPECT_STREQ(dynamic_cast<TAniCommand*>(loaded.GetAnis()[0])->GetCommand().Data(), "Go()");
  EXPECT_EQ(dynamic_cast<TAniCommand*>(loaded.GetAnis()[0])->GetDelay(), 2.0f);
  auto* loadedPath = dynamic_cast<TAniPathMove*>(loaded.GetAnis()[1]);
  ASSERT_NE(loadedPath, nullptr);
  // The path's target comes back as the same door window.
  EXPECT_EQ(loadedPath->GetTarget(), door);
  EXPECT_EQ(loadedPath->GetPoints().size(), 1u);
  EXPECT_NE(dynamic_cast<TAction*>(loaded.GetAnis()[2]), nullptr);

  // Every cut of the saved bytes is refused with a log line and an empty
  // list; so is a huge count.
  for (int size = 0; size < buffer.GetSize(); size += 3) {
    SCOPED_TRACE(size);
    TBuffer cut;
    cut.AppendBytes(buffer.GetData(), size);
    cut.SetPosition(0);
    EXPECT_FALSE(loaded.Deserialize(cut));
    EXPECT_TRUE(loaded.IsEmpty());
  }
  TBuffer huge;
  // 0x40000000 is the 1073741824 commands named in the log line.
  huge.AppendInt(0x40000000);
  huge.SetPosition(0);
  mLog.Take();
  EXPECT_FALSE(loaded.Deserialize(huge));
  EXPECT_TRUE(mLog.Contains("ERROR: TAniList::Deserialize: damaged animation list (1073741824 commands)"));
}

class ItemSetterTest : public AniListTest {
 protected:
  // Defines gSetters, wraps it as the function animation's callback aimed at the window, and runs
  // it with a single 0.02 s update.
  void Call(TWindow* target, const std::string& body) {
    RunLua("function gSetters() " + body + " end");
    lua_getglobal(Lua(), "gSetters");
    TAniFunc func;
    func.SetFunction(new TLuaFunction(Lua()));
    func.SetTarget(target);
    func.Resume();
    func.Update(0.02f);
  }
};

TEST_F(ItemSetterTest, AFunctionAnimationSetsItsItemThroughTheSetters) {
  TGameItem* door = Add<TGameItem>(mScreen, "door");
  Call(door, "gThis = thisItem SetThisItemAlpha(-0.5) SetThisItemAngle(180) SetThisItemZoom('2') "
             "SetThisItemShift(3, 4, 5)");
  EXPECT_TRUE(LuaBool("gThis == 'door'"));
  // A negative alpha is taken as its absolute value, 180 degrees becomes pi radians, and the
  // string '2' is read as the zoom 2.
  EXPECT_FLOAT_EQ(door->GetAlpha(), 0.5f);
  EXPECT_NEAR(door->GetAngle(), 3.1415927f, 1e-6);
  EXPECT_FLOAT_EQ(door->GetZoom(), 2.0f);
  EXPECT_FLOAT_EQ(door->GetShiftX(), 3.0f);
  EXPECT_FLOAT_EQ(door->GetShiftY(), 4.0f);
  // Outside the call the setters are gone, so nothing can reach the item.
  EXPECT_TRUE(LuaBool("SetThisItemAlpha == nil and SetThisItemShift == nil"));

  // An alpha of 2 is kept without clamping, a zoom of 'x' reads as 0, and a shift with no
  // arguments sets 0.
  Call(door, "SetThisItemAlpha(2) SetThisItemZoom('x') SetThisItemShift()");
  EXPECT_FLOAT_EQ(door->GetAlpha(), 2.0f);
  EXPECT_FLOAT_EQ(door->GetZoom(), 0.0f);
  EXPECT_FLOAT_EQ(door->GetShiftX(), 0.0f);

  // An extended item has no shift setter.
  TGameItemEx* wheel = Add<TGameItemEx>(mScreen, "wheel");
  // -0.25 becomes 0.25, and 90 degrees becomes pi / 2.
  Call(wheel, "SetThisItemAlpha(-0.25) SetThisItemAngle(90) gNoShift = SetThisItemShift == nil");
  EXPECT_FLOAT_EQ(wheel->GetAlpha(), 0.25f);
  EXPECT_NEAR(wheel->GetAngle(), 3.1415927f / 2, 1e-6);
  EXPECT_TRUE(LuaBool("gNoShift"));

  // Another window gets no setters at all.
  Call(Add<TWindow>(mScreen, "plain"), "gNone = SetThisItemAlpha == nil");
  EXPECT_TRUE(LuaBool("gNone"));
}

}  // namespace
