// The saved state of a physics field: gravity, the state of its named bodies
// and of the fixtures with user data, and the item attachments, restored
// onto the world the description has just rebuilt. Bodies match by name,
// fixtures by name (named ones) or number (unnamed ones); nothing is
// created. The record comes back from the user folder: every count and
// string is checked against the bytes left and every number against its
// range, and a damaged record ends the restore with a log line and refuses
// the field's state.
#include <cstdint>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "game/base/PhysicsDescription.h"
#include "game/physics/PhysicsUserData.h"
#include "game/physics/TPhysicsField.h"

using VK50::TBuffer;
using VK50::TString;

namespace {

void AppendUint16(TBuffer& buffer, std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xff), static_cast<std::uint8_t>(value >> 8)};
  buffer.AppendBytes(bytes, 2);
}

std::uint16_t ReadUint16(TBuffer& buffer) {
  std::uint8_t bytes[2] = {0, 0};
  if (!buffer.ReadBytes(bytes, 2)) return 0;
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr VK50::TFloatRange kWorld = kSavedWorldRange;
constexpr VK50::TFloatRange kNonNegative = kSavedNonNegativeRange;
constexpr VK50::TFloatRange kDensity = kSavedDensityRange;

void WriteFixture(TBuffer& out, const Tb2fixtureUserData& entry) {
  const b2Fixture* fixture = entry.GetFixtures()[0];
  TBuffer blob;
  blob.AppendString(entry.GetName());
  blob.AppendInt(entry.GetNumber());
  blob.AppendFloat(fixture->GetDensity(), kDensity);
  const b2Filter& filter = fixture->GetFilterData();
  AppendUint16(blob, filter.categoryBits);
  AppendUint16(blob, filter.maskBits);
  AppendUint16(blob, static_cast<std::uint16_t>(filter.groupIndex));
  blob.AppendFloat(fixture->GetFriction(), kNonNegative);
  blob.AppendFloat(fixture->GetRestitution(), kWorld);
  blob.AppendByte(fixture->IsSensor() ? 1 : 0);
  // The kind the description made: the edges of a chain are the chain.
  const int type = entry.GetFixtures().size() > 1 ? b2Shape::e_chain : fixture->GetType();
  blob.AppendInt(type);
  out.AppendBlob(blob);
}

void WriteBody(TBuffer& out, b2Body* body, const Tb2bodyUserData& data) {
  TBuffer blob;
  blob.AppendString(data.GetName());
  blob.AppendInt(data.GetNumber());
  blob.AppendFloat(body->GetAngle(), kWorld);
  blob.AppendFloat(body->GetPosition().x, kWorld);
  blob.AppendFloat(body->GetPosition().y, kWorld);
  blob.AppendInt(body->GetType());
  blob.AppendFloat(body->GetAngularDamping(), kNonNegative);
  blob.AppendFloat(body->GetAngularVelocity(), kWorld);
  blob.AppendFloat(body->GetLinearDamping(), kNonNegative);
  blob.AppendFloat(body->GetLinearVelocity().x, kWorld);
  blob.AppendFloat(body->GetLinearVelocity().y, kWorld);
  blob.AppendByte(body->IsEnabled() ? 1 : 0);
  blob.AppendByte(body->IsAwake() ? 1 : 0);
  blob.AppendByte(body->IsBullet() ? 1 : 0);
  blob.AppendByte(body->IsFixedRotation() ? 1 : 0);
  std::uint32_t count = 0;
  TBuffer fixtures;
  for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
    Tb2fixtureUserData* entry = GetFixtureUserData(fixture);
    // One blob per description entry: further edges of a chain are left out.
    if (entry == nullptr || entry->GetEntry() != entry) continue;
    WriteFixture(fixtures, *entry);
    ++count;
  }
  blob.AppendInt(static_cast<std::int32_t>(count));
  if (count > 0) blob.AppendBlob(fixtures);
  out.AppendBlob(blob);
}

// The fixture entry a saved fixture stands for: a named one by its name, an
// unnamed one by its number among the unnamed.
Tb2fixtureUserData* FindSavedFixture(b2Body* body, const TString& name, int number) {
  for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
    Tb2fixtureUserData* entry = GetFixtureEntry(fixture);
    if (entry == nullptr) continue;
    if (name.HasText() ? entry->GetName() == name : !entry->GetName().HasText() && entry->GetNumber() == number) {
      return entry;
    }
  }
  return nullptr;
}

void LogDamaged(const TString& field) {
  VK50::Log(VK50::FormatString("ERROR: TPhysicsField %s: the saved state is damaged", field));
}

}  // namespace

void TPhysicsField::Serialize(TBuffer& buffer) {
  TWindowRGBA::Serialize(buffer);
  buffer.AppendFloat(mWorld->GetGravity().x, kWorld);
  buffer.AppendFloat(mWorld->GetGravity().y, kWorld);
  std::uint32_t count = 0;
  TBuffer bodies;
  for (b2Body* body = mWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    const Tb2bodyUserData* data = GetBodyUserData(body);
    if (data == nullptr) continue;
    WriteBody(bodies, body, *data);
    ++count;
  }
  buffer.AppendInt(static_cast<std::int32_t>(count));
  if (count > 0) buffer.AppendBlob(bodies);

  std::uint32_t entries = 0;
  TBuffer attachments;
  for (const auto& [body, list] : mAttachments) {
    const Tb2bodyUserData* data = GetBodyUserData(body);
    if (data == nullptr) continue;
    std::uint32_t items = 0;
    TBuffer records;
    for (const auto& entity : list) {
      // An item destroyed since cannot be found again.
      if (!entity->IsItemAlive()) continue;
      records.AppendString(entity->GetName());
      entity->Serialize(records);
      ++items;
    }
    if (items == 0) continue;
    attachments.AppendString(data->GetName());
    attachments.AppendInt(static_cast<std::int32_t>(items));
    attachments.AppendBytes(records.GetData(), records.GetPosition());
    ++entries;
  }
  buffer.AppendInt(static_cast<std::int32_t>(entries));
  if (entries > 0) buffer.AppendBytes(attachments.GetData(), attachments.GetPosition());
}

bool TPhysicsField::Deserialize(TBuffer& buffer) {
  const bool window = TWindowRGBA::Deserialize(buffer);
  const float gx = buffer.ReadFloat(kWorld);
  const float gy = buffer.ReadFloat(kWorld);
  const std::uint32_t count = static_cast<std::uint32_t>(buffer.ReadInt());
  if (!window || buffer.Failed()) {
    LogDamaged(GetName());
    return false;
  }
  SetGravity(b2Vec2(gx, gy));
  if (count > 0) {
    TBuffer bodies;
    if (!buffer.ReadBlob(bodies)) {
      LogDamaged(GetName());
      return false;
    }
    // Each body is a blob of at least its length word: a count the bytes
    // cannot hold is damage, found when the blobs run out.
    for (std::uint32_t i = 0; i < count; ++i) {
      TBuffer blob;
      if (!bodies.ReadBlob(blob)) {
        LogDamaged(GetName());
        return false;
      }
      if (!RestoreBody(blob)) return false;
    }
  }
  if (!RestoreAttachments(buffer)) {
    LogDamaged(GetName());
    return false;
  }
  return true;
}

bool TPhysicsField::RestoreBody(TBuffer& blob) {
  const TString name = blob.ReadString();
  blob.ReadInt();  // the body's number, always 0
  const float angle = blob.ReadFloat(kWorld);
  const float x = blob.ReadFloat(kWorld);
  const float y = blob.ReadFloat(kWorld);
  const std::int32_t type = blob.ReadInt();
  const float angularDamping = blob.ReadFloat(kNonNegative);
  const float angularVelocity = blob.ReadFloat(kWorld);
  const float linearDamping = blob.ReadFloat(kNonNegative);
  const float vx = blob.ReadFloat(kWorld);
  const float vy = blob.ReadFloat(kWorld);
  const bool enabled = blob.ReadByte() != 0;
  const bool awake = blob.ReadByte() != 0;
  const bool bullet = blob.ReadByte() != 0;
  const bool fixedRotation = blob.ReadByte() != 0;
  const std::uint32_t fixtureCount = static_cast<std::uint32_t>(blob.ReadInt());
  if (blob.Failed()) {
    LogDamaged(GetName());
    return false;
  }
  b2Body* body = FindBody(name);
  const bool apply = body != nullptr && !mWorld->IsLocked();
  if (apply) {
    body->SetTransform(b2Vec2(x, y), angle);
    // Box2D recomputes the mass of a body turned dynamic: one it would
    // refuse keeps its type.
    if (type >= b2_staticBody && type <= b2_dynamicBody &&
        (type != b2_dynamicBody || IsMassUsable(body, nullptr, 0, body->IsFixedRotation()))) {
      body->SetType(static_cast<b2BodyType>(type));
    }
    body->SetAngularDamping(angularDamping);
    body->SetAngularVelocity(angularVelocity);
    body->SetLinearDamping(linearDamping);
    body->SetLinearVelocity(b2Vec2(vx, vy));
    body->SetEnabled(enabled);
    body->SetAwake(awake);
    body->SetBullet(bullet);
    if (body->GetType() != b2_dynamicBody || IsMassUsable(body, nullptr, 0, fixedRotation)) {
      body->SetFixedRotation(fixedRotation);
    }
  }
  if (fixtureCount == 0) return true;
  TBuffer fixtures;
  if (!blob.ReadBlob(fixtures)) {
    LogDamaged(GetName());
    return false;
  }
  // The fixtures of a body that is not there are still read, so that their
  // damage is found.
  for (std::uint32_t i = 0; i < fixtureCount; ++i) {
    TBuffer record;
    if (!fixtures.ReadBlob(record) || !RestoreFixture(apply ? body : nullptr, record)) {
      LogDamaged(GetName());
      return false;
    }
  }
  return true;
}

bool TPhysicsField::RestoreFixture(b2Body* body, TBuffer& blob) {
  const TString name = blob.ReadString();
  const std::int32_t number = blob.ReadInt();
  const float density = blob.ReadFloat(kDensity);
  b2Filter filter;
  filter.categoryBits = ReadUint16(blob);
  filter.maskBits = ReadUint16(blob);
  filter.groupIndex = static_cast<int16>(ReadUint16(blob));
  const float friction = blob.ReadFloat(kNonNegative);
  const float restitution = blob.ReadFloat(kWorld);
  const bool sensor = blob.ReadByte() != 0;
  blob.ReadInt();  // the shape type, informative only
  if (blob.Failed()) return false;
  Tb2fixtureUserData* entry = body != nullptr ? FindSavedFixture(body, name, number) : nullptr;
  if (entry == nullptr) return true;
  for (b2Fixture* fixture : entry->GetFixtures()) {
    // The density is stored only: the body's mass is not recomputed.
    fixture->SetDensity(density);
    fixture->SetFilterData(filter);
    fixture->SetFriction(friction);
    fixture->SetRestitution(restitution);
    fixture->SetSensor(sensor);
  }
  return true;
}

bool TPhysicsField::RestoreAttachments(TBuffer& buffer) {
  const std::uint32_t entries = static_cast<std::uint32_t>(buffer.ReadInt());
  if (buffer.Failed()) return false;
  mAttachments.clear();
  for (std::uint32_t i = 0; i < entries; ++i) {
    const TString bodyName = buffer.ReadString();
    const std::uint32_t items = static_cast<std::uint32_t>(buffer.ReadInt());
    if (buffer.Failed()) return false;
    // A body or an item that no longer exists is skipped; the entries after
    // it still count.
    b2Body* body = FindBody(bodyName);
    for (std::uint32_t k = 0; k < items; ++k) {
      const TString itemName = buffer.ReadString();
      auto entity = body != nullptr && itemName.HasText()
                        ? TAbstractBodyEntity::Create(FindBodyItemWindow(itemName), b2Vec2(0, 0))
                        : nullptr;
      if (entity != nullptr) {
        if (!entity->Deserialize(buffer)) return false;
        EntitiesOf(body).push_back(std::move(entity));
      } else {
        buffer.ReadVec2(kWorld);
      }
      if (buffer.Failed()) return false;
    }
  }
  return true;
}
