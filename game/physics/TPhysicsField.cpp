/*
 * Builds a Box2D world from a window description and runs it as a game window. PostChildrenInit
 * reads the scale, gravity, bodies with their shapes and fixtures, joints between named bodies,
 * contact callbacks and update callbacks. Only named bodies go into mBodies and into the Lua
 * bodies table, and joints, contact lists and scripts find bodies only through that table. Each
 * Update calls the pre-update callback, steps the world in fixed steps taken from the accumulated
 * elapsed time, moves attached items to their bodies and then calls the post-update callback.
 * While debug drawing is on, Draw sets a world matrix of the scale and lets Box2D call the b2Draw
 * overrides, which forward to TDraw2d.
 */
#include "game/physics/TPhysicsField.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TMat.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TDraw2d.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaUtils.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game/base/PhysicsDescription.h"
#include "game/physics/PhysicsUserData.h"
#include "game/physics/TPhysicsContactListener.h"

using VK50::TLuaTable;
using VK50::TString;

namespace {

// Length of the axes DrawTransform draws, in world units.
constexpr float kAxisLength = 0.4f;
// Items are placed in whole pixels: a body far outside any screen leaves
// its items where they were rather than overflowing the conversion.
constexpr float kMaxItemCoordinate = 1.0e8f;

// Takes ownership of whatever the style returned. A value that is present but is not a Lua table
// is freed and null is returned, so callers test one pointer for both a missing key and a wrong
// type.
std::unique_ptr<TLuaTable> TableOf(TLuaTable* table) {
  std::unique_ptr<TLuaTable> owned(table);
  if (owned != nullptr && owned->GetType() != LUA_TTABLE) owned.reset();
  return owned;
}

// Same rule as TableOf, for functions: a non-function value is freed and comes back as null.
std::unique_ptr<VK50::TLuaFunction> FunctionOf(VK50::TLuaFunction* function) {
  std::unique_ptr<VK50::TLuaFunction> owned(function);
  if (owned != nullptr && owned->GetType() != LUA_TFUNCTION) owned.reset();
  return owned;
}

TString BodyLabel(const TString& name) { return name.HasText() ? name : TString("(unnamed)"); }

void CallIfSet(const std::unique_ptr<VK50::TLuaFunction>& function) {
  if (function == nullptr) return;
  VK50::TLuaStackGuard guard(function->GetLuaState());
  function->Call(0, 0);
}

}  // namespace

// The creator returns a new field, and its address doubles as the class's type identity.
VK50_NO_ICF VK50::TWindow* PhysicsField() { return new TPhysicsField; }

TPhysicsField::TPhysicsField()
    : mWorld(std::make_unique<b2World>(b2Vec2(0, 10))), mListener(std::make_unique<TPhysicsContactListener>()) {
  // Only shape and joint outlines are requested from Box2D's debug drawing.
  b2Draw::SetFlags(e_shapeBit | e_jointBit);
  // The field owns the listener, so the destructor unhooks it from the world before freeing it.
  mWorld->SetContactListener(mListener.get());
  // The steps follow the field's own time.
  if (!HasOwnTimer()) SetOwnTimer(true);
}

TPhysicsField::~TPhysicsField() {
  mAttachments.clear();
  // The Lua object goes first, so that box2d.world forgets the field before
  // the bodies' objects are detached.
  ReleaseLuaObject();
  // Box2D keeps the user data only as an integer and never frees it, so each body's object is
  // freed by walking the body list.
  for (b2Body* body = mWorld->GetBodyList(); body != nullptr; body = body->GetNext()) DeleteBodyUserData(body);
  // The listener is unhooked before it is freed, so the world never holds a dangling listener.
  mWorld->SetContactListener(nullptr);
  mListener.reset();
  mPreUpdate.reset();
  mPostUpdate.reset();
  mLuaObject.reset();
  mBodiesTable.reset();
  mBodies.clear();
  // The world goes last. Destroying it frees every body, fixture and joint it made.
  mWorld.reset();
}

TPhysicsField* TPhysicsField::Cast(VK50::TWindow* window) {
  return VK50::CastByIdentity<TPhysicsField>(window, GetTypeIdentity());
}

bool TPhysicsField::IsA(VK50::TTypeIdentity identity) const {
  // The check falls through to the base class, so a field also passes as a TWindowRGBA.
  return identity == GetTypeIdentity() || TWindowRGBA::IsA(identity);
}

// --- description ---

void TPhysicsField::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindowRGBA::PostChildrenInit(style);
  // The Lua object is made before any body is read, so RegisterBody can enter each named body in
  // the bodies table.
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) CreateLuaObject(script->GetState());
  // This snapshot of the script-access failure count is taken before reading. Any reading error
  // below raises the count, and the comparison after reading decides whether the field is made.
  const std::uint64_t failures = VK50::LuaScriptAccessFailures();

  const double scale = style.GetNumber("scale", mScale);
  // The value must also stay finite once narrowed to float. For example, 1e300 passes the first
  // test but becomes infinity as a float, so it is refused and 100 is used.
  if (std::isfinite(scale) && scale > 0 && std::isfinite(static_cast<float>(scale))) {
    mScale = static_cast<float>(scale);
  } else {
    // Every length is divided by the scale: a field cannot work without one.
    VK50::Log(VK50::FormatString("ERROR: TPhysicsField %s: scale %s is not above 0, 100 is used", GetName(),
                                 TString(VK50::FormatString("%g", scale))));
    mScale = kDefaultScale;
  }
  mDebugDraw = style.GetBool("debugDraw", mDebugDraw);
  // The inverse turns description pixels into world units. At scale 100, a gravity of (0, 980) is
  // passed on as (0, 9.8).
  const float inverse = 1.0f / mScale;

  if (std::unique_ptr<TLuaTable> world = TableOf(style.GetTable("world"))) {
    if (std::unique_ptr<TLuaTable> gravity = TableOf(world->GetTable("gravity"))) {
      mWorld->SetGravity(LimitWorld(inverse * ReadVec2Table(*gravity)));
    }
    if (std::unique_ptr<TLuaTable> bodies = TableOf(world->GetTable("bodies"))) {
      ReadBodies(*bodies, inverse);
      // Joints are read only when bodies were, because each joint names two registered bodies. The
      // joints and contact lists come from the style's top level, not from the world table.
      if (std::unique_ptr<TLuaTable> joints = TableOf(style.GetTable("joints"))) ReadJoints(*joints);
    }
    if (std::unique_ptr<TLuaTable> list = TableOf(style.GetTable("onBeginContact"))) ReadContactCallbacks(*list, true);
    if (std::unique_ptr<TLuaTable> list = TableOf(style.GetTable("onEndContact"))) ReadContactCallbacks(*list, false);
  }
  if (VK50::LuaScriptAccessFailures() != failures) {
    // The description did not read: the field is not made. It ends with the
    // error, which takes the window away; until then no script finds it.
    ReleaseLuaObject();
    mLuaObject.reset();
    mBodiesTable.reset();
    return;
  }

  // The animation drives Update with no catch-up after a stall, timed from now, every kPeriodMs.
  // The physics steps themselves come from the accumulator, not from this period.
  if (VK50::TWindowAnim* anim = GetAnim()) {
    anim->SetCatchUp(false);
    anim->SetFromNow(true);
    anim->Schedule(kPeriodMs);
  }
  // Debug drawing is hooked up only for a field that was made.
  mWorld->SetDebugDraw(this);
  // The update callbacks are set last, so a field whose description failed never calls them.
  mPreUpdate = FunctionOf(style.GetFunction("preUpdateCallback"));
  mPostUpdate = FunctionOf(style.GetFunction("postUpdateCallback"));
}

void TPhysicsField::ReadBodies(const TLuaTable& bodies, float inverse) {
  const int count = bodies.GetLength();
  // Entries 1 to the length are read in order, and a non-table entry makes no body.
  for (int i = 1; i <= count; ++i) {
    std::unique_ptr<TLuaTable> entry(bodies.GetTableAt(i));
    if (entry == nullptr) continue;
    const b2BodyDef def = ReadBodyDef(*entry, inverse);
    // The body is created before its name is checked. An unnamed body still exists in the world,
    // but scripts, joints and contact lists cannot find it.
    b2Body* body = mWorld->CreateBody(&def);
    const TString name = entry->GetString("name", TString());
    if (const char* key = NonFiniteBodyValue(*entry)) {
      // The body definition has read it as 0.
      VK50::Log(VK50::FormatString("ERROR: TPhysicsField %s: body %s: %s is not a finite number", GetName(),
                                   BodyLabel(name), key));
    }
    // For a duplicate name, the first body keeps the name. RegisterBody returns early for the
    // second body, which then gets no user data.
    if (name.HasText()) RegisterBody(body, name);
    ReadBody(*entry, body, inverse);
    AttachEntities(*entry, body);
  }
}

void TPhysicsField::RegisterBody(b2Body* body, const TString& name) {
  if (!name.HasText() || mBodies.count(name) != 0) return;
  lua_State* state = GetLuaState();
  // The user data belongs to the body's pointer field and is freed by the destructor's walk over
  // the bodies.
  auto* data = new Tb2bodyUserData(name, body, state, mScale);
  body->GetUserData().pointer = reinterpret_cast<uintptr_t>(data);
  mBodies[name] = body;
  // Without a Lua state or object, the body can still be found by name from C++.
  if (state == nullptr || data->GetLuaObject() == nullptr) return;
  VK50::TLuaStackGuard guard(state);
  // The bodies table, the name as key and the body's Lua object as value are pushed in that order
  // for SetObjectField.
  mBodiesTable->Push();
  lua_pushlstring(state, name.Data(), static_cast<std::size_t>(name.ByteLength()));
  data->GetLuaObject()->Push();
  VK50::LuaUtils::SetObjectField(state);
}

std::vector<b2Fixture*> TPhysicsField::CreateFixtures(b2Body* body, b2FixtureDef& def) {
  std::vector<b2Fixture*> fixtures;
  // A locked world (inside Step, for example during a contact callback) takes no new fixtures, and
  // the caller gets an empty list.
  if (def.shape == nullptr || mWorld->IsLocked()) return fixtures;
  // Box2D recomputes a dynamic body's mass as the fixture joins; one it
  // would refuse (a tiny shape far from the origin) leaves the fixture out.
  if (body->GetType() == b2_dynamicBody && def.density > 0 &&
      !IsMassUsable(body, def.shape, def.density, body->IsFixedRotation())) {
    const Tb2bodyUserData* data = GetBodyUserData(body);
    VK50::Log(VK50::FormatString("ERROR: TPhysicsField %s: body %s: a fixture gives a mass Box2D cannot take", GetName(),
                                 BodyLabel(data != nullptr ? data->GetName() : TString())));
    return fixtures;
  }
  if (def.shape->GetType() != b2Shape::e_chain) {
    fixtures.push_back(body->CreateFixture(&def));
    return fixtures;
  }
  // Chains in Box2D collide from one side only: walls are built from
  // two-sided edges instead.
  const b2Shape* chain = def.shape;
  // Each edge lives only until its CreateFixture call, because Box2D copies the shape into the
  // fixture.
  for (const auto& edge : MakeChainEdges(*static_cast<const b2ChainShape*>(chain))) {
    def.shape = edge.get();
    fixtures.push_back(body->CreateFixture(&def));
  }
  // The chain is put back so that the caller's owner frees the object it allocated, not an edge.
  def.shape = chain;
  return fixtures;
}

void TPhysicsField::ReadBody(const TLuaTable& table, b2Body* body, float inverse) {
  const Tb2bodyUserData* bodyData = GetBodyUserData(body);
  const TString bodyName = bodyData != nullptr ? bodyData->GetName() : TString();
  // Entries under shapes make fixtures of density 1 with Box2D's other defaults, while entries
  // under fixtures read their own properties.
  if (std::unique_ptr<TLuaTable> shapes = TableOf(table.GetTable("shapes"))) {
    const int count = shapes->GetLength();
    for (int i = 1; i <= count; ++i) {
      std::unique_ptr<TLuaTable> entry(shapes->GetTableAt(i));
      if (entry == nullptr) continue;
      std::unique_ptr<b2Shape> shape(ReadShapeDef(*entry, inverse));
      if (shape == nullptr) {
        VK50::Log(VK50::FormatString("ERROR: TPhysicsField %s: body %s: shape %d makes no shape", GetName(),
                                     BodyLabel(bodyName), i));
        continue;
      }
      b2FixtureDef def;
      def.shape = shape.get();
      def.density = 1;
      // An empty list is passed when the world is locked or the mass was refused.
      RegisterFixtures(CreateFixtures(body, def), entry->GetString("name", TString()));
    }
  }
  if (std::unique_ptr<TLuaTable> fixtures = TableOf(table.GetTable("fixtures"))) {
    const int count = fixtures->GetLength();
    for (int i = 1; i <= count; ++i) {
      std::unique_ptr<TLuaTable> entry(fixtures->GetTableAt(i));
      if (entry == nullptr) continue;
      // A non-finite value skips the whole fixture. A body with a non-finite value, by contrast,
      // is still made with 0 in its place.
      if (const char* key = NonFiniteFixtureValue(*entry)) {
        VK50::Log(VK50::FormatString("ERROR: TPhysicsField %s: body %s: fixture %d: %s is not a finite number",
                                     GetName(), BodyLabel(bodyName), i, key));
        continue;
      }
      b2FixtureDef def;
      ReadFixtureDef(*entry, def, inverse);
      // ReadFixtureDef allocates the shape. This owner frees it after Box2D has copied it into the
      // fixture, or at once when no fixture is made.
      std::unique_ptr<const b2Shape> shape(def.shape);
      if (shape == nullptr) {
        // Box2D takes no fixture without a shape.
        VK50::Log(VK50::FormatString("ERROR: TPhysicsField %s: body %s: fixture %d has no usable shape", GetName(),
                                     BodyLabel(bodyName), i));
        continue;
      }
      RegisterFixtures(CreateFixtures(body, def), entry->GetString("name", TString()));
    }
  }
}

void TPhysicsField::AttachEntities(const TLuaTable& table, b2Body* body) {
  std::unique_ptr<TLuaTable> list = TableOf(table.GetTable("attachedEntities"));
  if (list == nullptr) return;
  TEntityList made;
  const int count = list->GetLength();
  for (int i = 1; i <= count; ++i) {
    std::unique_ptr<TLuaTable> entry(list->GetTableAt(i));
    if (entry == nullptr) continue;
    const TString name = entry->GetString("name", TString());
    if (!name.HasText()) continue;
    VK50::TWindow* window = FindBodyItemWindow(name);
    // An item name that finds no window skips the entry.
    if (window == nullptr) continue;
    b2Vec2 offset(0, 0);
    ReadVec2Key(*entry, "offset", offset);
    // Create returns null for windows it does not handle, and those are skipped.
    if (auto entity = TAbstractBodyEntity::Create(window, offset)) made.push_back(std::move(entity));
  }
  // This replaces any earlier list for the body, whereas AttachEntity appends. The items made here
  // are not placed until the next UpdateEntities.
  if (!made.empty()) EntitiesOf(body) = std::move(made);
}

void TPhysicsField::ReadJoints(const TLuaTable& joints) {
  const int count = joints.GetLength();
  for (int i = 1; i <= count; ++i) {
    std::unique_ptr<TLuaTable> entry(joints.GetTableAt(i));
    if (entry == nullptr) continue;
    b2Body* a = FindBody(entry->GetString("bodyA", TString()));
    b2Body* b = FindBody(entry->GetString("bodyB", TString()));
    // Both bodies must be registered by name. An unnamed or unknown body skips the joint without a
    // log.
    if (a == nullptr || b == nullptr) continue;
    const int type = ReadTruncatedInt(*entry, "type", 0);
    // Only the friction joint type is built. Any other number is logged and skipped.
    if (type != kFrictionJointType) {
      VK50::Log(VK50::FormatString("Joint type %d is not implemented", type));
      continue;
    }
    b2FrictionJointDef def = ReadFrictionJointDef(*entry);
    def.bodyA = a;
    def.bodyB = b;
    // A joint is made only outside Step, when the world is unlocked.
    if (!mWorld->IsLocked()) mWorld->CreateJoint(&def);
  }
}

void TPhysicsField::ReadContactCallbacks(const TLuaTable& list, bool begin) {
  const int count = list.GetLength();
  for (int i = 1; i <= count; ++i) {
    std::unique_ptr<TLuaTable> entry(list.GetTableAt(i));
    if (entry == nullptr) continue;
    // Each entry holds call, the function, plus [1] and [2], the two sides, each with a body name
    // and a fixture name.
    std::unique_ptr<VK50::TLuaFunction> function = FunctionOf(entry->GetFunction("call"));
    if (function == nullptr) continue;
    b2Body* bodies[2] = {nullptr, nullptr};
    b2Fixture* fixtures[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side) {
      std::unique_ptr<TLuaTable> table(entry->GetTableAt(side + 1));
      if (table == nullptr) continue;
      bodies[side] = FindBody(table->GetString("body", TString()));
      // A fixture is looked up only on a body that was found, so a side with an unknown body keeps
      // both pointers null.
      if (bodies[side] != nullptr) fixtures[side] = FindFixtureByName(bodies[side], table->GetString("fixture", TString()));
    }
    auto callback = Tb2ContactLuaCallback::Create(std::move(function), bodies[0], fixtures[0], bodies[1], fixtures[1]);
    if (begin) {
      mListener->AddBeginContactCallback(std::move(callback));
    } else {
      mListener->AddEndContactCallback(std::move(callback));
    }
  }
}

b2Body* TPhysicsField::FindBody(const TString& name) const {
  if (!name.HasText()) return nullptr;
  const auto found = mBodies.find(name);
  return found != mBodies.end() ? found->second : nullptr;
}

// --- stepping ---

bool TPhysicsField::Update() {
  // The base update runs first, then the pre-callback, stepping and item placement. The
  // post-callback therefore sees items already at their new places.
  TWindowRGBA::Update();
  CallIfSet(mPreUpdate);
  Advance(GetLastElapsed());
  UpdateEntities();
  CallIfSet(mPostUpdate);
  // Update always reports true.
  return true;
}

void TPhysicsField::Advance(float seconds) {
  // A non-finite, zero or negative elapsed time adds nothing. For example, 0.04 s with an empty
  // accumulator runs 2 steps of 1/60 s and leaves about 0.0067 s.
  if (std::isfinite(seconds) && seconds > 0) mAccumulator += seconds;
  while (mAccumulator > kTimeStep) {
    mAccumulator -= kTimeStep;
    mWorld->Step(kTimeStep, kVelocityIterations, kPositionIterations);
  }
}

// Script gravity is taken in world units and, unlike the description's gravity, is not divided by
// the scale.
void TPhysicsField::SetGravity(const b2Vec2& gravity) { mWorld->SetGravity(LimitWorld(gravity)); }

void TPhysicsField::WakeAllBodies() {
  for (b2Body* body = mWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
    // Only sleeping bodies are woken.
    if (!body->IsAwake()) body->SetAwake(true);
  }
}

// --- attachments ---

TPhysicsField::TEntityList* TPhysicsField::FindEntities(b2Body* body) {
  // This is a linear search over the bodies that have attachments.
  for (auto& [owner, list] : mAttachments) {
    if (owner == body) return &list;
  }
  return nullptr;
}

TPhysicsField::TEntityList& TPhysicsField::EntitiesOf(b2Body* body) {
  if (TEntityList* list = FindEntities(body)) return *list;
  // A body without a list gets an empty one at the end, which keeps first-attachment order. The
  // new entry can move the vector, so pointers that FindEntities returned earlier must not be kept
  // across this call.
  mAttachments.emplace_back(body, TEntityList());
  return mAttachments.back().second;
}

void TPhysicsField::AttachEntity(const TString& bodyName, const TString& itemName, const b2Vec2& offset) {
  b2Body* body = FindBody(bodyName);
  if (body == nullptr || !itemName.HasText()) return;
  VK50::TWindow* window = FindBodyItemWindow(itemName);
  std::unique_ptr<TAbstractBodyEntity> entity = TAbstractBodyEntity::Create(window, offset);
  if (entity == nullptr) return;
  // The item is placed at once, when the body's pixel position is in range, so it does not wait
  // for the next Update.
  const b2Vec2 point = mScale * body->GetPosition();
  if (std::fabs(point.x) < kMaxItemCoordinate && std::fabs(point.y) < kMaxItemCoordinate) {
    entity->SetTransform(point, body->GetAngle());
  }
  EntitiesOf(body).push_back(std::move(entity));
}

void TPhysicsField::DetachEntity(const TString& bodyName, const TString& itemName) {
  b2Body* body = FindBody(bodyName);
  TEntityList* list = body != nullptr ? FindEntities(body) : nullptr;
  if (list == nullptr) return;
  list->erase(std::remove_if(list->begin(), list->end(),
                             [&itemName](const std::unique_ptr<TAbstractBodyEntity>& entity) {
                               // Only entries whose item is still alive are matched by name, so an
                               // entry whose item has gone stays in the list.
                               return entity->IsItemAlive() && entity->GetName() == itemName;
                             }),
              list->end());
  // A body left with no attachments loses its entry. The search always finds it, because list came
  // from that entry. After the erase, list must not be used.
  if (list->empty()) {
    mAttachments.erase(std::find_if(mAttachments.begin(), mAttachments.end(),
                                    [body](const auto& entry) { return entry.first == body; }));
  }
}

std::vector<const TAbstractBodyEntity*> TPhysicsField::GetAttachments(b2Body* body) const {
  std::vector<const TAbstractBodyEntity*> result;
  for (const auto& [owner, list] : mAttachments) {
    if (owner != body) continue;
    for (const auto& entity : list) result.push_back(entity.get());
  }
  return result;
}

void TPhysicsField::UpdateEntities() {
  for (const auto& [body, list] : mAttachments) {
    // The pixel position is the body's world position times the scale. For example, (1.5, 2) at
    // scale 100 places items at (150, 200).
    const b2Vec2 point = mScale * body->GetTransform().p;
    // The test is written as a negated less-than so that NaN positions are skipped as well.
    if (!(std::fabs(point.x) < kMaxItemCoordinate && std::fabs(point.y) < kMaxItemCoordinate)) continue;
    const float angle = body->GetAngle();
    for (const auto& entity : list) entity->SetTransform(point, angle);
  }
}

// --- debug drawing ---

void TPhysicsField::Draw() {
  if (!mDebugDraw) return;
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  if (renderer == nullptr) return;
  // World points are screen pixels times the scale: the window's own
  // position, which the window tree puts into the projection, is taken out.
  const VK50::TVec3 offset = renderer->GetProjectionOffset();
  // Without this reset, every world point would be shifted again by the window's position.
  renderer->SetProjectionOffset(VK50::TVec3(0, 0, 0));
  {
    // Inside an open 2D block the world joins it; otherwise it gets its own.
    std::unique_ptr<VK50::T2dDrawScope> scope;
    if (!renderer->IsIn2d()) scope = std::make_unique<VK50::T2dDrawScope>();
    const VK50::TMat4 previous = renderer->GetWorldMatrix();
    VK50::TMat4 world;
    // World units times the scale give pixels, so the b2Draw callbacks can pass Box2D coordinates
    // unchanged.
    world.Scale(mScale, mScale, 1);
    renderer->SetWorldMatrix(world);
    mWorld->DebugDraw();
    // The caller's world matrix is restored before the scope ends, so it is back in place before
    // any 2D block opened here closes.
    renderer->SetWorldMatrix(previous);
  }
  // The window outline is drawn in screen coordinates under the restored matrix, still with the
  // zero offset.
  VK50::TDraw2d::GetInstance().DrawRect(VK50::TColor(0.75f, 0.6f, 0, GetAlpha()), GetScreenRect());
  renderer->SetProjectionOffset(offset);
}

std::uint32_t TPhysicsField::ColorOf(const b2Color& color) const {
  const auto channel = [](float value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  };
  // The color is packed as ARGB bytes using the window's alpha, not Box2D's. For example, alpha 1
  // with the color (1, 0.5, 0) gives 0xFFFF8000.
  return channel(GetAlpha()) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

namespace {

// TDraw2d takes at most this many points in one outline or fill.
constexpr int kMaxDrawPoints = b2_maxPolygonVertices;

int CopyPoints(const b2Vec2* vertices, int32 count, VK50::TVec2* points) {
  // The count is clamped to the array size, so a longer count cannot write past the points.
  const int n = std::min<int>(count, kMaxDrawPoints);
  for (int i = 0; i < n; ++i) points[i] = VK50::TVec2(vertices[i].x, vertices[i].y);
  return n;
}

}  // namespace

void TPhysicsField::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) {
  VK50::TVec2 points[kMaxDrawPoints];
  VK50::TDraw2d::GetInstance().DrawPolyline(ColorOf(color), points, CopyPoints(vertices, count, points));
}

void TPhysicsField::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) {
  VK50::TVec2 points[kMaxDrawPoints];
  VK50::TDraw2d::GetInstance().FillPolygon(ColorOf(color), points, CopyPoints(vertices, count, points));
}

void TPhysicsField::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
  VK50::TDraw2d::GetInstance().DrawCircle(ColorOf(color), center.x, center.y, radius);
}

void TPhysicsField::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) {
  VK50::TDraw2d::GetInstance().FillCircle(ColorOf(color), center.x, center.y, radius);
  // The radius line along the axis shows the body's rotation on a filled circle.
  DrawSegment(center, center + radius * axis, color);
}

void TPhysicsField::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
  VK50::TDraw2d::GetInstance().DrawLine(ColorOf(color), p1.x, p1.y, p2.x, p2.y);
}

void TPhysicsField::DrawTransform(const b2Transform& transform) {
  const b2Color red(1, 0, 0);
  const b2Vec2 p = transform.p;
  // Both axes use the same fixed world length and the same red color.
  DrawSegment(p, p + kAxisLength * transform.q.GetXAxis(), red);
  DrawSegment(p, p + kAxisLength * transform.q.GetYAxis(), red);
}

void TPhysicsField::DrawPoint(const b2Vec2& point, float size, const b2Color& color) {
  // Box2D gives the size in pixels; the world matrix scales world units.
  VK50::TDraw2d::GetInstance().FillCircle(ColorOf(color), point.x, point.y, 0.5f * size / mScale);
}
