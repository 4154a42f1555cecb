/*
 * Implements the contact callbacks and their listener. The listener keeps begin and end lists, and
 * each contact goes to every callback in the list. A callback's Matches subclass tests its
 * condition on the two fixtures in both orders. On a match the callback pushes the entry Lua
 * objects of both fixtures, watched side first, and calls its function. Create picks the subclass
 * from which sides are given.
 */
#include "game/physics/TPhysicsContactListener.h"

#include "core/script/TLuaObjectWrapper.h"
#include "game/physics/PhysicsUserData.h"

using VK50::TLuaFunction;

namespace {

// Fixtures compare by their description entry: every edge of a chain is the
// chain.
bool IsFixture(b2Fixture* fixture, b2Fixture* watched) {
  // Identical pointers match even when neither fixture has user data.
  if (fixture == watched) return true;
  Tb2fixtureUserData* entry = GetFixtureEntry(fixture);
  // The null check keeps two fixtures without user data from comparing equal through their null
  // entries.
  return entry != nullptr && entry == GetFixtureEntry(watched);
}

class Tb2AnyToAnyContactLuaCallback : public Tb2ContactLuaCallback {
 public:
  using Tb2ContactLuaCallback::Tb2ContactLuaCallback;

 protected:
  bool Matches(b2Fixture*, b2Fixture*) const override { return true; }
};

class Tb2BodyToAnyContactLuaCallback : public Tb2ContactLuaCallback {
 public:
  Tb2BodyToAnyContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Body* body)
      : Tb2ContactLuaCallback(std::move(function)), mBody(body) {}

 protected:
  // Only the first fixture's body is tested; the other fixture may be anything.
  bool Matches(b2Fixture* a, b2Fixture*) const override { return a->GetBody() == mBody; }

 private:
  b2Body* mBody;
};

class Tb2FixtureToAnyContactLuaCallback : public Tb2ContactLuaCallback {
 public:
  Tb2FixtureToAnyContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Fixture* fixture)
      : Tb2ContactLuaCallback(std::move(function)), mFixture(fixture) {}

 protected:
  bool Matches(b2Fixture* a, b2Fixture*) const override { return IsFixture(a, mFixture); }

 private:
  b2Fixture* mFixture;
};

class Tb2BodyToFixtureContactLuaCallback : public Tb2ContactLuaCallback {
 public:
  Tb2BodyToFixtureContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Body* body, b2Fixture* fixture)
      : Tb2ContactLuaCallback(std::move(function)), mBody(body), mFixture(fixture) {}

 protected:
  // The watched fixture is a and the body's fixture is b, so the fixture's object is passed first.
  bool Matches(b2Fixture* a, b2Fixture* b) const override { return IsFixture(a, mFixture) && b->GetBody() == mBody; }

 private:
  b2Body* mBody;
  b2Fixture* mFixture;
};

class Tb2BodyPairContactLuaCallback : public Tb2ContactLuaCallback {
 public:
  Tb2BodyPairContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Body* first, b2Body* second)
      : Tb2ContactLuaCallback(std::move(function)), mFirst(first), mSecond(second) {}

 protected:
  bool Matches(b2Fixture* a, b2Fixture* b) const override {
    // Order matters here; OnContact retries with the fixtures swapped.
    return a->GetBody() == mFirst && b->GetBody() == mSecond;
  }

 private:
  b2Body* mFirst;
  b2Body* mSecond;
};

class Tb2FixturePairContactLuaCallback : public Tb2ContactLuaCallback {
 public:
  Tb2FixturePairContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Fixture* first, b2Fixture* second)
      : Tb2ContactLuaCallback(std::move(function)), mFirst(first), mSecond(second) {}

 protected:
  bool Matches(b2Fixture* a, b2Fixture* b) const override { return IsFixture(a, mFirst) && IsFixture(b, mSecond); }

 private:
  b2Fixture* mFirst;
  b2Fixture* mSecond;
};

}  // namespace

Tb2ContactLuaCallback::Tb2ContactLuaCallback(std::unique_ptr<TLuaFunction> function)
    : mFunction(std::move(function)) {}

Tb2ContactLuaCallback::~Tb2ContactLuaCallback() = default;

std::unique_ptr<Tb2ContactLuaCallback> Tb2ContactLuaCallback::Create(std::unique_ptr<TLuaFunction> function,
                                                                     b2Body* body1, b2Fixture* fixture1, b2Body* body2,
                                                                     b2Fixture* fixture2) {
  auto f = std::move(function);
  // Example: body1 and fixture2 fail this test and reach the next one, which watches fixture2
  // against body1's fixtures.
  if (fixture1 != nullptr && fixture2 != nullptr) {
    return std::make_unique<Tb2FixturePairContactLuaCallback>(std::move(f), fixture1, fixture2);
  }
  if (body1 != nullptr && fixture2 != nullptr) {
    return std::make_unique<Tb2BodyToFixtureContactLuaCallback>(std::move(f), body1, fixture2);
  }
  if (fixture1 != nullptr && body2 != nullptr) {
    return std::make_unique<Tb2BodyToFixtureContactLuaCallback>(std::move(f), body2, fixture1);
  }
  // A body given with this fixture on the same side is ignored.
  if (fixture1 != nullptr) return std::make_unique<Tb2FixtureToAnyContactLuaCallback>(std::move(f), fixture1);
  // With fixture2 alone (body2 possibly set), body2 is ignored and fixture2 is watched against
  // anything.
  if (body1 == nullptr && fixture2 != nullptr) {
    return std::make_unique<Tb2FixtureToAnyContactLuaCallback>(std::move(f), fixture2);
  }
  if (body1 != nullptr && body2 != nullptr) {
    return std::make_unique<Tb2BodyPairContactLuaCallback>(std::move(f), body1, body2);
  }
  // Exactly one body is given here; it is watched against anything.
  if (body1 != nullptr || body2 != nullptr) {
    return std::make_unique<Tb2BodyToAnyContactLuaCallback>(std::move(f), body1 != nullptr ? body1 : body2);
  }
  // With no side given, every contact matches.
  return std::make_unique<Tb2AnyToAnyContactLuaCallback>(std::move(f));
}

void Tb2ContactLuaCallback::OnContact(b2Contact* contact) {
  b2Fixture* first = contact->GetFixtureA();
  b2Fixture* second = contact->GetFixtureB();
  // Example: a pair callback for bodies X, Y and a contact whose fixture A is on Y and B on X
  // fails the first test and passes the second, so the fixtures are swapped and X's fixture is
  // pushed first.
  if (!Matches(first, second)) {
    if (!Matches(second, first)) return;
    std::swap(first, second);
  }
  Tb2fixtureUserData* a = GetFixtureEntry(first);
  Tb2fixtureUserData* b = GetFixtureEntry(second);
  // A fixture without user data means it is not on a named body, so nothing is called.
  if (mFunction == nullptr || a == nullptr || b == nullptr) return;
  if (a->GetLuaObject() == nullptr || b->GetLuaObject() == nullptr) return;
  lua_State* state = mFunction->GetLuaState();
  // Objects made in another Lua state cannot be pushed into the function's state, so the call is
  // skipped.
  if (a->GetLuaObject()->GetLuaState() != state || b->GetLuaObject()->GetLuaState() != state) return;
  // The guard restores the stack afterwards, whatever the call leaves on it.
  VK50::TLuaStackGuard guard(state);
  a->GetLuaObject()->Push();
  b->GetLuaObject()->Push();
  mFunction->Call(0, 2);
}

TPhysicsContactListener::~TPhysicsContactListener() = default;

void TPhysicsContactListener::AddBeginContactCallback(std::unique_ptr<Tb2ContactLuaCallback> callback) {
  mBegin.push_back(std::move(callback));
}

void TPhysicsContactListener::AddEndContactCallback(std::unique_ptr<Tb2ContactLuaCallback> callback) {
  mEnd.push_back(std::move(callback));
}

void TPhysicsContactListener::BeginContact(b2Contact* contact) {
  // Every callback sees each contact, in the order it was added; several may fire for one contact.
  for (const auto& callback : mBegin) callback->OnContact(contact);
}

void TPhysicsContactListener::EndContact(b2Contact* contact) {
  for (const auto& callback : mEnd) callback->OnContact(contact);
}
