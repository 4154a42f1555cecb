// The wheels mini-game inside a running game: meshing by peg distance and
// radii, the turn along the chain, drops on the middle pegs, a wheel dragged
// away, Done once, Skip with its fade, the release and press paths, the
// edge cases (no teeth, more than 32 wheels) and "SkipGame".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MiniGameTestSupport.h"
#include "game/session/DialogFunctions.h"
#include "game/base/TAni.h"

using VK50::TWindow;

namespace {

struct TWheelSpec {
  int width;
  int centreX;  // the peg: the home centre, at y = 300
  int userdata;
  bool atHome = true;
};

class WheelsTest : public MiniGameTest {
 protected:
  // A wheels dialog on the game with the wheels "it_wheel1" ... in order.
  TGameWheels* MakeWheels(const std::vector<TWheelSpec>& wheels, const std::string& keys = "") {
    std::string items;
    int index = 0;
    for (const TWheelSpec& w : wheels) {
      const int x0 = w.centreX - w.width / 2;
      const int y0 = 300 - w.width / 2;
      items += "GameItem { name = 'it_wheel" + std::to_string(++index) + "', state = 8, w = " +
               std::to_string(w.width) + ", h = " + std::to_string(w.width) + ", x0 = " + std::to_string(x0) +
               ", y0 = " + std::to_string(y0) + ", x = " + std::to_string(x0) +
               ", y = " + std::to_string(w.atHome ? y0 : 600) + ", userdata = " + std::to_string(w.userdata) +
               ", OnEndDrag = \"Note('end')\" }, ";
    }
    Build(mField, "Window { name = 'skip_wheels', w = 10, h = 10 }, GameWheels { name = 'wheels', show = true, "
                  "w = 1024, h = 768, OnDone = \"Note('done')\", " + keys + items + "}");
    return TGameWheels::Cast(Find("wheels"));
  }
  TGameItem* Wheel(int n) { return Item(("it_wheel" + std::to_string(n)).c_str()); }
  // Moves the wheel so that its centre is at the point.
  void Centre(TGameItem* wheel, int x, int y) { wheel->SetPosition(x - wheel->GetWidth() / 2, y - wheel->GetHeight() / 2); }
};

TEST_F(WheelsTest, NeighboursMeshOnlyWhenTheirRadiiOverlapThePegDistanceByZeroToTen) {
  struct Case {
    int driving, driven;
    bool meshes;
  };
  // Pegs 100 pixels apart: 60 + 48 - 100 = 8; 60 + 32 - 100 = -8; 60 + 62 - 100 = 22.
  const Case cases[] = {{120, 96, true}, {120, 64, false}, {120, 124, false}, {120, 80, true}, {120, 100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.driving) + " and " + std::to_string(c.driven));
    TGameWheels* wheels = MakeWheels({{c.driving, 200, 20}, {c.driven, 300, 10}});
    ASSERT_NE(wheels, nullptr);
    ASSERT_EQ(wheels->GetPegCount(), 2);
    EXPECT_FLOAT_EQ(wheels->GetDistance(0), 100.0f);
    Wheel(1)->SetAngle(1.0f);
    wheels->Update();
    EXPECT_EQ(wheels->IsDone(), c.meshes);
    EXPECT_FLOAT_EQ(Wheel(2)->GetAngle(), c.meshes ? -2.0f : 0.0f);
    mField->RemoveChild(wheels);
    delete wheels;
    if (TWindow* skip = Find("skip_wheels")) {
      skip->GetParent()->RemoveChild(skip);
      delete skip;
    }
    Notes();
  }
}

TEST_F(WheelsTest, TheChainTurnsAtTheToothRatioAlternatingDirectionUpToItsFirstGap) {
  TGameWheels* wheels = MakeWheels({{120, 100, 20}, {96, 200, 10}, {96, 290, 5}, {96, 380, 10}});
  ASSERT_EQ(wheels->GetPegCount(), 4);
  Wheel(1)->SetAngle(1.0f);
  wheels->Update();
  EXPECT_FLOAT_EQ(Wheel(2)->GetAngle(), -2.0f);
  EXPECT_FLOAT_EQ(Wheel(3)->GetAngle(), 4.0f);
  EXPECT_FLOAT_EQ(Wheel(4)->GetAngle(), -2.0f);
  EXPECT_TRUE(wheels->IsDone());
  EXPECT_EQ(Notes(), "done");

  // Dragged off its peg, the second wheel empties its slot and the wheels
  // after it stop following; the solved train never runs "OnDone" again.
  Centre(Wheel(2), 500, 500);
  Wheel(1)->SetAngle(0.5f);
  wheels->Update();
  EXPECT_EQ(wheels->GetSlot(1), nullptr);
  EXPECT_FLOAT_EQ(Wheel(3)->GetAngle(), 4.0f);
  Centre(Wheel(2), 200, 300);
  wheels->Update();
  EXPECT_EQ(wheels->GetSlot(1), nullptr) << "a slot is filled only by a drop";
  EXPECT_EQ(Notes(), "");
}

TEST_F(WheelsTest, ADrivenWheelWithoutTeethKeepsItsAngleAndStillMeshes) {
  TGameWheels* wheels = MakeWheels({{120, 100, 20}, {96, 200, 0}, {96, 290, 10}});
  Wheel(1)->SetAngle(1.0f);
  Wheel(2)->SetAngle(0.25f);
  wheels->Update();
  EXPECT_FLOAT_EQ(Wheel(2)->GetAngle(), 0.25f);
  EXPECT_FLOAT_EQ(Wheel(3)->GetAngle(), 0.0f) << "0 teeth drive nothing: -(0 / 10) x 0.25";
  EXPECT_TRUE(wheels->IsDone());
}

TEST_F(WheelsTest, OnlyFreeMiddlePegsTakeADroppedWheel) {
  TestSounds sounds({kPlacedSound});
  TGameWheels* wheels =
      MakeWheels({{120, 100, 20}, {96, 200, 10, false}, {96, 290, 10, false}, {96, 380, 10}});
  ASSERT_EQ(wheels->GetSlot(1), nullptr);
  ASSERT_EQ(wheels->GetSlot(2), nullptr);
  TGameItem* second = Wheel(2);
  TGameItem* third = Wheel(3);

  // Over the first and the last peg (the scene's fixed wheels): refused, the
  // wheel goes back to where it lay, with the end of the drag and the sound
  // all the same.
  const VK50::TRect secondRest = second->GetRect();
  const VK50::TRect thirdRest = third->GetRect();
  for (int centreX : {100, 380}) {
    Centre(second, centreX + 5, 305);
    Release(wheels, second);
    EXPECT_EQ(second->GetRect().left, secondRest.left) << centreX;
    EXPECT_EQ(second->GetRect().top, secondRest.top) << centreX;
    EXPECT_EQ(mField->GetCapturedItem(), nullptr);
    EXPECT_TRUE(TakeSound());
  }
  // Away from every peg it stays where dropped.
  Centre(second, 240, 400);
  Release(wheels, second);
  EXPECT_EQ(second->GetRect().left, 240 - 48);
  EXPECT_TRUE(TakeSound());
  EXPECT_EQ(Notes(), "end end end");
  EXPECT_EQ(wheels->GetSlot(0), Wheel(1)) << "the driving wheel's slot keeps it";

  // On peg 1 it snaps to the peg's centre; the third wheel cannot take it.
  Centre(second, 210, 290);
  Release(wheels, second);
  EXPECT_EQ(wheels->GetSlot(1), second);
  EXPECT_TRUE(TakeSound());
  EXPECT_EQ(second->GetRect().left, 200 - 48);
  EXPECT_EQ(second->GetRect().top, 300 - 48);
  Centre(third, 195, 300);
  Release(wheels, third);
  EXPECT_EQ(wheels->GetSlot(1), second);
  EXPECT_EQ(third->GetRect().left, thirdRest.left) << "a taken middle peg sends it back too";
  EXPECT_EQ(third->GetRect().top, thirdRest.top);
  Centre(third, 285, 295);
  Release(wheels, third);
  EXPECT_EQ(wheels->GetSlot(2), third);
  wheels->Update();
  EXPECT_TRUE(wheels->IsDone());
  // Solved: the wheels in the slots can no longer be dragged.
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(Wheel(n)->HasState(itOnlyDrag)) << n;
}

TEST_F(WheelsTest, LeavingTheLockInTheMiddleOfADragPutsTheWheelBack) {
  TGameWheels* wheels = MakeWheels({{120, 100, 20}, {96, 200, 10, false}, {96, 290, 10}});
  TGameItem* loose = Wheel(2);
  const VK50::TRect rest = loose->GetRect();
  mField->SetCapturedItem(loose);
  Centre(loose, 150, 420);
  wheels->FadeTo(0.0f, 0.0f);
  EXPECT_EQ(mField->GetCapturedItem(), nullptr);
  EXPECT_EQ(loose->GetRect().left, rest.left);
  EXPECT_EQ(loose->GetRect().top, rest.top);
  EXPECT_EQ(Notes(), "end");
}

TEST_F(WheelsTest, AReleaseWithoutADragOnlyItemDoesNothing) {
  TestSounds sounds({kPlacedSound});
  TGameWheels* wheels = MakeWheels({{120, 100, 20}, {96, 200, 10, false}, {96, 290, 10}});
  Wheel(2)->ApplyState(itOnlyDrag, 0);
  Centre(Wheel(2), 200, 300);
  Release(wheels, Wheel(2));
  EXPECT_EQ(wheels->GetSlot(1), nullptr);
  EXPECT_EQ(mField->GetCapturedItem(), Wheel(2)) << "still held";
  EXPECT_FALSE(TakeSound());
  EXPECT_EQ(Notes(), "");
  mField->SetCapturedItem(nullptr);
  EXPECT_TRUE(wheels->OnMouseUp({0, 0})) << "consumed with nothing held";
}

TEST_F(WheelsTest, DoneHidesTheButtonsAndRunsOnDoneOnce) {
  TGameWheels* wheels = MakeWheels({{120, 100, 20}, {96, 200, 10}});
  TWindow* skip = Find("skip_wheels");
  skip->SetFlag(VK50::kWindowVisible, true);
  wheels->Done();
  wheels->Done();
  wheels->Skip();
  EXPECT_EQ(Notes(), "done");
  EXPECT_FALSE(skip->GetFlags() & VK50::kWindowVisible);
  EXPECT_FALSE(Wheel(2)->HasState(itOnlyDrag));
}

TEST_F(WheelsTest, SkipFadesTheWheelsAwayFromHomeInOnTheirPegsAndLeavesTheTrainTurning) {
  TGameWheels* wheels =
      MakeWheels({{120, 100, 20}, {96, 200, 10, false}, {96, 290, 5}, {96, 380, 10}});
  TGameItem* second = Wheel(2);
  TGameItem* third = Wheel(3);
  SkipGame("wheels");
  EXPECT_TRUE(wheels->IsDone());
  EXPECT_EQ(Notes(), "done");
  EXPECT_EQ(second->GetRect().left, 200 - 48);
  EXPECT_EQ(second->GetRect().top, 300 - 48);
  EXPECT_EQ(wheels->GetSlot(1), second);
  EXPECT_EQ(wheels->GetSlot(2), third);
  // The wheel that jumped home fades in over half a second; the one at home
  // keeps its alpha.
  EXPECT_FLOAT_EQ(second->GetAlpha(), 0.0f);
  ASSERT_NE(second->GetFade(), nullptr);
  EXPECT_FLOAT_EQ(third->GetAlpha(), 1.0f);
  EXPECT_EQ(third->GetFade(), nullptr);
  EXPECT_FLOAT_EQ(second->GetFade()->GetTargetAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(second->GetFade()->GetDuration(), 0.5f);

  Wheel(1)->SetAngle(0.5f);
  wheels->Update();
  EXPECT_FLOAT_EQ(second->GetAngle(), -1.0f);
  EXPECT_FLOAT_EQ(third->GetAngle(), 2.0f);
  SkipGame("wheels");
  EXPECT_EQ(Notes(), "");
}

TEST_F(WheelsTest, APressUsesTheHeldItemThenHandsTheNameOverAsAString) {
  RunLua("function ItemUse(target, item) Note('use:' .. target .. ':' .. item) return false end");
  Build(mField, "GameWheels { name = \"it's \\\"w\\\"\", show = true, w = 100, h = 100 }");
  auto* wheels = TGameWheels::Cast(Find("it's \"w\""));
  ASSERT_NE(wheels, nullptr);
  EXPECT_TRUE(wheels->OnMouseDown({1, 1}));
  EXPECT_EQ(Notes(), "string:it's \"w\"");
  BuildLevel("GameItem { name = 'gear' }");
  mField->SetCapturedItem(Item("gear"));
  EXPECT_TRUE(wheels->OnMouseDown({1, 1}));
  EXPECT_EQ(Notes(), "use:it's \"w\":gear string:it's \"w\"");
  mField->SetCapturedItem(nullptr);
}

TEST_F(WheelsTest, WheelsAfterTheThirtySecondAreIgnoredWithALogLine) {
  std::vector<TWheelSpec> many;
  for (int i = 0; i < 34; ++i) many.push_back({20, 20 + 25 * i, 10});
  TGameWheels* wheels = MakeWheels(many);
  EXPECT_EQ(wheels->GetPegCount(), TGameWheels::kMaxWheels);
  EXPECT_TRUE(mLog.Contains("Warning: TGameWheels \"wheels\": only the first 32 wheels are used"));
  wheels->Update();
}

TEST_F(WheelsTest, WithoutWheelsNothingMeshesAndOnlySkipSolves) {
  TGameWheels* wheels = MakeWheels({});
  EXPECT_EQ(wheels->GetPegCount(), 0);
  wheels->Update();
  EXPECT_FALSE(wheels->IsDone());
  wheels->Skip();
  EXPECT_TRUE(wheels->IsDone());
}

}  // namespace
