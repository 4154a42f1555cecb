// The debug drawing of hit shapes, read back in pixels: circles and polygon
// outlines in opaque green, in a 2D block of their own or in the caller's.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "core/render/TRenderer.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/TShapeHitTestEntity.h"

using namespace VK50;

namespace {

class ShapeDrawTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    lua_State* state = mWindows->script->GetState();
    ASSERT_EQ(luaL_dostring(state, "gShapes = { { type = 0, radius = 20, center = { x = 50, y = 50 } }, "
                                   "{ type = 2, { x = 100, y = 100 }, { x = 180, y = 100 }, { x = 180, y = 180 }, "
                                   "{ x = 100, y = 180 } } }"),
              0);
    lua_getglobal(state, "gShapes");
    TLuaTable table(state);
    mShapes.ReadShapes(table);
    ASSERT_EQ(mShapes.GetShapeCount(), 2);
  }
  void TearDown() override {
    mShapes.ClearShapes();
    mWindows.reset();
    RenderTest::TearDown();
  }

  std::unique_ptr<TestWindows> mWindows;
  TShapeHitTestEntity mShapes;
};

TEST_F(ShapeDrawTest, ShapesAreDrawnInOpaqueGreen) {
  // Exact colours: the lines are drawn unblended and untextured. A line's
  // last pixel may be left out, so the checks stay inside the edges.
  for (bool ownBlock : {true, false}) {
    SCOPED_TRACE(ownBlock);
    const auto pixels = DrawFrame([&] {
      if (ownBlock) {
        mShapes.DrawShapes();
        EXPECT_FALSE(mRenderer->IsIn2d());
      } else {
        T2dDrawScope scope;
        mShapes.DrawShapes();
        EXPECT_TRUE(mRenderer->IsIn2d());
      }
    });
    // The polygon's top edge lies on a pixel boundary: the row above or
    // below it may be the one lit.
    EXPECT_TRUE(pixels.At(140, 99) == 0xff00ff00u || pixels.At(140, 100) == 0xff00ff00u);
    EXPECT_EQ(pixels.At(180, 140), 0xff00ff00u);  // its right edge
    EXPECT_EQ(pixels.At(140, 140), 0xff000000u);  // outlines only
    EXPECT_EQ(pixels.At(50, 50), 0xff000000u);
    int green = 0;
    for (int y = 25; y <= 75; ++y) {
      for (int x = 25; x <= 75; ++x) green += pixels.At(x, y) == 0xff00ff00u ? 1 : 0;
    }
    EXPECT_GT(green, 60);  // the circle's outline, about 2 pi x 20 pixels
  }
}

}  // namespace
