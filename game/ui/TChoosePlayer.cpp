/*
 * Implements the player selection dialog. Each constructed window becomes the bound window and
 * registers the three Lua globals again; the globals reach it only through sBound. A destructor
 * clears sBound only while it still points at that window, so deleting an older dialog leaves a
 * newer binding in place. SetPlayerChoices reads the profiles from TSettings and calls the script
 * function with them. The selection itself lives in the toggle state of the child buttons, which
 * GetCurrentSelectedUser scans.
 */
#include "game/ui/TChoosePlayer.h"

#include <algorithm>

#include "core/gui/TButton.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "game/base/TSettings.h"

using VK50::TString;
using VK50::TWindow;

namespace {

int BoundSelectedUser() {
  const TChoosePlayer* window = TChoosePlayer::GetBound();
  return window != nullptr ? window->GetCurrentSelectedUser() : -1;
}

TString BoundSelectedName() {
  const TChoosePlayer* window = TChoosePlayer::GetBound();
  return window != nullptr ? window->GetSelectedPlayerName() : TString();
}

void BoundSetChoices() {
  if (TChoosePlayer* window = TChoosePlayer::GetBound()) window->SetPlayerChoices();
}

}  // namespace

TChoosePlayer* TChoosePlayer::sBound = nullptr;

VK50_NO_ICF TWindow* ChoosePlayerWindow() { return new TChoosePlayer; }

TChoosePlayer::TChoosePlayer() {
  sBound = this;
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) RegisterBindings(script->GetState());
}

TChoosePlayer::~TChoosePlayer() {
  // An older window's deletion must not unbind a newer one.
  if (sBound == this) sBound = nullptr;
}

void TChoosePlayer::RegisterBindings(lua_State* state) {
  VK50::TLuaBinder bind(state);
  bind("SetPlayerChoices", &BoundSetChoices);
  bind("GetCurrentSelectedUser", &BoundSelectedUser);
  bind("GetSelectedPlayerName", &BoundSelectedName);
}

bool TChoosePlayer::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

void TChoosePlayer::PostChildrenInit(VK50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  SetPlayerChoices();
}

void TChoosePlayer::SetPlayerChoices() {
  VK50::TWindowScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  TSettings* settings = TSettings::Get();
  const int count = settings != nullptr ? settings->GetUserCount() : 0;
  const int current = settings != nullptr ? settings->GetCurrentUser() : -1;
  lua_State* state = script->GetState();
  // The Lua stack gets the function, the current index, the count and the name table, which
  // matches the three arguments passed to RunFunction. Without settings, current is -1 and the
  // count is 0, so the table is empty.
  VK50::LuaRawGetGlobal(state, "UpdatePlayerChoices");
  lua_pushinteger(state, current);
  lua_pushinteger(state, count);
  // The table holds at most kMaxChoices names even when the count is larger; the count argument
  // still gives the full number. Lua indices start at 1, so name i goes to slot i + 1.
  lua_createtable(state, std::min(count, kMaxChoices), 0);
  for (int i = 0; i < count && i < kMaxChoices; ++i) {
    {
      const TString name = settings->GetUserName(i);
      lua_pushlstring(state, name.Data(), static_cast<std::size_t>(name.ByteLength()));
    }
    lua_rawseti(state, -2, i + 1);
  }
  // A script without the function gets the Lua runner's error report.
  script->RunFunction(3, 0);
}

int TChoosePlayer::GetCurrentSelectedUser() const {
  for (int i = 0; i < kMaxChoices; ++i) {
    // The first "buttonN" that is on wins; missing children and children of other classes are
    // skipped.
    const VK50::TButton* button = VK50::CastToButton(TWindow::FindChild(this, TString::Printf("button%d", i), -1));
    if (button != nullptr && button->IsOn()) return i;
  }
  return -1;
}

TString TChoosePlayer::GetSelectedPlayerName() const {
  const int selected = GetCurrentSelectedUser();
  TSettings* settings = TSettings::Get();
  // A selection beyond the current number of profiles answers "".
  if (selected < 0 || settings == nullptr || selected >= settings->GetUserCount()) return TString();
  return settings->GetUserName(selected);
}
