// The physics field's saved state: bodies and fixtures round trip by name
// and number, a static body comes back static, sleeping bodies stay asleep,
// attachments are restored past missing bodies and items, damaged records
// end the restore cleanly, and every saved number is held in its range.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PhysicsTestSupport.h"
#include "SavedNumbers.h"
#include "core/foundation/TBuffer.h"
#include "game/physics/PhysicsUserData.h"

using VK50::TBuffer;

namespace {

// World builds the description shared by the save tests: a dynamic "ball" at (100, 100) with two
// unnamed "shapes" circles, a fixture named rimName and a three-point chain; a "box" whose type is
// the boxType text; the extra text; and a last dynamic body with no name.
std::string World(const std::string& boxType, const std::string& rimName, const std::string& extra = "") {
  return "world = { gravity = { x = 0, y = 0 }, bodies = { "
         "  { name = 'ball', type = 2, position = { x = 100, y = 100 }, "
         "    shapes = { { type = 0, radius = 10 }, { type = 0, radius = 5 } }, "
         "    fixtures = { { name = '" + rimName + "', shape = { type = 0, radius = 12 } }, "
         "                 { shape = { type = 3, { x = 0, y = 0 }, { x = 50, y = 0 }, { x = 50, y = 50 } } } } }, "
         "  { name = 'box', type = " + boxType + ", position = { x = 300, y = 100 }, "
         "    shapes = { { type = 2, hx = 10, hy = 10 } } }, " + extra +
         "  { type = 2, position = { x = 500, y = 100 }, shapes = { { type = 0, radius = 3 } } } } }";
}

class SaveTest : public PhysicsTest {
 protected:
  // Serialize writes from the buffer's start, and the rewind lets the returned buffer be handed
  // straight to Deserialize, which reads from the current position.
  static std::unique_ptr<TBuffer> Save(TPhysicsField* field) {
    auto buffer = std::make_unique<TBuffer>();
    field->Serialize(*buffer);
    buffer->SetPosition(0);
    return buffer;
  }
  // Copies the first length bytes into a new rewound buffer; with length below the size this makes
  // a cut-off record, and with the full size a copy that can be overwritten without touching the
  // original.
  static std::unique_ptr<TBuffer> Prefix(const TBuffer& whole, int length) {
    auto part = std::make_unique<TBuffer>();
    part->AppendBytes(whole.GetData(), length);
    part->SetPosition(0);
    return part;
  }
  // The fixture with the user-data number (unnamed) or name.
  static b2Fixture* Fixture(b2Body* body, int number, const char* name = "") {
    // Both the number and the name must match, so an unnamed lookup passes "" and a named fixture
    // is found only by its exact name; the first match is returned, or nullptr.
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      Tb2fixtureUserData* entry = GetFixtureEntry(f);
      if (entry != nullptr && entry->GetNumber() == number && entry->GetName() == VK50::TString(name)) return f;
    }
    return nullptr;
  }
};

TEST_F(SaveTest, BodiesAndFixturesRoundTripByNameAndNumber) {
  TPhysicsField* saved = MakeField(World("2", "rim"), "saved");
  b2Body* ball = saved->FindBody("ball");
  saved->SetGravity(b2Vec2(1, 2));
  ball->SetTransform(b2Vec2(1, 2), 0.5f);
  ball->SetLinearVelocity(b2Vec2(3, 4));
  ball->SetAngularVelocity(5);
  ball->SetLinearDamping(0.25f);
  ball->SetAngularDamping(0.75f);
  ball->SetBullet(true);
  ball->SetFixedRotation(true);
  b2Fixture* second = Fixture(ball, 2);
  second->SetFriction(0.7f);
  second->SetDensity(3);
  second->SetRestitution(0.5f);
  second->SetSensor(true);
  b2Filter filter;
  filter.categoryBits = 0x8001;
  filter.maskBits = 6;
  filter.groupIndex = -7;
  second->SetFilterData(filter);
  Fixture(ball, 0, "rim")->SetFriction(0.125f);
  // The chain entry's friction is set through the script; the edge loop below shows that it
  // reaches both of the chain's edges.
  RunLua("box2d.world.saved.bodies.ball.fixtures[3]:SetFriction(0.875)");
  // A disabled body must come back disabled, as checked further down.
  saved->FindBody("box")->SetEnabled(false);

  auto record = Save(saved);
  TPhysicsField* restored = MakeField(World("2", "rim"), "restored");
  ASSERT_TRUE(restored->Deserialize(*record));
  EXPECT_EQ(restored->GetGravity(), b2Vec2(1, 2));
  b2Body* back = restored->FindBody("ball");
  EXPECT_EQ(back->GetPosition(), b2Vec2(1, 2));
  EXPECT_FLOAT_EQ(back->GetAngle(), 0.5f);
  EXPECT_EQ(back->GetLinearVelocity(), b2Vec2(3, 4));
  EXPECT_FLOAT_EQ(back->GetAngularVelocity(), 0);  // fixed rotation came after it, as saved
  EXPECT_FLOAT_EQ(back->GetLinearDamping(), 0.25f);
  EXPECT_FLOAT_EQ(back->GetAngularDamping(), 0.75f);
  EXPECT_TRUE(back->IsBullet());
  EXPECT_TRUE(back->IsFixedRotation());
  // The ball was never put to sleep, so it comes back awake.
  EXPECT_TRUE(back->IsAwake());
  EXPECT_FALSE(restored->FindBody("box")->IsEnabled());
  b2Fixture* secondBack = Fixture(back, 2);
  EXPECT_FLOAT_EQ(secondBack->GetFriction(), 0.7f);
  EXPECT_FLOAT_EQ(secondBack->GetDensity(), 3);
  EXPECT_FLOAT_EQ(secondBack->GetRestitution(), 0.5f);
  EXPECT_TRUE(secondBack->IsSensor());
  EXPECT_EQ(secondBack->GetFilterData().categoryBits, 0x8001);
  EXPECT_EQ(secondBack->GetFilterData().maskBits, 6);
  EXPECT_EQ(secondBack->GetFilterData().groupIndex, -7);
  // Fixture 1 was left untouched and still reads Box2D's default of 0.2.
  EXPECT_FLOAT_EQ(Fixture(back, 1)->GetFriction(), 0.2f);
  EXPECT_FLOAT_EQ(Fixture(back, 0, "rim")->GetFriction(), 0.125f);
  // Both edges of the chain take its one saved record.
  int edges = 0;
  for (b2Fixture* f = back->GetFixtureList(); f != nullptr; f = f->GetNext()) {
    if (f->GetType() != b2Shape::e_edge) continue;
    ++edges;
    EXPECT_FLOAT_EQ(f->GetFriction(), 0.875f);
  }
  EXPECT_EQ(edges, 2);
}

TEST_F(SaveTest, AStaticBodyComesBackStaticAndASleepingOneStaysAsleep) {
  // The box is static (type 0) here, but dynamic in the field it is restored into, so only the
  // record can make it static.
  TPhysicsField* saved = MakeField(World("0", "rim"), "saved");
  b2Body* ball = saved->FindBody("ball");
  // Two records from one field: first with the ball asleep, then awake and moving at 1 unit per
  // second.
  ball->SetAwake(false);
  auto asleep = Save(saved);
  ball->SetAwake(true);
  ball->SetLinearVelocity(b2Vec2(1, 0));
  auto moving = Save(saved);

  TPhysicsField* restored = MakeField(World("2", "rim"), "restored");
  ASSERT_TRUE(restored->Deserialize(*asleep));
  EXPECT_EQ(restored->FindBody("box")->GetType(), b2_staticBody);
  b2Body* back = restored->FindBody("ball");
  EXPECT_FALSE(back->IsAwake());
  EXPECT_EQ(back->GetLinearVelocity(), b2Vec2(0, 0));
  Run(restored, 0.1f);
  // With zero gravity and the ball asleep, it stays at its restored position: 100 pixels over the
  // default scale of 100 gives (1, 1).
  EXPECT_EQ(back->GetPosition(), b2Vec2(1, 1));

  // The moving record is loaded over the field that has already been restored, so a restore need
  // not start from a fresh field.
  ASSERT_TRUE(restored->Deserialize(*moving));
  EXPECT_TRUE(back->IsAwake());
  Run(restored, 0.1f);
  // At 1 unit per second, 0.1 s carries x from 1 to about 1.1, which is above 1.05.
  EXPECT_GT(back->GetPosition().x, 1.05f);
}

TEST_F(SaveTest, AFieldOfUnnamedBodiesSavesNoBodiesAndNoAttachments) {
  TPhysicsField* field = MakeField("world = { bodies = { { type = 2, shapes = { { type = 0, radius = 3 } } } } }");
  TBuffer window;
  // Only the window base is serialized here, to learn how many bytes the window part of a record
  // takes.
  field->TWindowRGBA::Serialize(window);
  auto record = Save(field);
  // After the window's bytes come 8 more bytes, then the body count and the attachment count; the
  // 16 bytes allow nothing else, because the one body has no name.
  ASSERT_EQ(record->GetSize(), window.GetPosition() + 16);
  record->SetPosition(window.GetPosition() + 8);
  EXPECT_EQ(record->ReadInt(), 0);
  EXPECT_EQ(record->ReadInt(), 0);
}

TEST_F(SaveTest, NamedFixturesMatchByNameOnlyAndNumbersMatchUnnamedOnes) {
  TPhysicsField* saved = MakeField(World("2", "rim"), "saved");
  Fixture(saved->FindBody("ball"), 0, "rim")->SetFriction(0.125f);
  Fixture(saved->FindBody("ball"), 1)->SetFriction(0.375f);
  auto record = Save(saved);
  // The named fixture has another name here.
  TPhysicsField* restored = MakeField(World("2", "edge"), "restored");
  ASSERT_TRUE(restored->Deserialize(*record));
  b2Body* back = restored->FindBody("ball");
  // The saved "rim" record finds no fixture named "edge", so the fixture keeps the default
  // friction of 1 that a fixture entry gets.
  EXPECT_FLOAT_EQ(Fixture(back, 0, "edge")->GetFriction(), 1);
  // Unnamed fixtures are matched by number alone, so fixture 1 takes the saved 0.375.
  EXPECT_FLOAT_EQ(Fixture(back, 1)->GetFriction(), 0.375f);
}

TEST_F(SaveTest, AttachmentsComeBackPastMissingBodiesAndItems) {
  const std::string items =
      "GameItem { name = 'crate', w = 10, h = 10 }, GameItem { name = 'lamp', w = 10, h = 10 }, "
      "GameItemEx { name = 'spline', w = 10, h = 10 }, ";
  TPhysicsField* saved =
      MakeField(World("2", "rim", "{ name = 'extra', position = { x = 700, y = 0 } }, "), "saved", items);
  saved->AttachEntity("extra", "crate", b2Vec2(0, 0));
  saved->AttachEntity("ball", "lamp", b2Vec2(0, 0));
  saved->AttachEntity("ball", "spline", b2Vec2(3, 4));
  saved->AttachEntity("box", "crate", b2Vec2(-5, -6));
  auto record = Save(saved);
  VK50::TWindow* lamp = VK50::TWindow::FindChild(mScreen, "lamp", -1);
  lamp->GetParent()->RemoveChild(lamp);
  delete lamp;

  TPhysicsField* restored = MakeField(World("2", "rim"), "restored");
  ASSERT_TRUE(restored->Deserialize(*record));
  const auto ball = restored->GetAttachments(restored->FindBody("ball"));
  // Of the ball's two saved attachments only the spline remains, because the lamp window no longer
  // exists.
  ASSERT_EQ(ball.size(), 1u);
  EXPECT_EQ(ball[0]->GetName(), VK50::TString("spline"));
  EXPECT_EQ(ball[0]->GetOffset(), b2Vec2(3, 4));
  const auto box = restored->GetAttachments(restored->FindBody("box"));
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]->GetOffset(), b2Vec2(-5, -6));
  Tick(restored, 1);
  // The crate's record under the missing "extra" body is skipped, and the crate follows the box:
  // left equals the body's x plus the offset's x, so 300 - 5 = 295.
  EXPECT_EQ(TGameItem::Cast(VK50::TWindow::FindChild(mScreen, "crate", -1))->GetRect().left, 295);
}

TEST_F(SaveTest, ADamagedRecordEndsTheRestoreWithALogLine) {
  TPhysicsField* saved = MakeField(World("2", "rim"), "saved", "GameItem { name = 'crate', w = 10, h = 10 }, ");
  saved->AttachEntity("box", "crate", b2Vec2(1, 1));
  const auto record = Save(saved);
  TPhysicsField* restored = MakeField(World("2", "rim"), "restored");
  TBuffer window;
  restored->TWindowRGBA::Serialize(window);
  // Every cut-off length from 0 up to one byte short must be refused, not only cuts at record
  // boundaries.
  for (int length = 0; length < record->GetSize(); ++length) {
    auto part = Prefix(*record, length);
    EXPECT_FALSE(restored->Deserialize(*part)) << length;
  }
  EXPECT_TRUE(Logged("ERROR: TPhysicsField restored: the saved state is damaged"));
  // Counts far beyond the bytes: the bodies' and the attachments' (the
  // tail is M, "box", K, "crate" and the offset: 32 bytes).
  for (int offset : {window.GetPosition() + 8, record->GetSize() - 32}) {
    auto bad = Prefix(*record, record->GetSize());
    bad->SetPosition(offset);
    // A count of 0x7fffffff is far more than the bytes that follow it, so the restore must refuse
    // it instead of reading past the end.
    bad->AppendInt(0x7fffffff);
    bad->SetPosition(0);
    EXPECT_FALSE(restored->Deserialize(*bad)) << offset;
  }
  auto whole = Prefix(*record, record->GetSize());
  // After all the refused loads, the same field still takes an intact copy.
  EXPECT_TRUE(restored->Deserialize(*whole));
}

// Gravity, every number of a body and of a fixture, and an attachment's
// offset: each damaged in place is refused with the field's line; each at
// its bounds loads and steps (SavedNumbers.h).
TEST_F(SaveTest, EverySavedFloatIsHeldInItsRange) {
  // Set after the first load, so that each later load first deletes the previous "restored" field
  // and a search by name finds only the new one.
  bool made = false;
  const saved_numbers::TRecord record{
      "physics field",
      [&](TBuffer& buffer) {
        TPhysicsField* saved =
            MakeField(World("2", "rim"), "saved", "GameItem { name = 'crate', w = 10, h = 10 }, ");
        saved->SetGravity(b2Vec2(1, 2));
        b2Body* ball = saved->FindBody("ball");
        ball->SetLinearVelocity(b2Vec2(3, 4));
        ball->SetAngularVelocity(5);
        ball->SetLinearDamping(0.25f);
        ball->SetAngularDamping(0.75f);
        saved->AttachEntity("ball", "crate", b2Vec2(3, 4));
        // The checker supplies the buffer, and the field's record is written into it.
        saved->Serialize(buffer);
      },
      [&](TBuffer& buffer) {
        if (made) DestroyField("restored");
        made = true;
        return MakeField(World("2", "rim"), "restored")->Deserialize(buffer);
      },
      [&] {
        // Looks up the field last made by the load step and runs three 20 ms updates, so values at
        // their bounds are also stepped.
        TPhysicsField* field = TPhysicsField::Cast(VK50::TWindow::FindChild(mScreen, "restored", -1));
        for (int step = 0; step < 3; ++step) Tick(field, 20);
      },
      "ERROR: TPhysicsField restored: the saved state is damaged"};
  EXPECT_FALSE(saved_numbers::Check(record, mLog).empty());
}

}  // namespace
