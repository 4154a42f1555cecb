// The physics field window: the world it reads (gravity, bodies, fixtures,
// joints), fixed 1/60 s steps with the remainder carried, the update
// callbacks, attached items, and debug drawing read back in pixels.
#include "game/physics/TPhysicsField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "PhysicsTestSupport.h"
#include "tests/common/RenderTestSupport.h"
#include "core/foundation/TScalar.h"
#include "game/physics/PhysicsUserData.h"

using VK50::TString;

namespace {

// FieldTest adds nothing of its own; it only groups these tests under the physics fixture.
class FieldTest : public PhysicsTest {};

TEST_F(FieldTest, WithoutAWorldGravityIsTenAndTheUpdateCallbacksStillRun) {
  // There is no world table, and the top-level joint names no bodies.
  TPhysicsField* field = MakeField(
      "preUpdateCallback = function() gPre = (gPre or 0) + 1; gOrder = (gOrder or '') .. 'a' end, "
      "postUpdateCallback = function() gPost = (gPost or 0) + 1; gOrder = gOrder .. 'b' end, "
      "joints = { { type = 3 } }");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetGravity(), b2Vec2(0, 10));
  EXPECT_EQ(field->GetWorld().GetBodyCount(), 0);
  Tick(field, 20);
  Tick(field, 20);
  // Each update runs the pre-update callback before the post-update one, so two ticks give the
  // counts 2 and 2 and the order "abab".
  EXPECT_TRUE(LuaBool("gPre == 2 and gPost == 2 and gOrder == 'abab'"));
  // A joint entry that names no bodies makes no joint and logs nothing, even for type 3.
  EXPECT_FALSE(Logged("Joint type 3 is not implemented"));
  EXPECT_EQ(field->GetClassName(), TString("TPhysicsField"));
  EXPECT_TRUE(field->IsA(TWindowRGBA::GetTypeIdentity()));
}

TEST_F(FieldTest, DescriptionGravityIsDividedByTheScaleAndABadScaleBecomesTheDefault) {
  TPhysicsField* field = MakeField("scale = 50, world = { gravity = { x = 100 } }");
  EXPECT_FLOAT_EQ(field->GetScale(), 50);
  // The gravity in the description is in pixels: 100 / 50 = 2 on x, and the y that was left out
  // reads 0.
  EXPECT_EQ(field->GetGravity(), b2Vec2(2, 0));
  TPhysicsField* bad = MakeField("scale = 0, world = { gravity = { y = 500 } }", "bad");
  EXPECT_FLOAT_EQ(bad->GetScale(), 100);
  // The bad scale of 0 is replaced by 100, so a gravity of 500 pixels becomes 500 / 100 = 5.
  EXPECT_EQ(bad->GetGravity(), b2Vec2(0, 5));
  EXPECT_TRUE(Logged("ERROR: TPhysicsField bad: scale 0 is not above 0, 100 is used"));
}

// A body moving one world unit per step, without gravity.
const char* kMover =
    "world = { gravity = { x = 0, y = 0 }, bodies = { { type = 2, name = 'mover', "
    "linearVelocity = { x = 6000 }, shapes = { { type = 0, radius = 10 } } } } }";

TEST_F(FieldTest, StepsAreFixedAndAnExactStepsWorthWaits) {
  // kMover's velocity of 6000 pixels per second, at the default scale of 100, is 60 units per
  // second, which is 1 unit per 1/60 s step.
  TPhysicsField* field = MakeField(kMover);
  b2Body* mover = field->FindBody("mover");
  ASSERT_NE(mover, nullptr);
  // An amount of exactly one step is held in the accumulator and no step is taken yet.
  field->Advance(TPhysicsField::kTimeStep);
  EXPECT_FLOAT_EQ(field->GetAccumulator(), TPhysicsField::kTimeStep);
  EXPECT_FLOAT_EQ(mover->GetPosition().x, 0);
  // The extra 0.001 s pushes the accumulator past one step, so one step runs and 0.001 s is
  // carried over.
  field->Advance(0.001f);
  EXPECT_NEAR(mover->GetPosition().x, 1, 1e-4);
  EXPECT_NEAR(field->GetAccumulator(), 0.001f, 1e-6);
  field->Advance(0.05f);  // 0.051 s: three steps, the rest carried
  EXPECT_NEAR(mover->GetPosition().x, 4, 1e-4);
  // 0.051 s holds three steps of 1/60 s, which take 0.05 s, so x goes from 1 to 4 and about 0.001
  // s stays in the accumulator.
  EXPECT_NEAR(field->GetAccumulator(), 0.051f - 3 * TPhysicsField::kTimeStep, 1e-6);
}

TEST_F(FieldTest, UpdatesBelowOneStepAddUpOnTheOwnTimer) {
  TPhysicsField* field = MakeField(kMover);
  b2Body* mover = field->FindBody("mover");
  Tick(field, 10);
  // 10 ms is less than one 16.7 ms step, so nothing moves.
  EXPECT_FLOAT_EQ(mover->GetPosition().x, 0);
  Tick(field, 5);
  EXPECT_FLOAT_EQ(mover->GetPosition().x, 0);
  // 20 ms in all is one step, with about 3.3 ms carried over.
  Tick(field, 5);  // 20 ms
  EXPECT_NEAR(mover->GetPosition().x, 1, 1e-4);
  Tick(field, 100);  // 120 ms: seven steps in all
  // 3.3 + 100 = 103.3 ms holds six more steps (100 ms), so there are seven steps and x is 7.
  EXPECT_NEAR(mover->GetPosition().x, 7, 1e-4);
  // The field's animation runs every 5 ms.
  ASSERT_NE(field->GetAnim(), nullptr);
  EXPECT_EQ(field->GetAnim()->GetPeriod(), TPhysicsField::kPeriodMs);
}

TEST_F(FieldTest, BodiesFixturesAndJointsComeFromTheDescription) {
  // The second "a" is a duplicate, the string 'skipped' is not a body table, the joint inside the
  // world table is not read, and one top-level joint names the missing body "gone".
  TPhysicsField* field = MakeField(
      "world = { bodies = { "
      "  { name = 'a', position = { x = 100 }, shapes = { { type = 0, radius = 5 }, { type = 2 } }, "
      "    fixtures = { { shape = { type = 0, radius = 5 } }, { density = 2 }, "
      "                 { shape = { type = 3, { x = 0, y = 0 }, { x = 50, y = 0 }, { x = 50, y = 50 } } } } }, "
      "  { name = 'a', position = { x = 200 } }, { name = 'b', type = 2 }, 'skipped' }, "
      "  joints = { { type = 9, bodyA = 'a', bodyB = 'b' } } }, "
      "joints = { { type = 9, bodyA = 'a', bodyB = 'b', maxForce = 2 }, { type = 3, bodyA = 'a', bodyB = 'b' }, "
      "  { type = 9, bodyA = 'a', bodyB = 'gone' }, { type = 9, bodyA = 'b', bodyB = 'a' } }");
  b2World& world = field->GetWorld();
  EXPECT_EQ(world.GetBodyCount(), 3);
  b2Body* a = field->FindBody("a");
  ASSERT_NE(a, nullptr);
  // 100 pixels at the default scale of 100 is 1 unit.
  EXPECT_FLOAT_EQ(a->GetPosition().x, 1);  // the first of the two named "a"
  EXPECT_EQ(field->FindBody(""), nullptr);
  // Box2D lists fixtures newest first: the chain's two edges, the fixture
  // entry's circle, then the "shapes" circle.
  std::vector<b2Fixture*> fixtures;
  // Inserting each fixture at the front reverses Box2D's newest-first list, so the vector is in
  // creation order.
  for (b2Fixture* f = a->GetFixtureList(); f != nullptr; f = f->GetNext()) fixtures.insert(fixtures.begin(), f);
  ASSERT_EQ(fixtures.size(), 4u);
  EXPECT_FLOAT_EQ(fixtures[0]->GetFriction(), 0.2f);  // Box2D's default for "shapes"
  EXPECT_FLOAT_EQ(fixtures[0]->GetDensity(), 1);
  EXPECT_FLOAT_EQ(fixtures[1]->GetFriction(), 1);  // the fixture entry's default
  EXPECT_EQ(fixtures[2]->GetType(), b2Shape::e_edge);
  EXPECT_EQ(GetFixtureEntry(fixtures[3]), GetFixtureEntry(fixtures[2]));  // one chain entry
  // The "shapes" entry of type 2 has no half sizes, and the second fixture entry ({ density = 2 })
  // has no shape at all.
  EXPECT_TRUE(Logged("ERROR: TPhysicsField field: body a: shape 2 makes no shape"));
  EXPECT_TRUE(Logged("ERROR: TPhysicsField field: body a: fixture 2 has no usable shape"));
  // Only the top-level joints: two friction joints and a logged type 3.
  EXPECT_EQ(world.GetJointCount(), 2);
  // Of the four top-level joints, type 3 is logged, and the one naming "gone" is not made; both
  // pairs of "a" and "b" give friction joints.
  EXPECT_EQ(world.GetJointList()->GetType(), e_frictionJoint);
  EXPECT_TRUE(Logged("Joint type 3 is not implemented"));
}

// Numbers that are not finite (Lua's 0/0, 1/0, -1/0) are refused with one
// line naming the body and the fixture: a shape holding one is not made, a
// fixture value refuses its fixture, a body value reads 0.
TEST_F(FieldTest, ValuesThatAreNotFiniteAreRefusedWithALogLine) {
  const struct {
    const char* body;  // keys of body "a"
    const char* line;  // after "ERROR: TPhysicsField f<i>: body a: "
    int fixtures;      // the fixtures body "a" ends with
  } cases[] = {
      {"fixtures = { { shape = { type = 0, radius = 0/0 } } }", "fixture 1 has no usable shape", 0},
      {"fixtures = { { shape = { type = 0, radius = 1/0 } } }", "fixture 1 has no usable shape", 0},
      {"fixtures = { { shape = { type = 0, radius = 5, center = { x = -1/0 } } } }", "fixture 1 has no usable shape",
       0},
      {"fixtures = { { shape = { type = 1, { x = 0, y = 0 }, { x = 0/0, y = 50 } } } }",
       "fixture 1 has no usable shape", 0},
      {"fixtures = { { shape = { type = 2, hx = 1/0, hy = 10 } } }", "fixture 1 has no usable shape", 0},
      {"fixtures = { { shape = { type = 2, { x = 0, y = 0 }, { x = 50, y = 0 }, { x = 50, y = 50 }, "
       "{ x = 0, y = 0/0 } } } }",
       "fixture 1 has no usable shape", 0},
      {"fixtures = { { shape = { type = 3, { x = 0, y = 0 }, { x = 50, y = 0 }, { x = 1/0, y = 50 } } } }",
       "fixture 1 has no usable shape", 0},
      {"shapes = { { type = 0, radius = 0/0 } }", "shape 1 makes no shape", 0},
      {"fixtures = { { density = 0/0, shape = { type = 0, radius = 5 } } }",
       "fixture 1: density is not a finite number", 0},
      {"fixtures = { { restitution = 1/0, shape = { type = 0, radius = 5 } } }",
       "fixture 1: restitution is not a finite number", 0},
      {"fixtures = { { shape = { type = 0, radius = 5 } }, { friction = -1/0, shape = { type = 0, radius = 5 } } }",
       "fixture 2: friction is not a finite number", 1},
      {"position = { x = 0/0 }, fixtures = { { shape = { type = 0, radius = 5 } } }",
       "position is not a finite number", 1},
      {"linearVelocity = { y = 1/0 }", "linearVelocity is not a finite number", 0},
      {"angle = 0/0", "angle is not a finite number", 0},
  };
  int i = 0;
  for (const auto& c : cases) {
    // Each case gets its own field "f<i>", so the expected log prefix names only that case.
    const std::string name = "f" + std::to_string(i++);
    TPhysicsField* field =
        MakeField(std::string("world = { bodies = { { name = 'a', type = 2, ") + c.body + " } } }", name);
    ASSERT_NE(field, nullptr) << c.body;
    b2Body* a = field->FindBody("a");
    ASSERT_NE(a, nullptr) << c.body;
    int fixtures = 0;
    for (b2Fixture* f = a->GetFixtureList(); f != nullptr; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, c.fixtures) << c.body;
    // Whatever is refused, the body's position, angle and velocity stay finite.
    EXPECT_TRUE(a->GetPosition().IsValid() && std::isfinite(a->GetAngle()) && a->GetLinearVelocity().IsValid())
        << c.body;
    EXPECT_TRUE(Logged("ERROR: TPhysicsField " + name + ": body a: " + c.line)) << c.body;
    const std::string prefix = "ERROR: TPhysicsField " + name + ":";
    // The prefix ends in a colon, so the lines of f1 are not counted together with those of f10 to
    // f13; mLines holds all lines so far because Logged was called above.
    EXPECT_EQ(std::count_if(mLines.begin(), mLines.end(),
                            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }),
              1)
        << c.body;
    // The field is removed so the next case starts on a stage without it.
    DestroyField(name);
  }
}

TEST_F(FieldTest, DescriptionAttachmentsMoveAtTheNextUpdateAttachEntityAtOnce) {
  TPhysicsField* field = MakeField(
      "world = { gravity = { x = 0, y = 0 }, bodies = { { name = 'box', position = { x = 200, y = 300 }, angle = 90, "
      "  attachedEntities = { { name = 'crate', offset = { x = -20, y = -10 } }, { name = 'nothing' }, "
      "                       { name = 'holder_field' } } } } }",
      "field",
      "GameItem { name = 'crate', x = 0, y = 0, w = 40, h = 20 }, "
      "GameItemEx { name = 'spline', x = 0, y = 0, w = 10, h = 10 }, "
      "GameItem { name = 'late', x = 0, y = 0, w = 10, h = 10 }, ");
  TGameItem* crate = TGameItem::Cast(VK50::TWindow::FindChild(mScreen, "crate", -1));
  TGameItemEx* spline = TGameItemEx::Cast(VK50::TWindow::FindChild(mScreen, "spline", -1));
  TGameItem* late = TGameItem::Cast(VK50::TWindow::FindChild(mScreen, "late", -1));
  ASSERT_TRUE(crate != nullptr && spline != nullptr && late != nullptr);
  b2Body* box = field->FindBody("box");
  // Of the description's three entries, only the crate is kept: "nothing" names no window, and
  // "holder_field" is the field's own holder.
  EXPECT_EQ(field->GetAttachments(box).size(), 1u);
  // Attachments from the description do not move their item until the next update.
  EXPECT_EQ(crate->GetRect().left, 0);
  Tick(field, 1);
  // Centred on the body: the offset moves the top-left corner.
  EXPECT_EQ(crate->GetRect().left, 180);
  EXPECT_EQ(crate->GetRect().top, 290);
  // The description's angle of 90 is read as degrees and reaches the item as pi/2 radians.
  EXPECT_FLOAT_EQ(crate->GetAngle(), VK50::kPi / 2);

  field->AttachEntity("box", "spline", b2Vec2(5, 5));
  // AttachEntity places the item at once: 200 + 5 and 300 + 5.
  EXPECT_FLOAT_EQ(spline->GetPosition().x, 205);
  EXPECT_FLOAT_EQ(spline->GetPosition().y, 305);
  EXPECT_FLOAT_EQ(spline->GetAngle(), VK50::kPi / 2);
  field->AttachEntity("box", "late", b2Vec2(0, 0));
  EXPECT_EQ(late->GetRect().left, 200);
  field->AttachEntity("box", "late", b2Vec2(1, 1));
  field->AttachEntity("nobody", "late", b2Vec2(0, 0));
  field->AttachEntity("box", "holder_field", b2Vec2(0, 0));
  // The second attach of "late" adds another entry, while "nobody" and "holder_field" add none;
  // detaching "late" below removes both of its entries, leaving 2.
  EXPECT_EQ(field->GetAttachments(box).size(), 4u);
  field->DetachEntity("box", "late");
  EXPECT_EQ(field->GetAttachments(box).size(), 2u);
  field->DetachEntity("box", "crate");
  field->DetachEntity("box", "spline");
  EXPECT_TRUE(field->GetAttachments(box).empty());
}

TEST_F(FieldTest, AnItemDestroyedWhileAttachedIsLeftAlone) {
  TPhysicsField* field = MakeField(
      "world = { bodies = { { name = 'box', type = 2, attachedEntities = { { name = 'crate' } } } } }", "field",
      "GameItem { name = 'crate', w = 10, h = 10 }, ");
  VK50::TWindow* crate = VK50::TWindow::FindChild(mScreen, "crate", -1);
  crate->GetParent()->RemoveChild(crate);
  delete crate;
  Tick(field, 50);
  field->DetachEntity("box", "crate");
  // The update after the item's deletion runs without it, and the detach by name leaves its entry
  // in place, so one entry remains.
  EXPECT_EQ(field->GetAttachments(field->FindBody("box")).size(), 1u);
}

TEST_F(FieldTest, SleepingAndWaking) {
  TPhysicsField* field = MakeField(
      "world = { bodies = { { name = 'b', type = 2, shapes = { { type = 0, radius = 5 } } } } }");
  b2Body* body = field->FindBody("b");
  // Sleeping is allowed and debug drawing is off until they are changed.
  EXPECT_TRUE(field->GetAllowSleeping());
  body->SetAwake(false);
  field->WakeAllBodies();
  EXPECT_TRUE(body->IsAwake());
  field->SetAllowSleeping(false);
  EXPECT_FALSE(field->GetAllowSleeping());
  EXPECT_FALSE(field->IsDebugDraw());
  field->ToggleDebugDraw();
  EXPECT_TRUE(field->IsDebugDraw());
}

// The render fixture gets its own window set and script, with the box2d module and only the
// "PhysicsField" type registered.
class DebugDrawTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    RegisterBox2dModule(mWindows->script->GetState());
    mWindows->script->RegisterWindowType("PhysicsField", &PhysicsField);
  }
  void TearDown() override {
    // The window set is released first, before the base fixture's teardown runs.
    mWindows.reset();
    RenderTest::TearDown();
  }

  LogCapture mLog;
  std::unique_ptr<TestWindows> mWindows;
};

TEST_F(DebugDrawTest, TheWorldIsDrawnAtTheScaleWithTheWindowOutline) {
  // Scale 50 with positions in pixels: a static 40-by-40 box centred at (100, 100) and a dynamic
  // circle of radius 20 at (300, 100), inside a window placed at (10, 10).
  RunLuaText(mWindows->script->GetState(),
             "MakeDialog { PhysicsField { name = 'field', x = 10, y = 10, w = 500, h = 400, scale = 50, "
             "debugDraw = true, world = { bodies = { "
             "  { position = { x = 100, y = 100 }, shapes = { { type = 2, hx = 20, hy = 20 } } }, "
             "  { type = 2, position = { x = 300, y = 100 }, shapes = { { type = 0, radius = 20 } } } } } } }");
  auto* field = TPhysicsField::Cast(VK50::TWindow::FindChild(mWindows->screen, "field", -1));
  ASSERT_NE(field, nullptr);
  // Drawn through the window tree, which puts the window's place (10, 10)
  // into the projection: the world ignores it.
  auto pixels = DrawFrame([&] { field->DrawTree(); });
  // Static bodies fill in (0.5, 0.9, 0.5), awake dynamic ones in
  // (0.9, 0.7, 0.7), opaque with the window's alpha. Exact: solid fills.
  EXPECT_EQ(pixels.At(100, 100), 0xff80e680u);
  EXPECT_EQ(pixels.At(115, 85), 0xff80e680u);
  // (125, 100) lies 25 pixels from the box's centre, beyond its half size of 20, so it shows the
  // black background.
  EXPECT_EQ(pixels.At(125, 100), 0xff000000u);
  // (290, 110) lies about 14 pixels from the circle's centre, inside its radius of 20.
  EXPECT_EQ(pixels.At(290, 110), 0xffe6b3b3u);
  // The outline of the window's rectangle, in (0.75, 0.6, 0).
  // Its top edge lies on a pixel boundary: the row above or on it is lit.
  EXPECT_TRUE(pixels.At(200, 9) == 0xffbf9900u || pixels.At(200, 10) == 0xffbf9900u);
  // Inside the outline there are no bodies, so (200, 30) is black.
  EXPECT_EQ(pixels.At(200, 30), 0xff000000u);

  field->SetDebugDraw(false);
  pixels = DrawFrame([&] { field->Draw(); });
  // With debug drawing off, Draw leaves the box's pixels black.
  EXPECT_EQ(pixels.At(100, 100), 0xff000000u);
}

}  // namespace

namespace {

// A tiny circle far from its body's origin: Box2D's inertia about the
// centre of mass rounds to 0, which its assert refuses.
TEST_F(FieldTest, AMassBox2dWouldRefuseLeavesTheFixtureOutOrTheFlagAsItWas) {
  // At the default scale of 100, the circle's radius is 0.0001 units and its centre lies 1000
  // units from the body.
  const char* shapes = "shapes = { { type = 0, radius = 0.01, center = { x = 100000, y = 0 } } }";
  TPhysicsField* field = MakeField(std::string("world = { bodies = { { name = 'free', type = 2, ") + shapes +
                                   " }, { name = 'fixed', type = 2, fixedRotation = true, " + shapes + " } } }");
  // For the body that may rotate, the fixture is left out and the line below is logged.
  EXPECT_EQ(field->FindBody("free")->GetFixtureList(), nullptr);
  EXPECT_TRUE(Logged("ERROR: TPhysicsField field: body free: a fixture gives a mass Box2D cannot take"));
  // With fixed rotation, inertia is not used, so the same fixture is kept.
  ASSERT_NE(field->FindBody("fixed")->GetFixtureList(), nullptr);
  RunLua("box2d.world.field.bodies.fixed:SetFixedRotation(false)");
  // Turning fixed rotation off through the script would need the refused inertia, so the flag
  // stays on.
  EXPECT_TRUE(field->FindBody("fixed")->IsFixedRotation());
  // Stepping the kept body must run without Box2D refusing it.
  Run(field, 0.1f);
}

}  // namespace
