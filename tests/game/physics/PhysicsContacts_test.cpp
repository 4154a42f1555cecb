// Contact callbacks (the six kinds and which fixture comes first, unnamed
// bodies, end contacts from a disabled body, calls Box2D forbids during a
// step) and walls that hold from both sides.
#include "game/physics/TPhysicsContactListener.h"

#include <gtest/gtest.h>

#include <string>

#include "PhysicsTestSupport.h"

namespace {

// Rec(label) makes a contact callback that appends "label:body.fixture/body.fixture", naming its
// two fixtures in the order it receives them. The Lua Count counts exact matches in gHits.
class ContactTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    RunLua("gHits = {} "
           "function Rec(label) return function(a, b) "
           "  gHits[#gHits + 1] = label .. ':' .. a:GetBody():GetName() .. '.' .. a:GetName() .. '/' .. "
           "    b:GetBody():GetName() .. '.' .. b:GetName() end end "
           "function Count(hit) local n = 0 for _, h in ipairs(gHits) do if h == hit then n = n + 1 end end "
           "  return n end");
  }
  // The hit is placed inside single quotes in Lua, so it must not contain any.
  int Count(const std::string& hit) { return std::stoi(LuaText("Count('" + hit + "')")); }
  // Counts the records whose first prefix.size() characters equal the prefix.
  int CountPrefix(const std::string& prefix) {
    RunLua("gN = 0 for _, h in ipairs(gHits) do if h:sub(1, " + std::to_string(prefix.size()) + ") == '" + prefix +
           "' then gN = gN + 1 end end");
    return std::stoi(LuaText("gN"));
  }
};

// A named ball falls on the named floor's fixture "top"; an unnamed ball
// falls on its fixture "side".
const char* kDrop =
    "world = { bodies = { "
    "  { name = 'ball', type = 2, position = { x = 200, y = 240 }, "
    "    fixtures = { { name = 'b', restitution = 0, shape = { type = 0, radius = 10 } } } }, "
    "  { type = 2, position = { x = 500, y = 240 }, shapes = { { type = 0, radius = 10 } } }, "
    "  { name = 'floor', position = { x = 200, y = 300 }, fixtures = { "
    "    { name = 'top', shape = { type = 2, hx = 100, hy = 10 } }, "
    "    { name = 'side', shape = { type = 2, hx = 50, hy = 10, center = { x = 300, y = 0 } } } } } } }, ";

// The named ball's bottom starts at 250 and the floor's top box rises to 290, so the ball lands
// within the run; the side box, offset 300 to x 500, lies under the unnamed ball. Entries without
// a function in call, such as 'x' and call = 5, record nothing. The ten hits are the eight listed,
// one any and one ghost. A condition fixes which fixture comes first, and a body name that matches
// no body, ghost, acts like no condition.
TEST_F(ContactTest, EachKindFiresForItsContactsWithItsFixtureFirst) {
  MakeField(std::string(kDrop) +
            "onBeginContact = { 'x', { call = 5 }, { call = Rec('any') }, { call = Rec('ball'), { body = 'ball' } }, "
            "  { call = Rec('floor'), { body = 'floor' } }, "
            "  { call = Rec('top'), { body = 'floor', fixture = 'top' } }, "
            "  { call = Rec('b2f'), { body = 'ball' }, { body = 'floor', fixture = 'top' } }, "
            "  { call = Rec('f2b'), { body = 'floor', fixture = 'top' }, { body = 'ball' } }, "
            "  { call = Rec('pair'), { body = 'ball' }, { body = 'floor' } }, "
            "  { call = Rec('fpair'), { body = 'floor', fixture = 'top' }, { body = 'ball', fixture = 'b' } }, "
            "  { call = Rec('second'), 'none', { body = 'floor', fixture = 'top' } }, "
            "  { call = Rec('ghost'), { body = 'ghost' } }, "
            "  { call = Rec('side'), { body = 'floor', fixture = 'side' } } }");
  TPhysicsField* field = TPhysicsField::Cast(VK50::TWindow::FindChild(mScreen, "field", -1));
  // 1.5 seconds of steps is enough for both balls to fall and come to rest.
  Run(field, 1.5f);
  const char* expected[] = {"ball:ball.b/floor.top", "floor:floor.top/ball.b", "top:floor.top/ball.b",
                            "b2f:floor.top/ball.b",  "f2b:floor.top/ball.b",   "pair:ball.b/floor.top",
                            "fpair:floor.top/ball.b", "second:floor.top/ball.b"};
  for (const char* hit : expected) EXPECT_EQ(Count(hit), 1) << hit;
  // Without a condition: Box2D's order, one of the two.
  EXPECT_EQ(Count("any:ball.b/floor.top") + Count("any:floor.top/ball.b"), 1);
  EXPECT_EQ(Count("ghost:ball.b/floor.top") + Count("ghost:floor.top/ball.b"), 1);
  // The unnamed ball rests on "side" and never calls.
  EXPECT_EQ(CountPrefix("side"), 0);
  // Ten hits in all means each begin callback fired exactly once.
  EXPECT_EQ(std::stoi(LuaText("#gHits")), 10);
  // At the end, both balls are still touching something.
  EXPECT_GT(field->GetWorld().GetContactCount(), 1);
}

// Nothing ends while the ball rests. Disabling it ends its contact at once, and the callback runs
// during SetActive itself.
TEST_F(ContactTest, DisablingABodyEndsItsContacts) {
  TPhysicsField* field = MakeField(std::string(kDrop) + "onEndContact = { { call = Rec('end'), { body = 'ball' } } }");
  Run(field, 1.5f);
  EXPECT_EQ(std::stoi(LuaText("#gHits")), 0);
  RunLua("box2d.world.field.bodies.ball:SetActive(false)");
  EXPECT_EQ(Count("end:ball.b/floor.top"), 1);
  EXPECT_EQ(std::stoi(LuaText("#gHits")), 1);
}

// The callback moves, disables and stops the ball during a step, while Box2D's world is locked.
// All three calls are ignored, so the callback fires only once and the ball stays enabled at x 200
// pixels, which is 2 in Box2D units.
TEST_F(ContactTest, CallsForbiddenDuringAStepAreIgnored) {
  TPhysicsField* field = MakeField(
      std::string(kDrop) +
      "onBeginContact = { { call = function(a, b) local body = a:GetBody() "
      "  body:SetTransform({ x = 0, y = 0 }, 45); body:SetActive(false); body:SetLinearVelocity({ x = 0, y = 0 }) "
      "  gCalled = (gCalled or 0) + 1 end, { body = 'ball' } } }");
  Run(field, 1.5f);
  EXPECT_TRUE(LuaBool("gCalled == 1"));
  b2Body* ball = field->FindBody("ball");
  EXPECT_TRUE(ball->IsEnabled());
  EXPECT_NEAR(ball->GetPosition().x, 2, 1e-3);
  // The floor's top at 300 - 10 = 290, less the radius 10, puts the centre at 280 pixels, which is
  // 2.8.
  EXPECT_NEAR(ball->GetPosition().y, 2.8f, 0.02f);  // resting on the floor
}

// Walls of both kinds stop a ball from either side.
TEST_F(ContactTest, ChainsAndEdgesHoldFromBothSides) {
  // All three walls lie along y 400 and span x 250, where the ball falls: an open chain, a closed
  // triangle loop and a single edge.
  const char* walls[] = {"{ type = 3, { x = 0, y = 0 }, { x = 500, y = 0 }, { x = 1000, y = 0 } }",
                         "{ type = 3, loop = true, { x = 0, y = 0 }, { x = 1000, y = 0 }, { x = 500, y = -200 } }",
                         "{ type = 1, { x = 0, y = 0 }, { x = 1000, y = 0 } }"};
  int n = 0;
  for (const char* wall : walls) {
    // For side 1, the ball starts 100 pixels above the wall with gravity down; for side -1, it
    // starts 100 pixels below with gravity up.
    for (int side : {-1, 1}) {
      // Each field needs its own name, f1 to f6.
      const std::string name = "f" + std::to_string(++n);
      // From above with gravity down, from below with gravity up.
      TPhysicsField* field = MakeField(
          "world = { gravity = { x = 0, y = " + std::to_string(side * 980) + " }, bodies = { "
          "  { name = 'wall', position = { x = 0, y = 400 }, shapes = { " + std::string(wall) + " } }, "
          "  { name = 'ball', type = 2, position = { x = 250, y = " + std::to_string(400 - side * 100) + " }, "
          "    shapes = { { type = 0, radius = 10 } } } } }",
          name);
      Run(field, 2);
      // Multiplying by 100 turns the Box2D position back into pixels.
      const float y = field->FindBody("ball")->GetPosition().y * 100;
      // The ball of radius 10 should stop with its centre 10 pixels from the wall on its own side,
      // within 1.5 pixels: 390 from above, 410 from below.
      EXPECT_NEAR(y, 400 - side * 10, 1.5f) << wall << " side " << side;
    }
  }
}

}  // namespace
