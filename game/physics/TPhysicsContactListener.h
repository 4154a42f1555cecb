// Contact callbacks of a physics field: Lua functions from the description's
// "onBeginContact" and "onEndContact" lists, each with an optional condition
// on one or two bodies or fixtures, called with the two fixture objects when
// a contact meets it (the watched fixture, or the one on the watched or first
// body, comes first).
//
// A function is called only when both fixtures belong to named bodies (both
// have user data). The edges of one chain entry act as one fixture: a
// callback watching it fires for each edge, and receives the entry's object.
//
// Callbacks run inside b2World::Step, while the world is locked: calls that
// Box2D forbids then are ignored by the body methods. Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <vector>

namespace VK50 {
class TLuaFunction;
}

class Tb2fixtureUserData;

class Tb2ContactLuaCallback {
 public:
  explicit Tb2ContactLuaCallback(std::unique_ptr<VK50::TLuaFunction> function);
  virtual ~Tb2ContactLuaCallback();
  Tb2ContactLuaCallback(const Tb2ContactLuaCallback&) = delete;
  Tb2ContactLuaCallback& operator=(const Tb2ContactLuaCallback&) = delete;

  // The kind the sides ask for (any side may be null): see the .cpp for the
  // rules, first that applies.
  static std::unique_ptr<Tb2ContactLuaCallback> Create(std::unique_ptr<VK50::TLuaFunction> function, b2Body* body1,
                                                       b2Fixture* fixture1, b2Body* body2, b2Fixture* fixture2);

  void OnContact(b2Contact* contact);

 protected:
  // Whether (a, b) meets the condition with a first.
  virtual bool Matches(b2Fixture* a, b2Fixture* b) const = 0;

 private:
  std::unique_ptr<VK50::TLuaFunction> mFunction;
};

class TPhysicsContactListener : public b2ContactListener {
 public:
  TPhysicsContactListener() = default;
  ~TPhysicsContactListener() override;

  void AddBeginContactCallback(std::unique_ptr<Tb2ContactLuaCallback> callback);
  void AddEndContactCallback(std::unique_ptr<Tb2ContactLuaCallback> callback);
  bool HasCallbacks() const { return !mBegin.empty() || !mEnd.empty(); }

  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

 private:
  std::vector<std::unique_ptr<Tb2ContactLuaCallback>> mBegin;
  std::vector<std::unique_ptr<Tb2ContactLuaCallback>> mEnd;
};
