// Window messages: a typed, named notice with an optional target window,
// queued in the window manager and delivered at safe points (the target and
// its parents, the modal window's focus child, then the GUI script).
//
// Rules:
// - Main thread only. The window manager owns a posted message until a
//   handler consumes it (deleted) or the GUI script takes it over.
// - The target is not owned; a window queued for deletion clears the target
//   of every queued message addressed to it or below it.
// - TLuaMessageWrapper keeps the Lua message object alive (a registry
//   reference) while it waits; handlers see the message inside that object
//   (HandlerView).
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "core/foundation/TString.h"
#include "core/foundation/TypeIdentity.h"

struct lua_State;

namespace VK50 {

class TLuaObjectWrapper;
class TWindow;

// Message types as the GUI library names them.
enum : std::int32_t {
  kGeneric = 0,
  kCloseWindow = 1,
  kDefaultAction = 2,
  kButtonPress = 3,
  kPressAnyKey = 4,
  kQuitNow = 5,
  kModalClosed = 6,
  kTextEditChanged = 7,
  kCommandOnly = 8,
  kSliderValChanged = 9,
  kSliderMouseUp = 10,
  kSliderPageUp = 11,
  kSliderPageDown = 12,
  kLowMemoryWarning = 13,
  kUserMessageBase = 1000,
};

class TMessage {
 public:
  VK50_TYPE_IDENTITY(TMessage)

  TMessage(std::int32_t type, const TString& name, TWindow* target) : mType(type), mName(name), mTarget(target) {}
  virtual TString GetClassName() const { return "TMessage"; }
  virtual bool IsA(TTypeIdentity identity) const { return identity == TypeIdentity(); }
  virtual bool IsKindOf(TTypeIdentity identity) const { return IsA(identity); }
  virtual ~TMessage() = default;
  TMessage(const TMessage&) = delete;
  TMessage& operator=(const TMessage&) = delete;

  // Type 0, empty name, no target: what the Lua message code creates.
  static TMessage* CreateEmpty();
  using TFactory = TMessage* (*)();
  static TFactory GetFactory() { return &CreateEmpty; }

  // The message handlers see: the one inside the Lua object for a wrapper,
  // the message itself otherwise.
  virtual TMessage* HandlerView() { return this; }

  std::int32_t GetType() const { return mType; }
  void SetType(std::int32_t type) { mType = type; }
  const TString& GetName() const { return mName; }
  void SetName(const TString& name) { mName = name; }
  TWindow* GetTarget() const { return mTarget; }
  void SetTarget(TWindow* target) { mTarget = target; }

 private:
  std::int32_t mType;
  TString mName;
  TWindow* mTarget;
};

// The Lua side of a message: a full userdata of one pointer with the
// metatable kept in the registry under "qvMessageMetatable" (the GUI script
// makes it with RegisterMetatable). The userdata owns the message: its
// "__gc" deletes it.
//
// Messages held by Lua are listed while their userdata lives, so that a
// window queued for deletion can clear their targets as it does for queued
// messages: a script that keeps a message and posts it again later never
// hands the manager a deleted window.
class TLuaMessage {
 public:
  static constexpr const char* kMetatableName = "qvMessageMetatable";
  // Pushes a new userdata holding the message (stack +1) and lists it.
  static void Push(lua_State* state, TMessage* message);
  // The message at the index: the pointer held by a full userdata with the
  // message metatable; null for anything else (light userdata, tables,
  // userdata of other kinds).
  static TMessage* Get(lua_State* state, int index);
  // registry["qvMessageMetatable"] = {__index: "type", "name"; __gc}.
  static void RegisterMetatable(lua_State* state);
  // The messages whose userdata is alive (main thread only).
  static const std::set<TMessage*>& GetHeld();
};

// A queued message that stands for a Lua message object.
class TLuaMessageWrapper : public TMessage {
 public:
  VK50_TYPE_IDENTITY(TLuaMessageWrapper)

  // The Lua message is on top of the state's stack (left there); type, name
  // and target are copied from the message inside it.
  explicit TLuaMessageWrapper(lua_State* state);
  ~TLuaMessageWrapper() override;
  TString GetClassName() const override { return "TLuaMessageWrapper"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TMessage::IsA(identity); }
  TMessage* HandlerView() override { return mInner != nullptr ? mInner : this; }
  // Pushes the Lua message object on the state (stack +1), a state of the
  // same Lua as the one it was taken from.
  void PushLuaObject(lua_State* state) const;
  // The state the Lua message object is kept on.
  lua_State* GetLuaState() const;

 private:
  std::unique_ptr<TLuaObjectWrapper> mObject;
  TMessage* mInner;
};

}  // namespace VK50
