// The box2d Lua module: create functions and their argument errors, the
// world table following the fields, read-only tables, the field, body and
// fixture objects' methods in pixels and degrees, fixture numbering, and
// objects that outlive their field.
#include "game/physics/Box2dModule.h"

#include <gtest/gtest.h>

#include <string>

#include "PhysicsTestSupport.h"
#include "tests/common/MetamethodCases.h"
#include "core/foundation/TScalar.h"

namespace {

// SetUp defines Near in Lua to compare numbers within 1e-3, because values pass through float and
// through a scale between pixels and Box2D units.
class ModuleTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    RunLua("function Near(a, b) return a - b < 1e-3 and b - a < 1e-3 end");
  }
  // The message of the error the Lua text raises, or "<none>".
  std::string ErrorOf(const std::string& text) {
    // The text runs inside a function body under pcall, so it may hold several statements. The
    // result is then read back from the globals gOk and gErr.
    RunLua("gOk, gErr = pcall(function() " + text + " end)");
    return LuaBool("gOk") ? "<none>" : LuaText("gErr");
  }
};

// Each create function returns the very table it is given and sets its type field: static 0,
// dynamic 2, circle 0, polygon 2, edge 1, chain 3 and friction joint 9. A fixture gets no type.
// Calling with nothing or with a number raises Lua's standard "table expected" argument error.
TEST_F(ModuleTest, CreateFunctionsTagTheTableTheyAreGiven) {
  const struct {
    const char* function;
    const char* type;
  } cases[] = {
      {"createStaticBody", "0"},  {"createDynamicBody", "2"},  {"createFixture", "nil"},
      {"createCircleShape", "0"}, {"createPolygonShape", "2"}, {"createEdgeShape", "1"},
      {"createChainShape", "3"},  {"createFrictionJoint", "9"},
  };
  for (const auto& c : cases) {
    const std::string call = std::string("box2d.") + c.function;
    // Lua's == on tables compares references, so this checks identity, not equal contents.
    EXPECT_TRUE(LuaBool("(function() local t = {} return " + call + "(t) == t end)()")) << c.function;
    EXPECT_EQ(LuaText(call + "({}).type"), c.type) << c.function;
    const std::string error = ErrorOf(call + "()");
    EXPECT_NE(error.find("table expected, got no value"), std::string::npos) << error;
    EXPECT_NE(ErrorOf(call + "(5)").find("table expected, got number"), std::string::npos) << c.function;
  }
  // box2d.debug returns no values at all, not even nil.
  EXPECT_EQ(LuaText("select('#', box2d.debug({}))"), "0");
}

TEST_F(ModuleTest, TheModuleAndItsWorldTableAreReadOnly) {
  // The functions are the table's own keys; everything else is refused.
  RunLua("box2d.other = 1; box2d.world = 2; box2d.world.x = 3");
  // None of the three assignments takes effect: no new key is added, world is not replaced, and
  // world gains no key.
  EXPECT_TRUE(LuaBool("box2d.other == nil and type(box2d.world) == 'table'"));
  EXPECT_TRUE(LuaBool("box2d.world.x == nil"));
}

// box2d.world.field exists only while a field exists. It is a userdata whose metatable is the same
// on every access.
TEST_F(ModuleTest, TheWorldTableFollowsTheFieldsLife) {
  EXPECT_TRUE(LuaBool("box2d.world.field == nil"));
  TPhysicsField* field = MakeField("world = { gravity = { x = 0, y = 980 } }");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(LuaText("type(box2d.world.field)"), "userdata");
  EXPECT_EQ(LuaText("getmetatable(box2d.world.field) == getmetatable(box2d.world.field)"), "true");
  RunLua("gField = box2d.world.field");
  // The description's 980 reaches Lua as about 9.8, a float widened to a double. SetGravity then
  // takes its value unscaled, so y 10 becomes Box2D's 10.
  EXPECT_EQ(LuaText("gField:GetGravity().y"), "9.8000001907349");
  RunLua("gField:SetGravity({ y = 10 })");
  EXPECT_EQ(field->GetGravity(), b2Vec2(0, 10));
  // ShowDebugDraw(true) followed by ToggleDebugDraw() leaves debug drawing off.
  RunLua("gField:SetAllowSleeping(false); gField:ShowDebugDraw(true); gField:ToggleDebugDraw()");
  EXPECT_FALSE(field->GetAllowSleeping());
  EXPECT_FALSE(field->IsDebugDraw());
  EXPECT_TRUE(LuaBool("gField:GetAllowSleeping() == false"));

  // Once the field is gone, world.field reads nil again, though gField still holds the old
  // userdata.
  DestroyField();
  EXPECT_TRUE(LuaBool("box2d.world.field == nil"));
  // A field object whose field is gone does nothing and answers nothing.
  EXPECT_EQ(ErrorOf("gField:SetGravity({ y = 1 }); gField:WakeAllBodies(); gField:AttachEntity('a', 'b', {})"),
            "<none>");
  // GetGravity on the detached object returns no values.
  EXPECT_EQ(LuaText("select('#', gField:GetGravity())"), "0");
}

// The description has a dynamic ball at (200, 300) with two shapes, one named core, and three
// fixtures: an unnamed circle, the circle rim and an unnamed three-point chain. It also has a
// static wall at (10, 20) with a box, a second body also named wall, and an unnamed body.
const char* kBodies =
    "world = { gravity = { x = 0, y = 0 }, bodies = { "
    "  { name = 'ball', type = 2, position = { x = 200, y = 300 }, "
    "    shapes = { { type = 0, radius = 10 }, { type = 0, radius = 5, name = 'core' } }, "
    "    fixtures = { { shape = { type = 0, radius = 3 } }, { name = 'rim', shape = { type = 0, radius = 12 } }, "
    "                 { shape = { type = 3, { x = 0, y = 0 }, { x = 50, y = 0 }, { x = 50, y = 50 } } } } }, "
    "  { name = 'wall', position = { x = 10, y = 20 }, shapes = { { type = 2, hx = 5, hy = 5 } } }, "
    "  { name = 'wall', position = { x = 30, y = 40 } }, "
    "  { position = { x = 50, y = 60 } } } }";

TEST_F(ModuleTest, BodiesAreNamedAndTheirTableIsReadOnly) {
  MakeField(kBodies);
  RunLua("gField = box2d.world.field; gBall = gField.bodies.ball");
  EXPECT_EQ(LuaText("gBall:GetName()"), "ball");
  // Two bodies share the name wall, and the one found has x 10, the first listed.
  EXPECT_TRUE(LuaBool("Near(gField.bodies.wall:GetPosition().x, 10)"));
  // getmetatable returning true means the metatable has a __metatable field set to true, so
  // scripts cannot reach or replace it.
  EXPECT_TRUE(LuaBool("getmetatable(gBall) == true"));
  RunLua("gField.bodies.other = gBall");
  EXPECT_TRUE(LuaBool("gField.bodies.other == nil"));
  // The unnamed body cannot be reached under the empty name.
  EXPECT_TRUE(LuaBool("gField.bodies[''] == nil"));
  // A body passed where a field is expected is refused.
  EXPECT_NE(ErrorOf("gField.GetGravity(gBall)").find("bad argument #1"), std::string::npos);
}

// On the Lua side, positions and linear velocities are in pixels and angles in degrees; they are
// divided by 100 or turned into radians for Box2D. Angular velocity passes through unchanged: 2
// in, 2 out.
TEST_F(ModuleTest, BodyMethodsWorkInPixelsAndDegrees) {
  TPhysicsField* field = MakeField(kBodies);
  b2Body* ball = field->FindBody("ball");
  RunLua("gBall = box2d.world.field.bodies.ball; gWall = box2d.world.field.bodies.wall");
  EXPECT_TRUE(LuaBool("Near(gBall:GetPosition().x, 200) and Near(gBall:GetPosition().y, 300)"));
  RunLua("gBall:SetTransform({ x = 0, y = 0 }, 90)");
  // 90 degrees reaches Box2D as pi / 2 radians.
  EXPECT_NEAR(ball->GetAngle(), VK50::kPi / 2, 1e-6);
  EXPECT_TRUE(LuaBool("Near(gBall:GetAngle(), 90)"));
  EXPECT_EQ(ball->GetPosition(), b2Vec2(0, 0));

  RunLua("gBall:SetLinearVelocity({ x = 150 }); gBall:SetAngularVelocity(2)");
  // 150 pixels per second is 1.5 in Box2D units.
  EXPECT_FLOAT_EQ(ball->GetLinearVelocity().x, 1.5f);
  EXPECT_TRUE(LuaBool("Near(gBall:GetLinearVelocity().x, 150)"));
  EXPECT_EQ(LuaText("gBall:GetAngularVelocity()"), "2");
  RunLua("gWall:SetLinearVelocity({ x = 150 })");
  // The wall is static, and Box2D ignores a velocity set on a static body, so it still reads 0.
  EXPECT_EQ(LuaText("gWall:GetLinearVelocity().x"), "0");

  RunLua("gBall:SetLinearDamping(0.5); gBall:SetAngularDamping(-3); gBall:SetFixedRotation(true)");
  EXPECT_EQ(LuaText("gBall:GetLinearDamping()"), "0.5");
  // A negative angular damping is stored as 0.
  EXPECT_EQ(LuaText("gBall:GetAngularDamping()"), "0");
  EXPECT_TRUE(LuaBool("gBall:IsFixedRotation()"));

  RunLua("gBall:SetAwake(false)");
  EXPECT_FALSE(ball->IsAwake());
  // In Box2D, putting a body to sleep clears its velocity.
  EXPECT_EQ(ball->GetLinearVelocity(), b2Vec2(0, 0));
  RunLua("gBall:ApplyForceToCenter({ x = 100 }, false)");  // asleep, not woken: unchanged
  EXPECT_FALSE(ball->IsAwake());
  // The last argument wakes the body, so the impulse takes effect and the velocity turns positive.
  RunLua("gBall:ApplyLinearImpulse({ x = 100 }, gBall:GetPosition(), true)");
  EXPECT_TRUE(ball->IsAwake());
  EXPECT_GT(ball->GetLinearVelocity().x, 0);
  RunLua("gBall:ApplyTorque(1, true); gBall:ApplyAngularImpulse(1, true); "
         "gBall:ApplyForce({ x = 1 }, { x = 0, y = 0 }, true)");
  RunLua("gBall:SetActive(false)");
  EXPECT_FALSE(ball->IsEnabled());
  // SetActive(false) disables the body in Box2D but leaves it awake.
  EXPECT_TRUE(LuaBool("gBall:IsActive() == false and gBall:IsAwake() == true"));
}

// On the ball, shapes are numbered before fixtures. The unnamed 10-radius shape is 1, the named
// core takes no number, and the unnamed 3-radius fixture is 2. rim takes no number, and the chain,
// though it is two edges in Box2D, is 3 as a single entry. An unnamed fixture's name is the empty
// string.
TEST_F(ModuleTest, UnnamedFixturesAreNumberedInOrderAndNamedOnesFoundByName) {
  MakeField(kBodies);
  RunLua("gFixtures = box2d.world.field.bodies.ball.fixtures");
  // Shapes before fixtures; named ones take no number; a chain is one.
  EXPECT_EQ(LuaText("gFixtures[1]:GetName() .. '|' .. gFixtures.core:GetName() .. '|' .. gFixtures.rim:GetName()"),
            "|core|rim");
  EXPECT_TRUE(LuaBool("gFixtures[2] ~= nil and gFixtures[3] ~= nil and gFixtures[4] == nil"));
  EXPECT_TRUE(LuaBool("gFixtures[0] == nil"));
  // Fixtures made from shapes keep Box2D's own default friction of 0.2, shown as a float widened
  // to a double. Fixtures from fixture entries get the description default of 1.
  EXPECT_EQ(LuaText("gFixtures[1]:GetFriction() .. ',' .. gFixtures[2]:GetFriction()"), "0.20000000298023,1");
  // Unlike a body's metatable, a fixture's metatable is visible as a table.
  EXPECT_TRUE(LuaBool("type(getmetatable(gFixtures[1])) == 'table'"));
  RunLua("gFixtures[1].someField = 1");
  // Assigning a new field to a fixture object stores nothing.
  EXPECT_TRUE(LuaBool("gFixtures[1].someField == nil"));
  // GetBody gives back the same object as bodies.ball.
  EXPECT_TRUE(LuaBool("gFixtures[1]:GetBody() == box2d.world.field.bodies.ball"));
}

// A description or vector whose metamethod fails while a physics method
// reads it (or while a create function tags it) leaves the world as it was
// and ends the call with that Lua error, from the main state and from inside
// a coroutine, which a yield can no longer suspend half-way.
TEST_F(ModuleTest, AValueWhoseMetamethodFailsLeavesTheWorldAsItWasAndEndsTheCall) {
  MakeField(kBodies);
  // State() joins the ball's position, velocity and angular velocity, the gravity and the chain's
  // category bits into one string, so a single comparison checks the world is unchanged.
  RunLua("gField = box2d.world.field; gBall = gField.bodies.ball; gChain = gBall.fixtures[3]; "
         "gZero = { x = 0, y = 0 } "
         "function Check(ok, e) gMade = tostring(ok) .. ' ' .. tostring(e) end "
         "function State() local p, v, g = gBall:GetPosition(), gBall:GetLinearVelocity(), gField:GetGravity() "
         "  return table.concat({ p.x, p.y, v.x, v.y, gBall:GetAngularVelocity(), g.x, g.y, "
         "                        gChain:GetFilterData().categoryBits }, ' ') end");
  const std::string before = LuaText("State()");
  // Each call receives gBad in one argument slot. This covers both vector slots of ApplyForce and
  // the description table of a create function.
  const char* const calls[] = {
      "gBall.SetTransform, gBall, gBad, 0",     "gBall.SetLinearVelocity, gBall, gBad",
      "gBall.ApplyForce, gBall, gBad, gZero, true",  "gBall.ApplyForce, gBall, gZero, gBad, true",
      "gBall.ApplyForceToCenter, gBall, gBad, true", "gBall.ApplyLinearImpulse, gBall, gBad, gZero, true",
      "gField.SetGravity, gField, gBad",        "gField.AttachEntity, gField, 'ball', 'item', gBad",
      "gChain.SetFilterData, gChain, gBad",     "box2d.createDynamicBody, gBad",
  };
  for (const metamethod_cases::TCase& c : metamethod_cases::kCases) {
    for (const char* call : calls) {
      const std::string checked = std::string("Check(pcall(") + call + "))";
      // Each call runs once on the main state and once inside a coroutine.
      for (const std::string& context : {checked, metamethod_cases::InCoroutine(checked)}) {
        SCOPED_TRACE(std::string(c.name) + " / " + context);
        RunLua("gBad = " + metamethod_cases::BadTable(c, "categoryBits = 8", true) + " " + context);
        const std::string made = LuaText("gMade");
        // rfind at position 0 is a prefix test: pcall must have returned false, followed by the
        // metamethod's own message.
        EXPECT_EQ(made.rfind("false ", 0), 0u) << made;
        EXPECT_NE(made.find(c.message), std::string::npos) << made;
        EXPECT_EQ(LuaText("State()"), before);
        // Cleared so that the next context cannot pass on a result left over from this one.
        RunLua("gMade = nil");
      }
    }
  }
}

// A vector whose "__index" yields once suspended ApplyForce with its body
// held; the field destroyed before the resume left it writing into a freed
// body. The yield is refused now: the coroutine ends with the error and has
// nothing left to resume.
TEST_F(ModuleTest, AYieldInAVectorCannotSuspendAMethodPastItsField) {
  // The resume reports false because the yield raises an error, and the coroutine ends dead.
  // Resuming it after the field is gone only gives Lua's dead coroutine error, so nothing runs
  // against the destroyed body.
  MakeField(kBodies);
  RunLua("gBall = box2d.world.field.bodies.ball "
         "gVector = setmetatable({}, { __index = function() coroutine.yield() return 1 end }) "
         "gCo = coroutine.create(function() gBall:ApplyForce(gVector, { x = 0, y = 0 }, true) end) "
         "gOk, gErr = coroutine.resume(gCo)");
  EXPECT_FALSE(LuaBool("gOk"));
  EXPECT_EQ(LuaText("coroutine.status(gCo)"), "dead");
  DestroyField();
  RunLua("gOk, gErr = coroutine.resume(gCo)");
  EXPECT_NE(LuaText("gErr").find("cannot resume dead coroutine"), std::string::npos);
}

// In Lua the chain is one fixture object, but in Box2D it is two edge fixtures, one per segment of
// its three points. Each setter reaches both.
TEST_F(ModuleTest, FixtureMethodsChangeEveryEdgeOfAChain) {
  TPhysicsField* field = MakeField(kBodies);
  RunLua("gChain = box2d.world.field.bodies.ball.fixtures[3]");
  RunLua("gChain:SetFriction(0.5); gChain:SetRestitution(0.25); gChain:SetSensor(true); gChain:SetDensity(-4); "
         "gChain:SetFilterData({ categoryBits = 4, groupIndex = -2 })");
  int edges = 0;
  for (b2Fixture* f = field->FindBody("ball")->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    // The ball's other fixtures are circles, so only the chain's edges are checked.
    if (f->GetType() != b2Shape::e_edge) continue;
    ++edges;
    EXPECT_FLOAT_EQ(f->GetFriction(), 0.5f);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.25f);
    EXPECT_TRUE(f->IsSensor());
    // A negative density is stored as 0.
    EXPECT_EQ(f->GetDensity(), 0);
    EXPECT_EQ(f->GetFilterData().categoryBits, 4);
    // maskBits was not in the table, so it keeps its default 0xffff.
    EXPECT_EQ(f->GetFilterData().maskBits, 0xffff);
    EXPECT_EQ(f->GetFilterData().groupIndex, -2);
  }
  EXPECT_EQ(edges, 2);
  // Concatenating 4 and -2 reads "4-2".
  EXPECT_EQ(LuaText("gChain:GetFilterData().categoryBits .. gChain:GetFilterData().groupIndex"), "4-2");
  EXPECT_TRUE(LuaBool("gChain:IsSensor() and gChain:GetRestitution() == 0.25 and gChain:GetDensity() == 0"));
}

// Inside another coroutine GetBody returns no values, while on the main state the same fixture
// still gives its body.
TEST_F(ModuleTest, GetBodyAnswersNothingInAnotherCoroutine) {
  MakeField(kBodies);
  RunLua("gFixture = box2d.world.field.bodies.ball.fixtures.rim; "
         "gCo = coroutine.create(function() return select('#', gFixture:GetBody()) end); "
         "gOk, gCount = coroutine.resume(gCo)");
  EXPECT_TRUE(LuaBool("gOk and gCount == 0"));
  EXPECT_TRUE(LuaBool("gFixture:GetBody() ~= nil"));
}

// Destroying the field strips the metatables from its body and fixture objects, so method calls
// through them fail to index.
TEST_F(ModuleTest, ObjectsOfADestroyedFieldAreDetached) {
  MakeField(kBodies);
  RunLua("gField = box2d.world.field; gBall = gField.bodies.ball; gFixture = gBall.fixtures.rim; "
         "gGetName = gBall.GetName; gFixtureName = gFixture.GetName");
  DestroyField();
  EXPECT_TRUE(LuaBool("getmetatable(gBall) == nil and getmetatable(gFixture) == nil"));
  EXPECT_NE(ErrorOf("gBall:GetName()").find("attempt to index"), std::string::npos);
  EXPECT_NE(ErrorOf("gFixture:GetFriction()").find("attempt to index"), std::string::npos);
  // Methods kept from before raise the object error; nothing reaches a body.
  EXPECT_NE(ErrorOf("gGetName(gBall)").find("bad argument #1"), std::string::npos);
  EXPECT_NE(ErrorOf("gFixtureName(gFixture)").find("bad argument #1"), std::string::npos);
  // The field object itself stays callable and does nothing, and its bodies table is gone.
  EXPECT_EQ(ErrorOf("gField:ToggleDebugDraw()"), "<none>");
  EXPECT_TRUE(LuaBool("gField.bodies == nil"));
}

}  // namespace

namespace {

// A field whose world description fails while it is read is not made: the
// description ends with the error, and neither the field nor its holder nor
// its entry in box2d.world is left.
TEST_F(ModuleTest, AFieldWhoseWorldDoesNotReadIsNotMade) {
  // boom is a metatable whose __index raises "boom" on any missing key.
  RunLua("boom = { __index = function() error('boom') end }");
  // The failure comes at three depths: the world table itself, its gravity, and one body entry.
  const char* worlds[] = {
      "setmetatable({}, boom)",
      "{ gravity = setmetatable({}, boom) }",
      "{ bodies = { setmetatable({ name = 'ball' }, boom) } }",
  };
  for (const char* world : worlds) {
    SCOPED_TRACE(world);
    const std::string error = ErrorOf(
        std::string("MakeDialog { Window { name = 'holder', PhysicsField { name = 'field', world = ") + world +
        " } } }");
    EXPECT_NE(error.find("boom"), std::string::npos) << error;
    // After the error, neither the field nor its holder window is left on the screen.
    EXPECT_EQ(VK50::TWindow::FindChild(mScreen, "field", -1), nullptr);
    EXPECT_EQ(VK50::TWindow::FindChild(mScreen, "holder", -1), nullptr);
    EXPECT_TRUE(LuaBool("box2d.world.field == nil"));
  }
}

}  // namespace
