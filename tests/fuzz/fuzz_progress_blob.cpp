// Loads saved progress of a small fixture game from damaged blobs: a main
// scene holding a scene with items and a hidden-object scene, a window the
// scripts save, the inventory with an item and two tasks. The fixture's own
// common blob and its scene blob are written first; each input then splices
// bytes into one of them: byte 0 chooses the blob (even: common, odd: the
// scene "hall") and whether the bytes replace or are inserted, bytes 1-2 the
// offset (modulo the blob's size), the rest the bytes. The readers must
// refuse damage without crashing, allocating by a count they read, or
// running anything of the variables text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "quiet_log.h"

#include "game_window_fuzz_support.h"

#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/session/GameWindowTypes.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/items/WindowTreeState.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameTaskManager.h"

namespace {

const char kFixture[] = R"lua(
function Common_Serialize() SerializeWindow('Notes') SerializeVectorTable('gBag') SerializeString('gName') end
function Common_Deserialize() DeserializeWindow('Notes') end
function GoInventory() end
gBag = {1, 'two', {x = true}} gName = 'a"b' gLevel = 3
MakeDialog { GameWindow { x = 0, y = 0, w = 1024, h = 768,
  ImageWindow { name = 'MainGameScene', w = 1024, h = 600,
    ImageWindow { name = 'hall', w = 1024, h = 600, childrenItems =
      "GameItem { name = 'door', x = 10, y = 10, w = 20, h = 20 }, GameItem { name = 'key', x = 40, y = 10, w = 9, h = 9 }" },
    ISpyWindow { name = 'search', w = 600, h = 400, enabled = true,
      childrenItems = "GameItem { name = 'cup', state = 1, x = 10, y = 10, w = 20, h = 20 }" } },
  Window { name = 'Notes', w = 10, h = 10, Window { name = 'inner' } },
  GameItem { name = 'coins', maxcount = 5, count = 2, x = 900, y = 10, w = 20, h = 20 },
  GameInventory { x = 100, y = 600, w = 520, h = 100 } } }
PutItemToInventory('coins')
DelayedCommand(50, 'gLate = 1')
AddActionAvailable('hall:door', true)
)lua";

std::set<VK50::TWindow*> Children(VK50::TWindow* parent) {
  std::set<VK50::TWindow*> children;
  VK50::TQvIterator<VK50::TWindow*> it(parent->GetChildren().Begin());
  for (; it.Value() != nullptr; it.Next()) children.insert(*it.Value());
  return children;
}

struct TFixture {
  TGame* game = nullptr;
  VK50::TWindow* hall = nullptr;
  TImageWindow* main = nullptr;
  // The game window's children as the fixture made them.
  std::set<VK50::TWindow*> children;
  VK50::TBuffer common;
  VK50::TBuffer scene;
};

TFixture& Fixture() {
  static TFixture* fixture = [] {
    auto* made = new TFixture;
    game_window_fuzz::Screen();
    RegisterGameWindowTypes();
    VK50::TWindowScript* script = VK50::TWindowManager::Get()->GetScript();
    script->RunString(kFixture);
    made->game = TGame::Get();
    if (made->game == nullptr || TGameInventory::Get() == nullptr) return made;
    TGameTaskManager::Get().Add("find", "task_find");
    TGameTaskManager::Get().Add("open", "task_open");
    made->hall = VK50::TWindow::FindChild(made->game, "hall", -1);
    made->main = TImageWindow::Cast(VK50::TWindow::FindChild(made->game, "MainGameScene", -1));
    made->children = Children(made->game);
    made->game->ShowWindow("hall", true);
    made->game->SetSaveState(1);
    SerializeWindowTree(made->scene, made->hall, false);
    made->game->SetSaveState(0);
    SetCurrentSaveBuffer(nullptr);
    made->game->WriteCommon(made->common, *TGameInventory::Get());
    return made;
  }();
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > (1 << 16)) return 0;
  TFixture& fixture = Fixture();
  if (fixture.game == nullptr || fixture.hall == nullptr) return 0;
  const VK50::TBuffer& original = (data[0] & 1) == 0 ? fixture.common : fixture.scene;
  const std::int32_t length = original.GetSize();
  const std::int32_t offset = length > 0 ? ((data[1] << 8) | data[2]) % length : 0;
  const auto patch = static_cast<std::int32_t>(size - 3);
  VK50::TBuffer buffer;
  buffer.AppendBytes(original.GetData(), offset);
  buffer.AppendBytes(data + 3, patch);
  const std::int32_t rest = (data[0] & 2) != 0 ? offset : offset + patch;
  if (rest < length) buffer.AppendBytes(original.GetData() + rest, length - rest);
  buffer.SetPosition(0);

  if ((data[0] & 1) == 0) {
    (void)fixture.game->LoadProgressFrom(buffer);
  } else {
    fixture.game->LoadSavedSceneFrom(fixture.hall, buffer);
  }
  // A load makes the inventory's items anew and appends to the main
  // scene's list; what it made goes, so that the inputs do not pile up.
  TGameInventory::Get()->Clear();
  for (VK50::TWindow* child : Children(fixture.game)) {
    if (fixture.children.count(child) != 0) continue;
    fixture.game->RemoveChild(child);
    delete child;
  }
  if (fixture.main != nullptr) fixture.main->GetAniList().DeleteAll();
  return 0;
}
