// Hit shapes of game items: circles, polygons and boxes from the "shapes"
// description, entries that make no shape skipped, and items without or with
// an empty "shapes".
#include "game/base/TShapeHitTestEntity.h"

#include <string>

#include "AniTestSupport.h"
#include "game/base/TWindowRGBA.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using namespace VK50;

namespace {

// The fixture registers the GameItem and GameItemEx window types with the script, which lets the
// dialog text built by Make name them.
class ShapeTest : public AniTest {
 protected:
  void SetUp() override {
    AniTest::SetUp();
    mScript->RegisterWindowType("GameItem", &GameItem);
    mScript->RegisterWindowType("GameItemEx", &GameItemEx);
  }
  // Make builds a 100 x 100 item through a Lua dialog under a fresh name ("item1", "item2", ...),
  // appends keys inside the item's table (so keys must start with a comma), then finds the item
  // under the screen by that name; the dynamic_cast gives null when no such child exists or it is
  // of another type.
  template <typename Item = TGameItem>
  Item* Make(const std::string& keys, const char* type = "GameItem") {
    const std::string name = "item" + std::to_string(++mCount);
    RunLua("MakeDialog { " + std::string(type) + " { name = '" + name + "', w = 100, h = 100" + keys + " } }");
    return dynamic_cast<Item*>(TWindow::FindChild(mScreen, name.c_str(), -1));
  }
  int mCount = 0;
};

TEST_F(ShapeTest, CirclesAndPolygonsHoldTheirPoints) {
  TGameItem* item = Make(", shapes = { { type = 0, radius = 10, center = { x = 20, y = 20 } }, "
                         "{ type = 2, { x = 50, y = 0 }, { x = 60, y = 0 }, { x = 60, y = 10 } }, "
                         "{ type = 2, hx = 5, hy = 5, center = { x = 80, y = 80 }, angle = 45 } }");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetShapeCount(), 3);
  // Worked cases: (20, 25) is 5 from the circle's center and (29.9, 20) is 9.9, both inside radius
  // 10, while (35, 20) is 15 away; in the triangle a point is inside when y <= x - 50, so (58, 2)
  // is in and (52, 8) is out; turned by 45 degrees the 5 x 5 half-size box is a diamond |dx| +
  // |dy| <= 7.07 around (80, 80), holding (80, 86) at 6 but not (85, 85) at 10.
  const struct {
    float x, y;
    bool hit;
  } points[] = {{20, 25, true}, {35, 20, false}, {58, 2, true},  {52, 8, false},
                {80, 86, true}, {85, 85, false}, {0, 0, false}, {29.9f, 20, true}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(item->HitTest(p.x, p.y), p.hit);
  }
  EXPECT_TRUE(item->HitTestPoint(21, 21));

  // A spline item reads its shapes too.
  auto* spline = Make<TGameItemEx>(", shapes = { { radius = 4 } }", "GameItemEx");
  ASSERT_NE(spline, nullptr);
  EXPECT_TRUE(spline->HitTestVec2(TVec2(1, 1)));
}

TEST_F(ShapeTest, WithoutShapesOrWithAnEmptyListNothingIsHit) {
  TGameItem* none = Make("");
  EXPECT_FALSE(none->HasShapeList());
  EXPECT_FALSE(none->HitTest(0, 0));
  // A "shapes" value that is a string counts as no list at all, while an empty table below counts
  // as a list with zero shapes.
  TGameItem* notTable = Make(", shapes = 'circle'");
  EXPECT_FALSE(notTable->HasShapeList());
  TGameItem* empty = Make(", shapes = {}");
  EXPECT_TRUE(empty->HasShapeList());
  EXPECT_EQ(empty->GetShapeCount(), 0);
  EXPECT_FALSE(empty->HitTest(0, 0));
}

TEST_F(ShapeTest, EntriesThatMakeNoShapeAreSkipped) {
  TGameItem* item = Make(
      ", shapes = { 'x', 7, { type = 1, { x = 0, y = 0 }, { x = 9, y = 9 } }, { type = 3 }, { type = 9 }, "
      "{ type = 2, { x = 0, y = 0 }, { x = 5, y = 5 }, { x = 10, y = 10 } }, "
      "{ type = 2, { x = 0, y = 0 }, { x = 5, y = 5 } }, "
      "{ type = 2, {x=0,y=0},{x=1,y=0},{x=2,y=0},{x=3,y=1},{x=3,y=2},{x=2,y=3},{x=1,y=3},{x=0,y=2},{x=0,y=1} }, "
      "{ type = 2 }, { type = 0, radius = 3 } }");
  // The circle and the edge: an edge is kept but never holds a point.
  EXPECT_EQ(item->GetShapeCount(), 2);
  // (1, 1) falls in the radius 3 circle, (9, 9) is the edge's end point and (5, 5) lies on the
  // skipped collinear polygon.
  EXPECT_TRUE(item->HitTest(1, 1));
  EXPECT_FALSE(item->HitTest(9, 9));
  EXPECT_FALSE(item->HitTest(5, 5));  // not the 1 x 1 box a flat polygon would give

  // DeleteShapes empties the list but keeps it, so HasShapeList stays true; only ClearShapes drops
  // the list itself.
  item->DeleteShapes();
  EXPECT_TRUE(item->HasShapeList());
  EXPECT_FALSE(item->HitTest(1, 1));
  item->ClearShapes();
  EXPECT_FALSE(item->HasShapeList());
}

}  // namespace
