// The physics field (script type "PhysicsField"): a game window that holds
// one Box2D world described by its window description (PhysicsDescription.h
// reads the tables), steps it in fixed 1/60 s steps from its own timer,
// moves the game items attached to its bodies, calls the description's Lua
// callbacks (update and contact), draws the world for debugging and saves
// the state of its named bodies and fixtures with the game.
//
// Units: world units are pixels divided by the scale (default 100); the y
// axis points down. Scripts reach the field as box2d.world[name]
// (Box2dModule.h), its named bodies as field.bodies[name] and their fixtures
// as body.fixtures[name or number] (PhysicsUserData.h).
//
// Main thread only: the Lua callbacks run inside Update, contact callbacks
// inside b2World::Step (the world is then locked).
#pragma once

#include <box2d/box2d.h>

#include <lua.hpp>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/foundation/TString.h"
#include "game/base/TWindowRGBA.h"
#include "game/physics/TBodyEntity.h"

namespace VK50 {
class TBuffer;
class TLuaFunction;
class TLuaObjectWrapper;
class TLuaTable;
}  // namespace VK50

class TPhysicsContactListener;

// The script creator of "PhysicsField"; its address is the class's identity.
VK50::TWindow* PhysicsField();

class TPhysicsField : public TWindowRGBA, public b2Draw {
 public:
  static constexpr float kTimeStep = 1.0f / 60.0f;
  static constexpr int kVelocityIterations = 10;
  static constexpr int kPositionIterations = 8;
  static constexpr float kDefaultScale = 100.0f;
  // The field's animation period.
  static constexpr int kPeriodMs = 5;

  TPhysicsField();
  ~TPhysicsField() override;

  static VK50::TTypeIdentity GetTypeIdentity() { return VK50::TypeIdentityOf(&PhysicsField); }
  static TPhysicsField* Cast(VK50::TWindow* window);
  VK50_WINDOW_KIND("TPhysicsField")

  // Reads the description: the Lua object, scale, world, bodies, joints,
  // contact and update callbacks; schedules the 5 ms animation.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The fade, the pre-update callback, the steps for the own timer's delta,
  // the attached items, the post-update callback.
  bool Update() override;
  // The world and the window's outline while debug drawing is on.
  void Draw() override;

  // Gravity, named bodies and fixtures, attachments (after the window's
  // record).
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // Adds the seconds to the accumulator and steps while more than one step
  // is left (an exact step's worth waits for more).
  void Advance(float seconds);
  float GetAccumulator() const { return mAccumulator; }

  b2World& GetWorld() { return *mWorld; }
  float GetScale() const { return mScale; }
  // The body registered under the exact name; null for the empty name.
  b2Body* FindBody(const VK50::TString& name) const;

  // Attaches the item named (found below the game window) to the body: a
  // game item or extended game item is appended to the body's list and
  // placed at once; anything else is ignored.
  void AttachEntity(const VK50::TString& bodyName, const VK50::TString& itemName, const b2Vec2& offset);
  // Removes every attachment of the item to the body.
  void DetachEntity(const VK50::TString& bodyName, const VK50::TString& itemName);
  // The body's attachments (empty without).
  std::vector<const TAbstractBodyEntity*> GetAttachments(b2Body* body) const;
  // Places every attached item at its body.
  void UpdateEntities();

  b2Vec2 GetGravity() const { return mWorld->GetGravity(); }
  void SetGravity(const b2Vec2& gravity);
  bool GetAllowSleeping() const { return mWorld->GetAllowSleeping(); }
  void SetAllowSleeping(bool allow) { mWorld->SetAllowSleeping(allow); }
  void WakeAllBodies();
  bool IsDebugDraw() const { return mDebugDraw; }
  void SetDebugDraw(bool on) { mDebugDraw = on; }
  void ToggleDebugDraw() { mDebugDraw = !mDebugDraw; }

  // The Lua state of the field's object (null without one).
  lua_State* GetLuaState() const;
  // Pushes the bodies table (nil without a Lua object).
  void PushBodiesTable(lua_State* state) const;

  // b2Draw: world units, drawn through TDraw2d under a world matrix of the
  // scale, with the window's own alpha.
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override;
  void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
  void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
  void DrawTransform(const b2Transform& transform) override;
  void DrawPoint(const b2Vec2& point, float size, const b2Color& color) override;

 private:
  using TEntityList = std::vector<std::unique_ptr<TAbstractBodyEntity>>;

  void CreateLuaObject(lua_State* state);
  void ReleaseLuaObject();
  void ReadBodies(const VK50::TLuaTable& bodies, float inverse);
  void RegisterBody(b2Body* body, const VK50::TString& name);
  void ReadBody(const VK50::TLuaTable& table, b2Body* body, float inverse);
  // The fixtures one entry makes (a chain's edges, else one); none when
  // the world is locked.
  std::vector<b2Fixture*> CreateFixtures(b2Body* body, b2FixtureDef& def);
  void AttachEntities(const VK50::TLuaTable& table, b2Body* body);
  void ReadJoints(const VK50::TLuaTable& joints);
  void ReadContactCallbacks(const VK50::TLuaTable& list, bool begin);
  TEntityList* FindEntities(b2Body* body);
  TEntityList& EntitiesOf(b2Body* body);
  // False when the record is damaged (logged); a body or fixture that is
  // not there (body null) is read and skipped.
  bool RestoreBody(VK50::TBuffer& blob);
  bool RestoreFixture(b2Body* body, VK50::TBuffer& blob);
  bool RestoreAttachments(VK50::TBuffer& buffer);
  std::uint32_t ColorOf(const b2Color& color) const;

  std::unique_ptr<b2World> mWorld;
  std::unique_ptr<TPhysicsContactListener> mListener;
  float mAccumulator = 0;
  std::map<VK50::TString, b2Body*> mBodies;
  // In the order the bodies got their first attachment.
  std::vector<std::pair<b2Body*, TEntityList>> mAttachments;
  float mScale = kDefaultScale;
  bool mDebugDraw = false;
  std::unique_ptr<VK50::TLuaFunction> mPreUpdate;
  std::unique_ptr<VK50::TLuaFunction> mPostUpdate;
  std::unique_ptr<VK50::TLuaObjectWrapper> mLuaObject;
  std::unique_ptr<VK50::TLuaTable> mBodiesTable;
  // The window name the Lua object was entered under in box2d.world.
  VK50::TString mLuaName;
};
