/*
 * A debug window that lets a Lua script switch on level buttons by name and scrolls a strip of
 * buttons with a slider. After its children are built it becomes the target of the global Lua
 * function EnableLevelButton through a file-level pointer, which its destructor clears and a later
 * switch replaces. Value changes from its own slider move the strip vertically, and mouse moves
 * ask the game to apply its cursor without consuming the event.
 */
#include "tools/debug/TDebugSwitch.h"

#include <lua.hpp>

#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"
#include "core/gui/TSlider.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"
#include "game/session/TGame.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

VK50_NO_ICF TWindow* DebugSwitch() { return new TDebugSwitch; }

namespace {

// The window "EnableLevelButton" serves; forgotten by its destructor.
TDebugSwitch* sLuaSwitch = nullptr;

// Without a registered switch the Lua call does nothing.
void EnableLevelButton(TString name) {
  if (sLuaSwitch != nullptr) sLuaSwitch->EnableLevelButton(name);
}

}  // namespace

TDebugSwitch::~TDebugSwitch() {
  // Only a switch that is still the target clears the pointer, so destroying an older switch
  // leaves a newer one in place.
  if (sLuaSwitch == this) sLuaSwitch = nullptr;
}

bool TDebugSwitch::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

TDebugSwitch* TDebugSwitch::Cast(TWindow* window) { return VK50::CastByIdentity<TDebugSwitch>(window, TypeIdentity()); }

void TDebugSwitch::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  VK50::TWindowScript* script = VK50::GetGuiScript();
  // Without a GUI script nothing is registered, and any earlier switch stays the target.
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  sLuaSwitch = this;
  VK50::LuaPushClosure(state, &::EnableLevelButton);
  VK50::LuaRawSetGlobal(state, "EnableLevelButton");
}

void TDebugSwitch::EnableLevelButton(const TString& name) {
  // A name that does not find a button among the children does nothing.
  if (VK50::TButton* button = VK50::CastToButton(TWindow::FindChild(this, name, -1))) button->SetOn(true);
}

bool TDebugSwitch::OnMessage(VK50::TMessage* message) {
  // Only value changes from the child named kSliderName are handled; every other message returns
  // false.
  if (message == nullptr || message->GetType() != VK50::kSliderValChanged || message->GetName() != TString(kSliderName)) {
    return false;
  }
  TWindow* child = TWindow::FindChild(this, kSliderName, -1);
  // The identity check comes before the dynamic_cast, and either failing returns false.
  if (child == nullptr || !child->IsA(VK50::TypeIdentityOf(&VK50::Slider))) return false;
  auto* slider = dynamic_cast<VK50::TSlider*>(child);
  if (slider == nullptr) return false;
  ScrollButtons(slider->GetValue());
  return true;
}

void TDebugSwitch::ScrollButtons(float value) {
  TGameItem* strip = TGameItem::Cast(TWindow::FindChild(this, kButtonsName, -1));
  if (strip == nullptr) return;
  // At value 0 the strip's top sits at 0; at 1 it is raised by its height minus this window's
  // height, so with 1000 and 400 it moves to y = -600 and its bottom comes into view.
  const int y = -VK50::TruncateToInt32(value * static_cast<float>(strip->GetHeight() - GetHeight()));
  strip->SetItemPosition(static_cast<float>(strip->GetRect().left), static_cast<float>(y));
}

bool TDebugSwitch::OnMouseMove(const VK50::TPoint&) {
  if (TGame* game = TGame::Get()) game->ApplyCursor(false);
  // Returning false leaves the move to other handlers.
  return false;
}
