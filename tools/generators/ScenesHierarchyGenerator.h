// The scene hierarchy of the live game: for every scene window under the game
// controller, its way-out trigger items (their click or locate text calls
// "Switch_SceneTo(" or "Switch_SceneToEx(") with the target scene, the
// cursor shown over them and whether the way starts locked, written as the
// Lua table ScenesHierarchy into the edition's hint table file. Also the
// walk that loads the children of every scene window ("CreateLists").
//
// Rules:
// - Scenes whose children are built on demand are built for the walk and
//   left as they were found: built or not.
// - Every name written into the Lua text is escaped; line ends are CR LF.
// - Main thread only; the window manager and the game window must outlive
//   the call.
#pragma once

#include <map>
#include <vector>

#include "core/foundation/TString.h"
#include "core/gui/TWindowSpider.h"

class TGameItem;

namespace VK50 {
class TWindow;
}

namespace ScenesHierarchyGenerator {

using TRowMap = std::map<VK50::TString, std::vector<VK50::TString>>;

// The rows of one scene's way-out items, appended while its children are
// visited (children before their parent; a parent whose children added a
// row adds none itself).
class GenerateSceneHintTableSpider : public VK50::TWindowSpider {
 public:
  explicit GenerateSceneHintTableSpider(std::vector<VK50::TString>& rows) : mRows(rows) {}
  bool Visit(VK50::TWindow* window) override;

 private:
  const VK50::TString mDefaultCursor = "Circle";
  const VK50::TString mWayLocked = "Way_Locked";
  const VK50::TString mWayUnlocked = "Way_Unlocked";
  const VK50::TString mSwitchCall = "Switch_SceneTo(";
  const VK50::TString mSwitchCallEx = "Switch_SceneToEx(";
  std::vector<VK50::TString>& mRows;
};

// Walks the game window and writes the edition's file.
void Generate();
void GenerateSceneHintTable(VK50::TWindow* scene, TRowMap& rows);
// False when the file cannot be written.
bool WriteScenesHierarchy(const TRowMap& rows, const VK50::TString& fileName);
// "assets/scripts/hud/hint_table_CE.lua" when the current player's
// "SECompleted" is true, else the SE file.
VK50::TString ScenesHierarchyFileName();

}  // namespace ScenesHierarchyGenerator

// The characters strictly between the first quote (' or ") at or after the
// call text and the next quote of either kind; empty when anything is
// missing.
VK50::TString FindQuotedAfter(const VK50::TString& text, const VK50::TString& call);
// FindQuotedAfter on the item's "OnClick" text, else on its "OnLocate".
VK50::TString FindSceneTarget(const TGameItem* item, const VK50::TString& call);
// The cursor named by "SetCursor(Cur" ... ")" in the item's "OnSetCursor".
VK50::TString FindCursorName(const TGameItem* item);

// Calls the function on every scene window below the window (children
// first), and on hidden-object scenes too when the flag is set.
class ScenesSpider : public VK50::TWindowSpider {
 public:
  ScenesSpider(bool (*function)(VK50::TWindow* window, bool flag), bool flag) : mFunction(function), mFlag(flag) {}
  bool Visit(VK50::TWindow* window) override;

 private:
  bool (*mFunction)(VK50::TWindow* window, bool flag);
  bool mFlag;
};

// Builds the children of a scene window that has a scene script and none
// built yet; they stay built. True.
bool LoadSceneChildrenCallback(VK50::TWindow* window, bool flag);
// "CreateLists": LoadSceneChildrenCallback on every scene window under the
// game window.
void CreateLists();
// "GenerateScenesTable".
void GenerateScenesTable();
