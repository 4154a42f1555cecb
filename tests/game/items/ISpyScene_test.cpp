// A hidden-object scene in play: the text HUD's labels and colours, the
// contour HUD's image names, finding items by clicks (the found-item
// function, the game events in order, "OnDone" or "MiniGameDone", the back
// area), hints, the HUD effects, the scene's own clicks, showing and hiding.
#include <gtest/gtest.h>

#include "ISpyTestSupport.h"
#include "tests/common/LogCapture.h"
#include "game/base/GameFrameHooks.h"
#include "game/base/TAniList.h"
#include "core/gui/TText.h"
#include "core/render/TTextGraphic.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/fx/TFxEmitter.h"
#include "game/session/GameWindowTypes.h"
#include "game/items/ItemNameFunctions.h"
#include "game/ui/TLockScreen.h"
#include "game/base/DebugLines.h"
#include "tools/debug/TDebugWindow.h"

using namespace VK50;

namespace {

constexpr TColor kWaiting{0.531f, 0.738f, 0.783f, 1.0f};
constexpr TColor kHidden{0.531f, 0.738f, 0.0f, 1.0f};
constexpr TColor kFound{0.2655f, 0.369f, 0.3915f, 0.4f};

class ISpySceneTest : public ISpyTest {
 protected:
  TText* Slot(int k) const { return CastToText(TWindow::FindChild(mScene, TString::Printf("ITEM%d", k), 1)); }
  TColor SlotColour(int k) const {
    TText* text = Slot(k);
    return text != nullptr && text->GetGraphic() != nullptr ? text->GetGraphic()->GetColor() : TColor();
  }
  int PositionOf(const std::string& name) const {
    for (int i = 0; i < mScene->GetListCount(); ++i)
      if (mScene->GetListItem(i)->GetName() == TString(name.c_str())) return i;
    return -1;
  }
};

TEST_F(ISpySceneTest, TheTextHudShowsLabelsInWaitingHiddenAndFoundColours) {
  MakeScene(Trigger("t1", 90) + Linked(1, "t1") + Plain(2) + Slots(false));
  Show();
  ASSERT_EQ(mScene->GetListCount(), 3);
  for (int k = 0; k < 3; ++k) {
    const TGameItem* item = mScene->GetListItem(k);
    EXPECT_STREQ(Slot(k)->GetText().Data(), ItemApi::GetItemString(item->GetName(), kSceneName).Data());
    EXPECT_EQ(SlotColour(k), item->HasState(itHidden) ? kHidden : kWaiting) << k;
  }
  EXPECT_STREQ(Slot(3)->GetText().Data(), "");

  const int p0 = PositionOf("p0");
  ASSERT_TRUE(Find(Child("p0")));
  EXPECT_EQ(mScene->GetSlotOf(p0), -1);
  EXPECT_EQ(SlotColour(p0), kFound);
  // Without a string table the label is the name's readable form.
  EXPECT_STREQ(Slot(p0)->GetText().Data(), "P0") << "a found item keeps its label";

  // The hidden item shown: its label turns to the waiting colour.
  const int l0 = PositionOf("l0");
  Child("l0")->SetAlpha(1.0f, 0.0f);
  EXPECT_EQ(SlotColour(l0), kWaiting);
}

// The contour HUD calls the game's "UpdateISpyHudImages" when it draws and
// once a found item's picture has followed its fade; a game that leaves the
// hook out gets the same HUD and no error line.
TEST_F(ISpySceneTest, TheContourHudShowsContoursAndAFoundItemsPictureAfterTheFade) {
  // The delayed calls go to the main scene's list, run here by hand.
  TAniList mainScene;
  struct TRestore {
    decltype(GetGameFrameHooks().mainSceneAniList) saved = GetGameFrameHooks().mainSceneAniList;
    ~TRestore() { GetGameFrameHooks().mainSceneAniList = saved; }
  } restore;
  GetGameFrameHooks().mainSceneAniList = [&mainScene] { return &mainScene; };
  // The game's binding, which this fixture does not register.
  RunLua("function SetItemImageFullPath(name, path) gPicture = path end");
  for (const bool hook : {true, false}) {
    LogCapture log;
    RunLua(hook ? "gHudUpdates = 0 function UpdateISpyHudImages() gHudUpdates = gHudUpdates + 1 end"
                : "gHudUpdates = 0 UpdateISpyHudImages = nil");
    MakeScene(Trigger("t1", 90) + Linked(1, "t1") + Plain(2) + Slots(true), "isContours = true");
    Show();
    ASSERT_TRUE(mScene->IsContours());
    EXPECT_TRUE(LuaBool(hook ? "gHudUpdates == 1" : "gHudUpdates == 0")) << hook;
    for (int k = 0; k < mScene->GetListCount(); ++k) {
      const TGameItem* item = mScene->GetListItem(k);
      const TGameItem* slot = Child("ITEM" + std::to_string(k));
      const std::string file = std::string(item->GetName().Data()) + ".png";
      EXPECT_STREQ(slot->GetImageName().Data(),
                   ("scene/items/contours/" + std::string(item->HasState(itHidden) ? "hidden/" : "") + file).c_str());
    }

    const int p1 = PositionOf("p1");
    ASSERT_TRUE(Find(Child("p1")));
    EXPECT_TRUE(mScene->IsSlotDone(mScene->GetSlotOf(p1)));
    // The slot fades out; its picture and the hook follow as delayed calls.
    TGameItem* slot = Child("ITEM" + std::to_string(mScene->GetSlotOf(p1)));
    EXPECT_NE(slot->GetFade(), nullptr);
    EXPECT_TRUE(LuaBool(hook ? "gHudUpdates == 1" : "gHudUpdates == 0")) << hook;
    for (int ms = 0; ms <= 1000 * TISpyWindow::kHudStepSeconds; ms += 20) {
      TAniList::Process(mainScene, kNonPausablePass, 0.02f);
      TAniList::Process(mainScene, kPausablePass, 0.02f);
    }
    EXPECT_TRUE(LuaBool(hook ? "gHudUpdates == 2" : "gHudUpdates == 0")) << hook;
    EXPECT_EQ(LuaTextOf(Lua(), "gPicture"), "scene/items/p1.png");
    // A redraw hides the done slot.
    mScene->UpdateHud();
    EXPECT_TRUE(slot->HasState(itHidden));
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    Hide();
    mScene->GetParent()->RemoveChild(mScene);
    mManager->SafeDestroyWindow(mScene);
    mainScene.DeleteAll();
  }
}

TEST_F(ISpySceneTest, FindingEveryItemReportsEachThenFinishesWithOnDone) {
  RunLua("gFound = {} function ISpyItemFound(name) gFound[#gFound + 1] = name end");
  auto* debug = Add<TDebugWindow>(mScreen, "DebugWindow");
  SetDebugLineSink(&TDebugWindow::AddLine);
  MakeScene(Plain(2) + Slots(false) + "Window { name = 'sceneBackArea', w = 600, h = 400 },",
            "OnDone = 'gDone = true'");
  Show();
  EXPECT_EQ(Events(), "ISpyStarted ISpyEntered");
  ClearEvents();
  TWindow* backArea = TWindow::FindChild(mScene, "sceneBackArea", 1);

  ASSERT_TRUE(Child("p1")->OnMouseDown({5, 5}));
  EXPECT_EQ(backArea->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(mScene->GetPendingEliminations(), 1);
  ASSERT_TRUE(WaitFound(Child("p1")));
  EXPECT_NE(backArea->GetFlags() & kWindowVisible, 0u);
  EXPECT_EQ(mScene->GetPendingEliminations(), 0);
  EXPECT_EQ(Events(), "ISpyItemFound");
  EXPECT_FALSE(LuaBool("gDone"));
  // An item that is not on the list (the background) is refused.
  EXPECT_FALSE(Child("background_fake")->Locate());

  ASSERT_TRUE(Find(Child("p0")));
  EXPECT_EQ(LuaTextOf(Lua(), "table.concat(gFound, ' ')"), "p1 p0");
  EXPECT_EQ(Events(), "ISpyItemFound ISpyItemFound ISpyFinished");
  EXPECT_TRUE(LuaBool("gDone"));
  EXPECT_EQ(mScene->GetFoundCount(), TISpyWindow::kMaxItems);
  // The debug overlay keeps the last lines.
  std::vector<std::string> lines;
  for (int i = 0; i < TDebugWindow::kLineCount; ++i) lines.emplace_back(debug->GetLine(i).Data());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Found: p0"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Found count: 2"), lines.end());
}

TEST_F(ISpySceneTest, WithoutOnDoneTheGameHearsMiniGameDoneAndTheLocalItemHides) {
  RunLua("function MiniGameDone(name) gDone = name end");
  MakeScene(Plain(3) + Slots(false));
  mScene->SetNameText(TISpyWindow::kLocalItemName, "p2");
  Show();
  ClearEvents();
  RunLua("SkipISpy('ISpyTest')");
  EXPECT_EQ(LuaTextOf(Lua(), "gDone"), "ISpyTest");
  EXPECT_TRUE(Child("p2")->HasState(itHidden));
  EXPECT_EQ(Events(), "ISpyFinished");
}

TEST_F(ISpySceneTest, HintsPointAtTheFirstOpenItemOrTheTriggerOfAHiddenOne) {
  MakeScene(Trigger("t1", 90) + Linked(1, "t1", 0) + Slots(false));
  // Just the hidden item: its trigger is the hint, with its sparkle offset.
  Show();
  ASSERT_EQ(ListNames(), std::vector<std::string>{"l0"});
  const TRect t = Child("t1")->GetRect();
  const TPoint trigger{t.left + 10, t.top + 10};
  EXPECT_EQ(mScene->GetHintPosition(), trigger);
  auto table = Table("{}");
  ASSERT_TRUE(mScene->GetHintItem(*table));
  EXPECT_EQ(LuaTextOf(Lua(), "gTable.targetName .. ',' .. gTable.targetTrigger"), "l0,t1");
  EXPECT_TRUE(LuaBool("gTable.targetPos.x == " + std::to_string(trigger.x) +
                      " and gTable.targetPos.y == " + std::to_string(trigger.y)));

  // Everything found: no hint.
  mScene->Finish();
  Child("l0")->ApplyState(itIspyEliminate, 1);
  EXPECT_EQ(mScene->GetHintPosition(), (TPoint{-1000, -1000}));
  auto none = Table("{}");
  EXPECT_FALSE(mScene->GetHintItem(*none));
}

TEST_F(ISpySceneTest, AVisibleHintTargetAddsItsSparkleOffset) {
  MakeScene(Item("p0", itAvailable, 0, "sparkle_x = 3.7, sparkle_y = -2") + Slots(false));
  Show();
  auto table = Table("{}");
  ASSERT_TRUE(mScene->GetHintItem(*table));
  EXPECT_TRUE(LuaBool("gTable.targetPos.x == 23 and gTable.targetPos.y == 18 and gTable.targetTrigger == nil"));
  EXPECT_EQ(mScene->GetHintPosition(), (TPoint{20, 20}));
}

TEST_F(ISpySceneTest, HudEffectsTakeTheEmittersInTurnAndTheSlotCentreIsOnScreen) {
  for (int i = 1; i <= 5; ++i) Add<TFxEmitter>(mScreen, TString::Printf("ISpyHUDFx_%d", i).Data());
  MakeScene(Plain(3) + Slots(false));
  Show();
  TGameItem* first = mScene->GetListItem(0);
  mScene->ShowHudFx(first);
  mScene->ShowHudFx(first);  // the same item again: nothing
  mScene->ShowHudFx(mScene->GetListItem(1));
  auto* fx1 = TFxEmitter::Cast(TWindow::FindChild(mScreen, "ISpyHUDFx_1", -1));
  auto* fx2 = TFxEmitter::Cast(TWindow::FindChild(mScreen, "ISpyHUDFx_2", -1));
  auto* fx3 = TFxEmitter::Cast(TWindow::FindChild(mScreen, "ISpyHUDFx_3", -1));
  EXPECT_TRUE(fx1->IsActive() && fx2->IsActive());
  EXPECT_FALSE(fx3->IsActive());
  EXPECT_EQ(fx1->GetRect().left, first->GetRect().left + 10);

  // Slot 0 lies at (0, 360) in the scene, the scene at the game's origin.
  const TRect screen = mScene->GetScreenRect();
  EXPECT_EQ(mScene->GetHudSlotCenter(first), (TPoint{screen.left + 24, screen.top + 370}));
  EXPECT_EQ(mScene->GetHudSlotCenter(Child("background_fake")), (TPoint{0, 0}));
}

TEST_F(ISpySceneTest, AClickOnTheSceneGivesTheHeldItemBackAndCountsForTheLockScreen) {
  auto* lock = Add<TLockScreen>(mScreen, "LockScreen", 0, 0, 1024, 768);
  MakeScene(Plain(1) + Slots(false));
  Show();
  // A drag-only item in hand is given back by ending its drag.
  TGameItem* held = Add<TGameItem>(mStage, "held", 0, 0, 10, 10);
  held->SetState(itOnlyDrag);
  mGame->SetCapturedItem(held);
  EXPECT_TRUE(mScene->OnMouseDown({300, 300}));
  EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
  EXPECT_EQ(lock->GetClickCount(), 1);
  EXPECT_EQ(lock->GetClickPoint(), (TPoint{300, 300}));
  // A found item clears the count.
  ASSERT_TRUE(Find(Child("p0")));
  EXPECT_EQ(lock->GetClickCount(), 0);
  EXPECT_TRUE(mScene->OnMouseUp({300, 300}));
  EXPECT_TRUE(mScene->OnMouseMove({300, 300}));
}

TEST_F(ISpySceneTest, ShowingAndHidingBuildAndDestroyTheItemsAndSendTheirEvents) {
  RunLua("gLoaded = 0");
  MakeScene(Plain(3) + Slots(false), "OnLoaded = function() gLoaded = gLoaded + 1 end");
  EXPECT_EQ(mScene->GetFlags() & kWindowVisible, 0u) << "not enabled until shown";
  Show();
  EXPECT_TRUE(mScene->AreItemsCreated());
  EXPECT_NE(Child("background_fake"), nullptr);
  EXPECT_EQ(Child("background_fake")->GetWidth(), 600);
  EXPECT_TRUE(LuaBool("IsISpyContours == false and gLoaded == 1"));
  Hide();
  EXPECT_FALSE(mScene->AreItemsCreated());
  EXPECT_EQ(mScene->GetListCount(), 0);
  EXPECT_EQ(mScene->GetFlags() & kWindowVisible, 0u);
  mManager->DestroyPendingWindows();
  EXPECT_EQ(Child("p0"), nullptr);
  Show();
  // The start event comes once; entering and leaving each time.
  EXPECT_EQ(Events(), "ISpyStarted ISpyEntered ISpyExited ISpyEntered");
  EXPECT_EQ(mScene->GetListCount(), 3);
}

}  // namespace
