/*
 * Holds the game's fixed table of script type names and window creators, plus a process-wide list
 * of extra types, and hands both to the window manager. AddGameWindowType only changes the extra
 * list, so its entries reach the manager only if it runs before RegisterGameWindowTypes.
 * RegisterGameWindowTypes sends the fixed table first and the extra list second, each in its own
 * order.
 */
#include "game/session/GameWindowTypes.h"

#include <string_view>
#include <vector>

#include "core/gui/TWindowManager.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/base/TLayerWindow.h"
#include "game/fx/TFlashLight.h"
#include "game/fx/TFxEmitter.h"
#include "game/fx/TSky.h"
#include "game/fx/TWater.h"
#include "game/items/TGameFetchWindow.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"
#include "game/items/TISpyWindow.h"
#include "game/items/TISpyWindowBW.h"
#include "game/items/TTaskWindows.h"
#include "game/minigames/TCellGrid.h"
#include "game/minigames/TFillableGrid.h"
#include "game/minigames/TGameJoinPieces.h"
#include "game/minigames/TGameWheels.h"
#include "game/physics/TPhysicsField.h"
#include "game/scene3d/TGameItem3D.h"
#include "game/scene3d/TScene3D.h"
#include "game/scene3d/TWindow3D.h"
#include "game/scene3d/TWindow3DEditor.h"
#include "game/ui/GameWidgets.h"
#include "game/ui/TChoosePlayer.h"
#include "game/ui/TCredits.h"
#include "game/ui/TLockScreen.h"
#include "game/ui/TMainMenu.h"
#include "game/ui/TOptions.h"
#include "game/ui/TProgress.h"
#include "game/ui/TRolloverWindow.h"
#include "game/ui/TTheoraMovieWindow.h"

// Script names need not match creator names: "Button", "Text" and "TextEdit" map to ExButton,
// ExText and CustomTextEdit. The size is fixed by kGameWindowTypeCount, so a row beyond that count
// does not compile unless the count is raised.
const TGameWindowType kGameWindowTypes[kGameWindowTypeCount] = {
    {"GameWindow", &GameWindow},
    {"MainMenu", &MainMenu},
    {"OptionsWindow", &OptionsWindow},
    {"ChoosePlayerWindow", &ChoosePlayerWindow},
    {"CreditsWindow", &CreditsWindow},
    {"RolloverWindow", &RolloverWindow},
    {"TheoraMovieWindow", &TheoraMovieWindow},
    {"Scene3D", &Scene3D},
    {"GameItem", &GameItem},
    {"GameItemEx", &GameItemEx},
    {"FxEmitter", &FxEmitter},
    {"GameInventory", &GameInventory},
    {"GameJoinPieces", &GameJoinPieces},
    {"GameFetchWindow", &GameFetchWindow},
    {"GameWheels", &GameWheels},
    {"ISpyWindow", &ISpyWindow},
    {"ISpyWindowBW", &ISpyWindowBW},
    {"ImageWindow", &ImageWindow},
    {"LayerWindow", &LayerWindow},
    {"PhysicsField", &PhysicsField},
    {"Button", &ExButton},
    {"Text", &ExText},
    {"FlashLight", &FlashLight},
    {"LockScreen", &LockScreen},
    {"Sky", &Sky},
    {"Water", &Water},
    {"CellGrid", &CellGrid},
    {"FillableGrid", &FillableGrid},
    {"TaskListWindow", &TaskListWindow},
    {"TaskWindow", &TaskWindow},
    {"MainMenu", &MainMenu},
    {"OptionsWindow", &OptionsWindow},
    {"ChoosePlayerWindow", &ChoosePlayerWindow},
    {"CreditsWindow", &CreditsWindow},
    {"RolloverWindow", &RolloverWindow},
    {"TextEdit", &CustomTextEdit},
    {"Window3D", &Window3D},
    {"Progress", &Progress},
    {"Window3DEditor", &Window3DEditor},
    {"GameItem3D", &GameItem3D},
};

namespace {

// A function-local static, so the list exists on first use no matter when a caller adds to it.
std::vector<TGameWindowType>& AddedTypes() {
  static std::vector<TGameWindowType> types;
  return types;
}

}  // namespace

// Names are compared by text, not by pointer. A name added again replaces only the creator and
// keeps its first position and first name pointer. A new entry stores the caller's pointer, which
// must stay valid while the list is used.
void AddGameWindowType(const char* name, VK50::TWindowCreator creator) {
  for (TGameWindowType& type : AddedTypes()) {
    if (std::string_view(type.name) == name) {
      type.creator = creator;
      return;
    }
  }
  AddedTypes().push_back({name, creator});
}

const std::vector<TGameWindowType>& GetAddedGameWindowTypes() { return AddedTypes(); }

void RegisterGameWindowTypes() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  // With no manager, the call returns and registers nothing; nothing records this, so a later call
  // still registers every entry.
  if (manager == nullptr) return;
  for (const TGameWindowType& type : kGameWindowTypes) manager->RegisterWindowType(type.name, type.creator);
  // Added types go last, so for a name that is also in the fixed table, the manager is handed the
  // added creator after the fixed one.
  for (const TGameWindowType& type : AddedTypes()) manager->RegisterWindowType(type.name, type.creator);
}
