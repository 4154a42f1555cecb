// What the physics fields' fuzz targets share: the process's window manager
// and GUI script with the box2d module, a holder window inside a modal
// dialog, and a game item and an extended game item to attach; fields made
// from a description table and stepped, saved and restored.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TBuffer.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/TLuaObjectWrapper.h"
#include "game_window_fuzz_support.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/physics/Box2dModule.h"
#include "game/physics/TPhysicsField.h"

namespace physics_fuzz {

// The window that holds the fuzzed fields (made once).
inline VK50::TWindow* Holder() {
  static VK50::TWindow* holder = [] {
    VK50::TScreen* root = game_window_fuzz::Screen();
    VK50::TWindowScript* script = VK50::TWindowManager::Get()->GetScript();
    RegisterBox2dModule(script->GetState());
    script->RegisterWindowType("GameItem", &GameItem);
    script->RegisterWindowType("GameItemEx", &GameItemEx);
    script->RunString(
        "MakeDialog { Window { name = 'holder', w = 1024, h = 768, "
        "  GameItem { name = 'crate', w = 20, h = 20 }, GameItemEx { name = 'spline', w = 20, h = 20 } } } "
        "function FuzzCallback(a, b) "
        "  if a then a:GetName(); a:SetFriction(-0.5); a:SetDensity(1e30); local body = a:GetBody() "
        "    if body then body:SetTransform({ x = 1e30, y = 2 }, 3); body:SetActive(true); body:GetPosition() "
        "      body:SetFixedRotation(false); body:ApplyForce({ x = 1e38, y = -1e38 }, { x = 1e30 }, true) "
        "      body:ApplyTorque(1e38, true); body:SetLinearVelocity({ x = 0/0 }) end end "
        "  if b then b:SetFilterData({ maskBits = 3 }); b:IsSensor(); b:SetRestitution(1e30) end "
        "end");
    return VK50::TWindow::FindChild(root, "holder", -1);
  }();
  return holder;
}

inline lua_State* GuiState() {
  Holder();
  return VK50::TWindowManager::Get()->GetScript()->GetState();
}

// A field made from the table on top of the GUI state (popped), stepped
// with its callbacks, saved and restored from its own record, then
// destroyed. Restore bytes, when given, are read back before the steps.
// Answers the field's record after the steps.
inline std::vector<std::uint8_t> RunField(const std::uint8_t* restore, std::size_t size) {
  VK50::TWindow* holder = Holder();
  auto table = std::make_unique<VK50::TLuaTable>(GuiState());
  auto* field = new TPhysicsField;
  field->SetName("f");
  holder->AddChild(field, false);
  {
    VK50::TWindowStyle style(table.get());
    field->Init(style);
    field->PostChildrenInit(style);
  }
  if (restore != nullptr) {
    VK50::TBuffer bytes;
    bytes.AppendBytes(restore, static_cast<std::int32_t>(size));
    bytes.SetPosition(0);
    field->Deserialize(bytes);
  }
  field->AttachEntity("a", "crate", b2Vec2(1, 2));
  field->AttachEntity("b", "spline", b2Vec2(3, 4));
  for (int i = 0; i < 4; ++i) {
    field->Update();
    field->Advance(0.25f);
  }
  field->UpdateEntities();
  VK50::TBuffer saved;
  field->Serialize(saved);
  const std::vector<std::uint8_t> record(saved.GetData(), saved.GetData() + saved.GetPosition());
  saved.SetPosition(0);
  field->Deserialize(saved);
  field->DetachEntity("a", "crate");
  holder->RemoveChild(field);
  delete field;
  return record;
}

}  // namespace physics_fuzz
