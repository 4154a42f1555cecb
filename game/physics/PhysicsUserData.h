// Names, numbers and Lua objects of a physics field's named bodies and of
// the fixtures on them.
//
// User data lives in the user-data pointer of the b2Body or b2Fixture and is
// owned by the field, which deletes it before the world (fixtures first,
// then the body). A body's user data holds its name (number 0); a fixture's
// holds its name, or, without one, the body's next fixture number (1, 2, 3
// ... per body).
//
// One fixture entry of a description may make several Box2D fixtures (a
// chain becomes consecutive two-sided edges). They act as one fixture: the
// first edge's user data is the entry (GetEntry), holds the name, number,
// Lua object and every fixture of the entry; the other edges' user data
// only points to it.
//
// Lua objects (namespace b2Lua): a body object is a full userdata with the
// metatable "box2d.b2body" whose methods read and change the body in pixels
// and degrees; a fixture object has the metatable "box2d.b2fixture". The
// object is made in the Lua state it was registered from and kept alive by a
// registry handle. Deleting the wrapper detaches the object: its pointer is
// cleared and its metatable removed, so a later method call raises Lua's
// indexing error and never reaches a freed body.
//
// Calls that Box2D forbids while the world steps (SetTransform, SetEnabled)
// are ignored when they come from a contact callback.
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <lua.hpp>

#include <memory>
#include <vector>

#include "core/foundation/TString.h"
#include "core/foundation/TypeIdentity.h"

namespace VK50 {
class TLuaObjectWrapper;
class TLuaTable;
}  // namespace VK50

namespace b2Lua {

// Registry handle on an object's userdata; the object pointer inside it is
// the wrapper.
class Tb2LuaObject {
 public:
  virtual ~Tb2LuaObject();
  Tb2LuaObject(const Tb2LuaObject&) = delete;
  Tb2LuaObject& operator=(const Tb2LuaObject&) = delete;

  lua_State* GetLuaState() const;
  // Pushes the object onto its own state (stack +1).
  void Push() const;

 protected:
  // Pushes a new userdata with the named metatable and keeps it.
  Tb2LuaObject(lua_State* state, const char* metatable, VK50::TTypeIdentity type);
  // The object pointer in the userdata becomes the finished wrapper.
  void Bind(void* wrapper);
  // Clears the pointer and the metatable and frees the handle.
  void Detach();

 private:
  std::unique_ptr<VK50::TLuaObjectWrapper> mHandle;
};

template <typename TB2Object>
class Tb2AbstractLuaWrapper : public Tb2LuaObject {
 public:
  TB2Object* GetObject() const { return mObject; }
  // The user data's name (empty without) and number (0 without).
  virtual VK50::TString GetName() const = 0;
  virtual int GetId() const = 0;

 protected:
  Tb2AbstractLuaWrapper(lua_State* state, TB2Object* object, const char* metatable, VK50::TTypeIdentity type)
      : Tb2LuaObject(state, metatable, type), mObject(object) {}

  TB2Object* mObject;
};

class Tb2fixtureLuaWrapper;

class Tb2bodyLuaWrapper : public Tb2AbstractLuaWrapper<b2Body> {
 public:
  VK50_TYPE_IDENTITY(Tb2bodyLuaWrapper)

  // A scale of 0 or below (or not finite) counts as 1.
  Tb2bodyLuaWrapper(lua_State* state, b2Body* body, float scale);
  // Drops the property table and releases the fixtures table, then
  // detaches.
  ~Tb2bodyLuaWrapper() override;

  VK50::TString GetName() const override;
  int GetId() const override;
  float GetScale() const { return mScale; }
  float GetInverseScale() const { return mInverse; }
  // fixtures[name], or fixtures[number] for an unnamed fixture, becomes the
  // fixture's object.
  void AddFixture(const VK50::TString& name, int number, const Tb2fixtureLuaWrapper& fixture);

 private:
  float mScale;
  float mInverse;
  std::unique_ptr<VK50::TLuaTable> mFixtures;
};

class Tb2fixtureLuaWrapper : public Tb2AbstractLuaWrapper<b2Fixture> {
 public:
  VK50_TYPE_IDENTITY(Tb2fixtureLuaWrapper)

  Tb2fixtureLuaWrapper(lua_State* state, b2Fixture* fixture);
  ~Tb2fixtureLuaWrapper() override { Detach(); }

  VK50::TString GetName() const override;
  int GetId() const override;
};

// The metatables "box2d.b2body" and "box2d.b2fixture" with their methods,
// and the registry's "box2d.b2body.index" method table. Stack unchanged.
void RegisterBodyMetatable(lua_State* state);
void RegisterFixtureMetatable(lua_State* state);

}  // namespace b2Lua

template <typename TLuaWrapper>
class Tb2AbstractUserData {
 public:
  Tb2AbstractUserData(const VK50::TString& name, int number) : mName(name), mNumber(number) {}
  virtual ~Tb2AbstractUserData() = default;
  Tb2AbstractUserData(const Tb2AbstractUserData&) = delete;
  Tb2AbstractUserData& operator=(const Tb2AbstractUserData&) = delete;

  const VK50::TString& GetName() const { return mName; }
  int GetNumber() const { return mNumber; }
  TLuaWrapper* GetLuaObject() const { return mLuaObject.get(); }

 protected:
  VK50::TString mName;
  int mNumber;
  std::unique_ptr<TLuaWrapper> mLuaObject;
};

class Tb2fixtureUserData : public Tb2AbstractUserData<b2Lua::Tb2fixtureLuaWrapper> {
 public:
  // The entry's first fixture: name, number, Lua object (without a state,
  // none).
  Tb2fixtureUserData(const VK50::TString& name, int number, b2Fixture* fixture, lua_State* state);
  // A further fixture of the entry.
  explicit Tb2fixtureUserData(Tb2fixtureUserData* entry);

  // The user data standing for the fixture's description entry.
  Tb2fixtureUserData* GetEntry() { return mEntry != nullptr ? mEntry : this; }
  // Every Box2D fixture of the entry, the first one first (entry only).
  const std::vector<b2Fixture*>& GetFixtures() const { return mFixtures; }
  void AddFixture(b2Fixture* fixture) { mFixtures.push_back(fixture); }

 private:
  Tb2fixtureUserData* mEntry = nullptr;
  std::vector<b2Fixture*> mFixtures;
};

class Tb2bodyUserData : public Tb2AbstractUserData<b2Lua::Tb2bodyLuaWrapper> {
 public:
  // Number 0; a Lua object in the state when one is given.
  Tb2bodyUserData(const VK50::TString& name, b2Body* body, lua_State* state, float scale);

  // User data for the fixtures of one description entry (all on this
  // body), named or numbered, with a Lua object in the body's state.
  void RegisterFixtures(const std::vector<b2Fixture*>& fixtures, const VK50::TString& name);

 private:
  int mNextFixtureNumber = 1;
};

Tb2bodyUserData* GetBodyUserData(const b2Body* body);
Tb2fixtureUserData* GetFixtureUserData(const b2Fixture* fixture);
// The entry's user data of the fixture, or null without user data.
Tb2fixtureUserData* GetFixtureEntry(const b2Fixture* fixture);
// RegisterFixtures on the body's user data; nothing when the body has none
// or the first fixture already has some.
void RegisterFixtures(const std::vector<b2Fixture*>& fixtures, const VK50::TString& name);
// The first fixture of the body whose entry is named so; an empty name finds
// nothing.
b2Fixture* FindFixtureByName(b2Body* body, const VK50::TString& name);
// Deletes the user data of the body's fixtures, then the body's.
void DeleteBodyUserData(b2Body* body);
