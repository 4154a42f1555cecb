// The description readers: body definitions (type truncated and limited,
// units), fixture defaults, every shape kind with Box2D's limits, filters
// and friction joints.
#include "game/base/PhysicsDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "PhysicsTestSupport.h"
#include "core/foundation/TScalar.h"

namespace {

// Multiplying pixel lengths by 0.01 gives Box2D units, so 100 pixels is 1.
constexpr float kInverse = 0.01f;  // scale 100

// Shape takes ownership of the shape ReadShapeDef returns, and holds null when the table is
// refused.
class DescriptionTest : public PhysicsTest {
 protected:
  std::unique_ptr<b2Shape> Shape(const std::string& table, float inverse = kInverse) {
    return std::unique_ptr<b2Shape>(ReadShapeDef(*Table(table), inverse));
  }
};

// The type is truncated toward zero, so 1.7 gives kinematic, and the string '2' reads as the
// number 2. The values 5, -1, NaN and 1e300 fall outside 0 to 2 and give static.
TEST_F(DescriptionTest, BodyTypeIsTruncatedAndOutOfRangeIsStatic) {
  const struct {
    const char* table;
    b2BodyType type;
  } cases[] = {
      {"{}", b2_staticBody},           {"{ type = 1.7 }", b2_kinematicBody}, {"{ type = 2 }", b2_dynamicBody},
      {"{ type = 5 }", b2_staticBody}, {"{ type = -1 }", b2_staticBody},     {"{ type = '2' }", b2_dynamicBody},
      {"{ type = 0/0 }", b2_staticBody}, {"{ type = 1e300 }", b2_staticBody},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadBodyDef(*Table(c.table), kInverse).type, c.type) << c.table;
}

TEST_F(DescriptionTest, BodyLengthsAreScaledAnglesInDegreesTheRestAsTheyStand) {
  const b2BodyDef def = ReadBodyDef(*Table("{ position = { x = 200, y = 300 }, angle = 90, active = false, "
                                           "bullet = true, fixedRotation = true, linearDamping = 0.5, "
                                           "angularDamping = 2, linearVelocity = { x = 50 }, "
                                           "angularVelocity = 3, x = 999 }"),
                                    kInverse);
  // Lengths are multiplied by the inverse: 200 * 0.01 = 2.
  EXPECT_FLOAT_EQ(def.position.x, 2);
  EXPECT_FLOAT_EQ(def.position.y, 3);
  // 90 degrees becomes pi / 2 radians.
  EXPECT_FLOAT_EQ(def.angle, VK50::kPi / 2);
  // The description's active key sets Box2D's enabled flag.
  EXPECT_FALSE(def.enabled);
  EXPECT_TRUE(def.bullet);
  EXPECT_TRUE(def.fixedRotation);
  EXPECT_FLOAT_EQ(def.linearDamping, 0.5f);
  EXPECT_FLOAT_EQ(def.angularDamping, 2);
  // Linear velocity is scaled, 50 becoming 0.5, and its missing y reads as 0. Angular velocity and
  // damping stay as written, and an x at the top level is not taken as a position.
  EXPECT_FLOAT_EQ(def.linearVelocity.x, 0.5f);
  EXPECT_FLOAT_EQ(def.linearVelocity.y, 0);
  EXPECT_FLOAT_EQ(def.angularVelocity, 3);
  // Keys the table does not give keep Box2D's defaults.
  EXPECT_TRUE(def.allowSleep);
  EXPECT_TRUE(def.awake);

  // Box2D asserts on damping below 0 and on positions that are not finite.
  const b2BodyDef bad = ReadBodyDef(*Table("{ linearDamping = -1, angularDamping = -2, position = { x = 1/0 } }"), 1);
  EXPECT_EQ(bad.linearDamping, 0);
  EXPECT_EQ(bad.angularDamping, 0);
  EXPECT_TRUE(bad.position.IsValid());
}

TEST_F(DescriptionTest, FixtureDefaultsAreOneForDensityAndFriction) {
  b2FixtureDef def;
  // ReadFixtureDef allocates def.shape for the caller to free, which the unique_ptr then does.
  ReadFixtureDef(*Table("{ shape = { type = 0, radius = 10 } }"), def, kInverse);
  std::unique_ptr<const b2Shape> shape(def.shape);
  ASSERT_NE(shape, nullptr);
  // Density and friction default to 1 rather than to Box2D's own defaults of 0 and 0.2.
  EXPECT_FLOAT_EQ(def.density, 1);
  EXPECT_FLOAT_EQ(def.friction, 1);
  EXPECT_FLOAT_EQ(def.restitution, 0);
  EXPECT_FALSE(def.isSensor);
  EXPECT_EQ(def.filter.categoryBits, 1);
  EXPECT_EQ(def.filter.maskBits, 0xffff);
  EXPECT_EQ(def.filter.groupIndex, 0);

  // The same def is read again. Type 9 is no shape kind, so shape becomes null, while the earlier
  // shape is still owned by the unique_ptr.
  ReadFixtureDef(*Table("{ shape = { type = 9 }, isSensor = true, density = 3, friction = 0.5, restitution = 0.25, "
                        "filter = { categoryBits = 65537.9, groupIndex = -3 } }"),
                 def, kInverse);
  EXPECT_EQ(def.shape, nullptr);
  EXPECT_TRUE(def.isSensor);
  EXPECT_FLOAT_EQ(def.density, 3);
  EXPECT_FLOAT_EQ(def.friction, 0.5f);
  EXPECT_FLOAT_EQ(def.restitution, 0.25f);
  // 65537.9 truncates to 65537, whose low 16 bits are 1.
  EXPECT_EQ(def.filter.categoryBits, 1);  // 16 bits of 65537
  EXPECT_EQ(def.filter.maskBits, 0xffff);
  EXPECT_EQ(def.filter.groupIndex, -3);
}

// ReadFilterDef writes only the keys the table contains.
TEST_F(DescriptionTest, FilterKeysMissingFromTheTableKeepTheirValues) {
  b2Filter filter;
  filter.categoryBits = 4;
  filter.maskBits = 6;
  filter.groupIndex = 2;
  ReadFilterDef(filter, *Table("{ maskBits = 3 }"));
  EXPECT_EQ(filter.categoryBits, 4);
  EXPECT_EQ(filter.maskBits, 3);
  EXPECT_EQ(filter.groupIndex, 2);
}

TEST_F(DescriptionTest, CirclesAndBoxesAreScaled) {
  auto circle = Shape("{ type = 0, radius = 25, center = { x = 100 } }");
  ASSERT_NE(circle, nullptr);
  ASSERT_EQ(circle->GetType(), b2Shape::e_circle);
  // Radius 25 becomes 0.25, the center's x of 100 becomes 1, and its missing y becomes 0.
  EXPECT_FLOAT_EQ(circle->m_radius, 0.25f);
  EXPECT_FLOAT_EQ(static_cast<b2CircleShape*>(circle.get())->m_p.x, 1);
  EXPECT_FLOAT_EQ(static_cast<b2CircleShape*>(circle.get())->m_p.y, 0);

  auto box = Shape("{ type = 2, hx = 50, hy = 10 }");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetType(), b2Shape::e_polygon);
  const auto* polygon = static_cast<b2PolygonShape*>(box.get());
  ASSERT_EQ(polygon->m_count, 4);
  // hx and hy are half extents, so vertex 2, the corner at +hx and +hy, is (0.5, 0.1).
  EXPECT_FLOAT_EQ(polygon->m_vertices[2].x, 0.5f);
  EXPECT_FLOAT_EQ(polygon->m_vertices[2].y, 0.1f);

  // Turned 90 degrees about its center at (1, 1), the box's half width along x becomes hy, so its
  // corners lie 0.1 from x 1.
  auto turned = Shape("{ type = 2, hx = 50, hy = 10, angle = 90, center = { x = 100, y = 100 } }");
  ASSERT_NE(turned, nullptr);
  const auto* t = static_cast<b2PolygonShape*>(turned.get());
  EXPECT_NEAR(t->m_centroid.x, 1, 1e-5);
  EXPECT_NEAR(std::fabs(t->m_vertices[2].x - 1), 0.1f, 1e-5);
}

// With array entries, hx and hy are ignored. The triangle (0, 0), (1, 0), (0, 1) contains (0.2,
// 0.2) but not (0.9, 0.9), whose coordinates sum past 1.
TEST_F(DescriptionTest, ArrayEntriesMakeAPolygonInsteadOfTheBox) {
  auto shape = Shape("{ type = 2, hx = 50, hy = 10, { x = 0, y = 0 }, { x = 100, y = 0 }, { x = 0, y = 100 } }");
  ASSERT_NE(shape, nullptr);
  const auto* polygon = static_cast<b2PolygonShape*>(shape.get());
  ASSERT_EQ(polygon->m_count, 3);
  b2Transform identity;
  identity.SetIdentity();
  EXPECT_TRUE(polygon->TestPoint(identity, b2Vec2(0.2f, 0.2f)));
  EXPECT_FALSE(polygon->TestPoint(identity, b2Vec2(0.9f, 0.9f)));
}

// Each table below breaks one of Box2D's rules for a shape, so the reader returns null instead of
// passing it on. A polygon needs 3 to 8 points not all on a line, and a radius must not be
// negative. A chain needs at least two points, or three for a loop, with neighbours far enough
// apart after scaling: 0.2 pixels is only 0.002.
TEST_F(DescriptionTest, ShapesBox2dWouldRefuseAreNotMade) {
  const char* refused[] = {
      "{ type = 2, { x = 0, y = 0 }, { x = 5, y = 5 }, { x = 10, y = 10 } }",  // flat
      "{ type = 2, { x = 0, y = 0 }, { x = 50, y = 0 } }",                     // two points
      "{ type = 2, {x=0,y=0},{x=10,y=0},{x=20,y=0},{x=30,y=10},{x=30,y=20},{x=20,y=30},{x=10,y=30},{x=0,y=20},"
      "{x=0,y=10} }",                                                           // nine points
      "{ type = 2, { x = 0, y = 0 }, { x = 0.1, y = 0 }, { x = 0, y = 0.1 } }",  // welded into one point
      "{ type = 2 }",                                                           // a box without extents
      "{ type = 2, hx = -50, hy = 10 }",                                        // a reversed box
      "{ type = 2, { x = 0/0, y = 50 }, { x = 0, y = 0 }, { x = 0, y = 100 } }",  // NaN reads 0: flat
      "{ type = 0, radius = -5 }",
      "{ type = 3, { x = 0, y = 0 } }",                                         // a chain of one point
      "{ type = 3, { x = 0, y = 0 }, 'x', 7 }",                                 // one of them a table
      "{ type = 3, loop = true, { x = 0, y = 0 }, { x = 50, y = 0 } }",         // a loop of two
      "{ type = 3, { x = 0, y = 0 }, { x = 0.2, y = 0 }, { x = 50, y = 0 } }",  // neighbours too close
      "{ type = 3, loop = true, { x = 0, y = 0 }, { x = 50, y = 0 }, { x = 0.1, y = 0 } }",  // closing segment
      "{ type = 4 }",
      "{ type = -1 }",
  };
  // Each refused table must give null, so Box2D never receives a shape it would assert on.
  for (const char* table : refused) EXPECT_EQ(Shape(table), nullptr) << table;
}

// The first array point is scaled to (1, 0.5). With no second point, the edge ends at the origin,
// and prev and next do not make it one-sided.
TEST_F(DescriptionTest, EdgesAreTwoSidedAndAMissingSecondPointIsTheOrigin) {
  auto shape = Shape("{ type = 1, { x = 100, y = 50 }, prev = { x = 0, y = 0 }, next = { x = 200, y = 0 } }");
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->GetType(), b2Shape::e_edge);
  const auto* edge = static_cast<b2EdgeShape*>(shape.get());
  EXPECT_FALSE(edge->m_oneSided);
  EXPECT_FLOAT_EQ(edge->m_vertex1.x, 1);
  EXPECT_FLOAT_EQ(edge->m_vertex1.y, 0.5f);
  EXPECT_FLOAT_EQ(edge->m_vertex2.x, 0);
  EXPECT_FLOAT_EQ(edge->m_vertex2.y, 0);
}

// Three points make two edges in order, edge 1 running from (1, 0) to (1, 1). A loop adds a third
// edge from the last point back to (0, 0).
TEST_F(DescriptionTest, ChainsBecomeConsecutiveTwoSidedEdgesClosedForALoop) {
  auto open = Shape("{ type = 3, { x = 0, y = 0 }, { x = 100, y = 0 }, { x = 100, y = 100 } }");
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(open->GetType(), b2Shape::e_chain);
  auto edges = MakeChainEdges(*static_cast<b2ChainShape*>(open.get()));
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_FALSE(edges[1]->m_oneSided);
  EXPECT_FLOAT_EQ(edges[1]->m_vertex1.x, 1);
  EXPECT_FLOAT_EQ(edges[1]->m_vertex2.y, 1);

  auto loop = Shape("{ type = 3, loop = true, { x = 0, y = 0 }, { x = 100, y = 0 }, { x = 100, y = 100 } }");
  ASSERT_NE(loop, nullptr);
  edges = MakeChainEdges(*static_cast<b2ChainShape*>(loop.get()));
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_FLOAT_EQ(edges[2]->m_vertex1.y, 1);
  EXPECT_FLOAT_EQ(edges[2]->m_vertex2.x, 0);
  EXPECT_FLOAT_EQ(edges[2]->m_vertex2.y, 0);
}

// Anchors are read without the inverse, so 50 stays 50, and a negative maxTorque is stored as 0.
TEST_F(DescriptionTest, FrictionJointAnchorsAreNotScaled) {
  const b2FrictionJointDef def = ReadFrictionJointDef(
      *Table("{ type = 9, localAnchorA = { x = 50 }, localAnchorB = { y = 2 }, collideConnected = true, "
             "maxForce = 3, maxTorque = -1 }"));
  EXPECT_EQ(def.type, e_frictionJoint);
  EXPECT_FLOAT_EQ(def.localAnchorA.x, 50);
  EXPECT_FLOAT_EQ(def.localAnchorB.y, 2);
  EXPECT_TRUE(def.collideConnected);
  EXPECT_FLOAT_EQ(def.maxForce, 3);
  EXPECT_FLOAT_EQ(def.maxTorque, 0);  // Box2D asserts on a negative limit
}

}  // namespace
