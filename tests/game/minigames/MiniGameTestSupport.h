// A fixture for the mini-game dialogs as a running game sees them: the game
// window made from Lua (its initialisation binds the game's Lua functions),
// the mini-game window types, a Lua note list ("Note", read back by Notes)
// and the held item. A test that listens for the sound of a placed piece
// holds a TestSounds with kPlacedSound.
#pragma once

#include <string>
#include <vector>

#include "ItemApiTestSupport.h"
#include "SoundTestSupport.h"
#include "game/minigames/TCellGrid.h"
#include "game/minigames/TFillableGrid.h"
#include "game/minigames/TGameJoinPieces.h"
#include "game/minigames/TGameWheels.h"

class MiniGameTest : public ItemApiTest {
 protected:
  static constexpr const char* kPlacedSound = "audio/common/apply_item1";

  void SetUp() override {
    ItemApiTest::SetUp();
    mScript->RegisterWindowType("GameWheels", &GameWheels);
    mScript->RegisterWindowType("GameJoinPieces", &GameJoinPieces);
    mScript->RegisterWindowType("CellGrid", &CellGrid);
    mScript->RegisterWindowType("FillableGrid", &FillableGrid);
    RunLua("gNotes = {} function Note(s) table.insert(gNotes, tostring(s)) end "
           "function Common_WindowClick(name) Note(type(name) .. ':' .. tostring(name)) end "
           "function MiniGameDone(name) Note('MiniGameDone:' .. name) end");
  }

  // The notes since the last call, joined by blanks.
  std::string Notes() {
    std::string text = Eval("return table.concat(gNotes, ' ')");
    RunLua("gNotes = {}");
    return text;
  }
  // Whether the sound of a placed piece was started since the last call.
  static bool TakeSound() { return SoundStarted(std::string(kPlacedSound) + "?group=0"); }
  // Holds the item as the cursor does and releases it over the dialog.
  void Release(VK50::TWindow* dialog, TGameItem* item) {
    mField->SetCapturedItem(item);
    dialog->OnMouseUp({0, 0});
  }
  // The names of the direct children, front first.
  static std::string Order(VK50::TWindow* parent) {
    std::string names;
    for (VK50::TQvIterator<VK50::TWindow*> it(parent->GetChildren().Begin()); it.Value() != nullptr; it.Next()) {
      names += (names.empty() ? "" : " ") + std::string((*it.Value())->GetName().Data());
    }
    return names;
  }
};
