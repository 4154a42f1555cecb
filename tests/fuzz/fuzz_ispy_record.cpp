// Reads saved hidden-object data of arbitrary bytes the way it comes back
// from the user's folder: the first byte chooses the reader (a text scene's
// record, a contour scene's record, a scene's five script texts, or the game
// task list), the rest is the saved data. Each reader must refuse damage
// without crashing, and never index the list or the HUD by a value it read.
#include <cstddef>
#include <cstdint>

#include "quiet_log.h"

#include "core/foundation/TBuffer.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameTaskManager.h"
#include "game/items/TISpyWindow.h"

namespace {

const char kScenes[] =
    "local items = [[\n"
    "  GameItem { name = 'cup', state = 1, x = 10, y = 10, w = 20, h = 20, image = 'a/cup.png' },\n"
    "  GameItem { name = 'key', state = 5, x = 40, y = 10, w = 20, h = 20, linked_trigger = 'box' },\n"
    "  GameItem { name = 'box', state = 257, x = 70, y = 10, w = 20, h = 20 },\n"
    "  GameItem { name = 'vase', state = 1, x = 100, y = 10, w = 20, h = 20 },\n"
    "  Window { name = 'sceneBackArea', w = 10, h = 10 },\n"
    "]]\n"
    "local texts, contours = '', ''\n"
    "for k = 0, 11 do\n"
    "  texts = texts .. 'Text { name = \"ITEM' .. k .. '\", x = 0, y = 300, w = 40, h = 20 },'\n"
    "  contours = contours .. 'GameItem { name = \"ITEM' .. k .. '\", x = 0, y = 300, w = 40, h = 20 },'\n"
    "end\n"
    "MakeDialog { ISpyWindow { name = 'texts', enabled = true, childrenItems = items .. texts },\n"
    "             ISpyWindow { name = 'contours', enabled = true, isContours = true,\n"
    "                          childrenItems = items .. contours } }";

struct TFixture {
  TISpyWindow* texts = nullptr;
  TISpyWindow* contours = nullptr;
};

TFixture& Fixture() {
  static TFixture fixture = [] {
    auto* manager = new VK50::TWindowManager;
    auto* root = new VK50::TScreen;
    root->SetSize(1024, 768);
    manager->SetScreen(root);
    auto* script = new VK50::TWindowScript;
    manager->RegisterBindings(script);
    script->RegisterWindowType("GameItem", &GameItem);
    script->RegisterWindowType("ISpyWindow", &ISpyWindow);
    script->RunString(kScenes);
    TFixture made;
    made.texts = TISpyWindow::Cast(VK50::TWindow::FindChild(root, "texts", -1));
    made.contours = TISpyWindow::Cast(VK50::TWindow::FindChild(root, "contours", -1));
    made.texts->CreateSceneItems();
    made.contours->CreateSceneItems();
    return made;
  }();
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  TFixture& fixture = Fixture();
  VK50::TBuffer buffer;
  if (size > 1) buffer.AppendBytes(data + 1, static_cast<std::int32_t>(size - 1));
  buffer.SetPosition(0);
  switch (data[0] % 4) {
    case 0:
      (void)fixture.texts->Deserialize(buffer);
      break;
    case 1:
      (void)fixture.contours->Deserialize(buffer);
      break;
    case 2:
      (void)fixture.texts->LoadNames(buffer);
      break;
    default: {
      TGameTaskManager& tasks = TGameTaskManager::Get();
      tasks.ClearTasks();
      (void)tasks.Load(buffer);
      tasks.ClearTasks();
      break;
    }
  }
  return 0;
}
