// The hidden-object scene with reveal polygons: reading "<name>Polygons"
// (limits, odd numbers, missing or malformed tables), containment, the
// covers, a chain of reveals through the items' swaps, each polygon revealed
// once.
#include <gtest/gtest.h>

#include "ISpyTestSupport.h"

using namespace VK50;

namespace {

class ISpyRevealTest : public ISpyTest {
 protected:
  TISpyWindowBW* MakeRevealScene(const std::string& polygons, const std::string& children) {
    RunLua("ISpyTestPolygons = " + polygons);
    MakeScene(children + Slots(false), "", "ISpyWindowBW");
    return TISpyWindowBW::Cast(mScene);
  }
  // A swapping item (its swap image showing) centred on the point.
  static std::string Swapper(const std::string& name, int cx, int cy) {
    return "GameItem { name = '" + name + "', state = 1, x = " + std::to_string(cx - 10) +
           ", y = " + std::to_string(cy - 10) + ", w = 20, h = 20, swapimage = 'img/swap', swaped = true },";
  }
  static std::string Cover(int k) {
    return "GameItem { name = 'it_back_" + std::to_string(k) + "', state = 1, x = 0, y = 0, w = 600, h = 400 },";
  }
};

TEST_F(ISpyRevealTest, ContainmentIsStrictlyInsideACounterClockwiseRegion) {
  TISpyWindowBW* scene = MakeRevealScene(
      "{ {0, 0, 0, 10, 10, 10, 10, 0}, {0, 0, 10, 0, 10, 10, 0, 10}, {}, {1, 1, 9, 1}, {5, 5} }", "");
  ASSERT_EQ(scene->GetPolygonCount(), 5);
  struct Case {
    int polygon;
    TPoint point;
    bool inside;
  };
  const Case cases[] = {
      {0, {5, 5}, true},     {0, {0, 5}, false},  // on an edge
      {0, {11, 5}, false},   {1, {5, 5}, false},  // listed the other way round
      {2, {-50, 900}, true},                       // no points: everything
      {3, {5, 1}, false},    {4, {5, 5}, false},   // fewer than three points: nothing
      {9, {5, 5}, false},                          // no such polygon
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene->ContainsPoint(c.polygon, c.point), c.inside) << c.polygon << " " << c.point.x << "," << c.point.y;
  }
}

TEST_F(ISpyRevealTest, AtMostTenPolygonsOfEightPointsAndAnOddNumberPairsWithZero) {
  std::string polygons = "{ {1, 2, 3}, {1,1, 2,2, 3,3, 4,4, 5,5, 6,6, 7,7, 8,8, 9,9}, 'not a table'";
  for (int i = 0; i < 10; ++i) polygons += ", {}";
  TISpyWindowBW* scene = MakeRevealScene(polygons + " }", "");
  ASSERT_EQ(scene->GetPolygonCount(), TISpyWindowBW::kMaxPolygons);
  const auto& odd = scene->GetPolygon(0);
  ASSERT_EQ(odd.count, 2);
  EXPECT_EQ(odd.points[1], (TPoint{3, 0}));
  const auto& nine = scene->GetPolygon(1);
  EXPECT_EQ(nine.count, TISpyWindowBW::kMaxPoints);
  EXPECT_EQ(nine.points[7], (TPoint{8, 8}));
  EXPECT_EQ(scene->GetPolygon(2).count, 0) << "the entry that is not a table gives none";
}

TEST_F(ISpyRevealTest, AMissingOrMalformedTableGivesNoPolygons) {
  for (const char* table : {"nil", "42", "'text'", "{ 1, 2, 3 }"}) {
    TISpyWindowBW* scene = MakeRevealScene(table, "");
    EXPECT_EQ(scene->GetPolygonCount(), 0) << table;
    scene->RevealAt({5, 5});
    scene->GetParent()->RemoveChild(scene);
    mManager->SafeDestroyWindow(scene);
  }
  // Huge numbers stay in range.
  TISpyWindowBW* scene = MakeRevealScene("{ {1e300, -1e300, 0/0, 5} }", "");
  EXPECT_EQ(scene->GetPolygon(0).points[0].x, 2147483647);
  EXPECT_EQ(scene->GetPolygon(0).points[1].x, 0);
}

TEST_F(ISpyRevealTest, ASwapRevealsItsPolygonWhoseItemsRevealTheNextOnce) {
  // Polygon 0 around (50, 50); polygon 1 around (150, 50); polygon 2 apart.
  const std::string polygons =
      "{ {0, 0, 0, 100, 100, 100, 100, 0}, {100, 0, 100, 100, 200, 100, 200, 0},"
      "  {300, 300, 300, 390, 390, 390, 390, 300} }";
  TISpyWindowBW* scene = MakeRevealScene(
      polygons, Cover(1) + Cover(2) + Cover(3) + Swapper("a", 50, 50) + Swapper("b", 99, 50) +
                    Swapper("c", 150, 50) + Swapper("d", 150, 60) + Swapper("far", 350, 350));
  Show();
  ASSERT_EQ(scene->GetPolygonCount(), 3);
  // The cover at (0,0) 600x400 has its centre in no polygon's inside.
  Child("a")->StartSwapBack(1.0f);
  EXPECT_TRUE(scene->IsRevealed(0));
  EXPECT_FALSE(scene->IsRevealed(1)) << "b's centre (99, 50) lies in polygon 0 only";
  EXPECT_NE(Child("it_back_1")->GetFade(), nullptr);
  EXPECT_EQ(Child("it_back_2")->GetFade(), nullptr);

  // c reveals polygon 1, which starts d's swap: d reveals nothing more.
  Child("c")->StartSwapBack(1.0f);
  EXPECT_TRUE(scene->IsRevealed(1));
  EXPECT_NE(Child("it_back_2")->GetFade(), nullptr);
  EXPECT_FALSE(scene->IsRevealed(2));
  EXPECT_EQ(Child("it_back_3")->GetFade(), nullptr);

  // A revealed polygon stays revealed; its cover is not faded again.
  Child("it_back_1")->CancelFade();
  scene->RevealAt({50, 50});
  EXPECT_EQ(Child("it_back_1")->GetFade(), nullptr);
}

TEST_F(ISpyRevealTest, ARevealWithoutACoverOrWithAPlainWindowAsCoverStillStartsTheSwaps) {
  TISpyWindowBW* scene = MakeRevealScene("{ {0, 0, 0, 100, 100, 100, 100, 0}, {} }",
                                         "Window { name = 'it_back_2', w = 10, h = 10 }," + Swapper("a", 50, 50));
  Show();
  scene->Reveal(0);
  scene->Reveal(1);
  EXPECT_TRUE(scene->IsRevealed(0) && scene->IsRevealed(1));
}

TEST_F(ISpyRevealTest, TheRevealSceneIsAHiddenObjectScene) {
  TISpyWindowBW* scene = MakeRevealScene("{}", Plain(3));
  EXPECT_EQ(TISpyWindow::Cast(scene), scene);
  EXPECT_EQ(TISpyWindowBW::Cast(MakeScene(Plain(1))), nullptr);
  EXPECT_STREQ(scene->GetClassName().Data(), "TISpyWindowBW");
}

}  // namespace
