// Reads the saved records of the mini-games of arbitrary bytes the way they
// come back from the user's folder: the first byte chooses the reader (the
// node grid, the fillable grid, the cell grid or the join-pieces order), the
// rest is the record. Each must refuse damage without crashing, and never
// allocate or build a mesh by a count it has not checked.
#include <cstddef>
#include <cstdint>

#include "quiet_log.h"

#include "game_window_fuzz_support.h"

#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/items/TGameItem.h"
#include "game/minigames/TCellGrid.h"
#include "game/minigames/TFillableGrid.h"
#include "game/minigames/TGameJoinPieces.h"
#include "game/minigames/TNodeGrid.h"

namespace {

const char kWindows[] =
    "MakeDialog { NodeGrid { name = 'nodes', w = 120, h = 80, rows = 3, columns = 4 },\n"
    "             FillableGrid { name = 'fill', w = 100, h = 100, rows = 5, columns = 5 },\n"
    "             CellGrid { name = 'cells', w = 90, h = 60, rows = 2, columns = 3 },\n"
    "             GameJoinPieces { name = 'pieces', w = 300, h = 200,\n"
    "               GameItem { name = 'a', state = 8, x = 10, y = 10, w = 20, h = 20 },\n"
    "               GameItem { name = 'b', state = 0, x = 40, y = 10, w = 20, h = 20 },\n"
    "               GameItem { name = 'c', state = 8, x = 70, y = 10, w = 20, h = 20 },\n"
    "               Window { name = 'frame', w = 10, h = 10 } } }";

struct TFixture {
  VK50::TWindow* readers[4] = {};
};

TFixture& Fixture() {
  static TFixture fixture = [] {
    VK50::TScreen* root = game_window_fuzz::Screen();
    VK50::TWindowScript* script = VK50::TWindowManager::Get()->GetScript();
    script->RegisterWindowType("GameItem", &GameItem);
    script->RegisterWindowType("NodeGrid", &NodeGrid);
    script->RegisterWindowType("FillableGrid", &FillableGrid);
    script->RegisterWindowType("CellGrid", &CellGrid);
    script->RegisterWindowType("GameJoinPieces", &GameJoinPieces);
    script->RunString(kWindows);
    TFixture made;
    const char* names[] = {"nodes", "fill", "cells", "pieces"};
    for (int i = 0; i < 4; ++i) made.readers[i] = VK50::TWindow::FindChild(root, names[i], -1);
    return made;
  }();
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  VK50::TWindow* window = Fixture().readers[data[0] % 4];
  auto* entity = dynamic_cast<TSerializeEntity*>(window);
  if (entity == nullptr) return 0;
  VK50::TBuffer buffer;
  buffer.AppendBytes(data + 1, static_cast<std::int32_t>(size - 1));
  buffer.SetPosition(0);
  (void)entity->Deserialize(buffer);
  return 0;
}
