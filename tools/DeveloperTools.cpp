/*
 * Registers the developer tools with the game: three window types by name, ten startup functions
 * that each push one generator command to Lua as a closure, and TDebugWindow::AddLine as the sink
 * for the game's debug lines. The game reaches these tools only through what is registered here.
 */
#include "tools/DeveloperTools.h"

#include "core/script/LuaBinding.h"
#include "game/base/DebugLines.h"
#include "game/session/GameStartup.h"
#include "game/session/GameWindowTypes.h"
#include "tools/debug/TDebugSwitch.h"
#include "tools/debug/TDebugWindow.h"
#include "tools/generators/GeneratorCommands.h"
#include "tools/generators/ScenesHierarchyGenerator.h"
#include "tools/splines/TSplineEditor.h"

namespace {

// Push takes the command as a template argument, so each command gets its own function that needs
// only the Lua state, which is the form AddStartupFunction is given.
template <auto Function>
void Push(lua_State* state) {
  VK50::LuaPushClosure(state, Function);
}

}  // namespace

void RegisterDeveloperTools() {
  AddGameWindowType("SplineEditor", &SplineEditor);
  AddGameWindowType("DebugWindow", &DebugWindow);
  AddGameWindowType("DebugSwitch", &DebugSwitch);
  AddStartupFunction("UpdateStrings", &Push<&UpdateStringsCommand>);
  AddStartupFunction("CreateStrings", &Push<&CreateStringsCommand>);
  AddStartupFunction("CreateImages", &Push<&CreateImagesCommand>);
  AddStartupFunction("CreateTexts", &Push<&CreateTextsCommand>);
  AddStartupFunction("CreateLists", &Push<&CreateLists>);
  AddStartupFunction("GenerateHintTable", &Push<&GenerateHintTableCommand>);
  AddStartupFunction("GenerateScenesTable", &Push<&GenerateScenesTable>);
  AddStartupFunction("GenerateDisabledUsesTable", &Push<&GenerateDisabledUsesTableCommand>);
  AddStartupFunction("GenerateISpyStrings", &Push<&GenerateISpyStringsCommand>);
  AddStartupFunction("GenerateInventoryStrings", &Push<&GenerateInventoryStringsCommand>);
  // From here on, debug lines from the game go to the overlay window's line list.
  SetDebugLineSink(&TDebugWindow::AddLine);
}
