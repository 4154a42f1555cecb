// The player selection dialog (script type "ChoosePlayerWindow"): up to ten
// selectable buttons "button0" to "button9" whose toggle state shows the
// selection. The dialog hands the player profiles to the scripts' function
// "UpdatePlayerChoices" (current profile index, -1 without one; the full
// count; a table of at most ten names, each a plain Lua string, never
// pasted into Lua text) once its children exist, and gives the scripts:
//   SetPlayerChoices()        sends the list again;
//   GetCurrentSelectedUser()  the number of the first selected button, -1
//                             when none is selected;
//   GetSelectedPlayerName()   that profile's name, "" without a selection.
// The globals belong to the newest player choice window; once it is gone
// they do nothing and answer -1 and "". Creating, deleting and selecting
// players is the settings' business. Main thread only.
#pragma once

#include <lua.hpp>

#include "core/gui/TWindow.h"

VK50::TWindow* ChoosePlayerWindow();

class TChoosePlayer : public VK50::TWindow {
 public:
  static constexpr int kMaxChoices = 10;

  TChoosePlayer();
  ~TChoosePlayer() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&ChoosePlayerWindow); }
  // The window the Lua globals act on, or null.
  static TChoosePlayer* GetBound() { return sBound; }

  VK50_WINDOW_KIND("TChoosePlayer")
  // The plain window's second initialisation, then SetPlayerChoices.
  void PostChildrenInit(VK50::TWindowStyle& style) override;

  void SetPlayerChoices();
  int GetCurrentSelectedUser() const;
  VK50::TString GetSelectedPlayerName() const;

 private:
  static void RegisterBindings(lua_State* state);
  static TChoosePlayer* sBound;
};
