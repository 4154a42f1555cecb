// Reads saved scene state of arbitrary bytes back the way it comes from the
// user's folder: the first byte chooses the reader (a window-tree state with
// its nested records, applied to a small fixture tree of game windows, items,
// scenes and dialogs; an animation list; or a scene's deferred changes), the
// rest is the saved data. Every reader must refuse damage without crashing
// or allocating by a count it read.
#include <cstddef>
#include <cstdint>

#include "quiet_log.h"

#include "game_window_fuzz_support.h"

#include "core/foundation/TBuffer.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "game/base/TAniList.h"
#include "game/base/TBaseDialog.h"
#include "game/base/TImageWindow.h"
#include "game/base/TWindowRGBA.h"
#include "game/items/WindowTreeState.h"
#include "game/items/TGameItem.h"
#include "game/items/TISpyWindow.h"
#include "game/minigames/TGameJoinPieces.h"
#include "game/scene3d/TGameItem3D.h"
#include "game/scene3d/TWindow3D.h"

namespace {

using game_window_fuzz::Screen;

template <typename W>
W* Add(VK50::TWindow* parent, const char* name) {
  auto* window = new W;
  window->SetName(name);
  parent->AddChild(window, false);
  if (auto* entity = dynamic_cast<TWindowRGBA*>(static_cast<VK50::TWindow*>(window))) {
    entity->SetStoredKey(MakeWindowKey(window));
  }
  return window;
}

// Dialogs and scene windows: a scene whose children are still to build, with
// deferred changes of each kind queued and an action in its animation list,
// a built scene holding an item, and a mini-game dialog.
void AddDialogs(VK50::TWindow* parent) {
  Screen();
  VK50::TWindowManager::Get()->GetScript()->RunString("FuzzIntro = { { time = 1 }, { time = 2 } }");
  auto* pending = Add<TImageWindow>(parent, "pending");
  VK50::TBuffer list;
  list.AppendInt(3);
  const struct {
    const char* child;
    std::int32_t kind;
  } changes[] = {{"door", 1}, {"key", 2}, {"lamp", 3}};
  for (const auto& change : changes) {
    list.AppendString(change.child);
    list.AppendInt(change.kind);
    list.AppendInt(4);
    list.AppendInt(0);
    list.AppendByte(1);
  }
  list.SetPosition(0);
  (void)pending->LoadDeferredChanges(list);
  (void)TAniList::StartAction("FuzzIntro", pending->GetAniList());
  auto* built = Add<TImageWindow>(parent, "built");
  Add<TGameItem>(built, "vase");
  (void)TAniList::StartAction("FuzzIntro", built->GetAniList());
  auto* game = Add<TGameJoinPieces>(parent, "pieces");
  Add<TWindowRGBA>(game, "piece");
}

// The fixture tree, built anew for each input (a load renames and moves
// windows).
VK50::TWindow* BuildTree() {
  auto* scene = Add<TImageWindow>(Screen(), "scene");
  auto* room = Add<TWindowRGBA>(scene, "room");
  Add<TGameItem>(room, "key");
  Add<TGameItem>(room, "lock");
  auto* ispy = Add<TISpyWindow>(scene, "ispy");
  Add<TGameItem>(ispy, "cup");
  Add<VK50::TWindow>(scene, "plain");
  AddDialogs(scene);

  // Game items of every kind: plain, trigger, countable in the inventory,
  // fading, eliminating, found, swapping, moving, disabled, with a drag
  // image, and a hidden one; their records carry state words, counts,
  // image paths and running fades.
  {
    // Named as the game window, so that eliminated items stay in the tree.
    auto* items = Add<TWindowRGBA>(scene, "GameField");
    auto item = [&](const char* name, std::uint32_t state) {
      TGameItem* made = Add<TGameItem>(items, name);
      made->SetSize(20, 20);
      made->SetFlag(VK50::kWindowVisible, true);
      made->SetState(state);
      return made;
    };
    item("plainItem", itAvailable);
    item("trigger", itAvailable | itTrigger)->SetOnClick("x = 1");
    TGameItem* countable = item("coins", itUsable);
    countable->SetMaxCount(5);
    countable->SetCount(3);
    item("fading", itAvailable)->SetAlpha(0.0f, 1.0f);
    item("eliminating", itAvailable)->ApplyState(itGoEliminate, 1);
    item("found", itAvailable)->ApplyState(itIspyEliminate, 1);
    item("swapping", itAvailable)->ApplyState(itSwapImages, 1);
    item("moving", itAvailable)->StartMoveTo(VK50::TPoint{300, 200}, 1.0f, true);
    item("disabled", itDisabled)->SetFlag(VK50::kWindowVisible, false);
    item("dragged", itOnlyDrag | itAvailable)->SetDragImage("images/drag.png");
    item("hidden", itHidden)->SetImageName("images/changed.png");
    item("sparkling", itIspyEffect | itAvailable | itTrigger);
  }

  // 3D windows: an item with its transforms and a quad in mid-animation;
  // their records carry floats of positions, matrices and times.
  {
    auto* item3d = Add<TGameItem3D>(scene, "model");
    item3d->SetModelPosition(VK50::TVec3(1, 2, 3));
    item3d->SetAngle(0.5f);
    auto* quad = Add<TWindow3D>(scene, "page");
    quad->StartAnimation();
  }
  return scene;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  VK50::TBuffer buffer;
  buffer.AppendBytes(data + 1, static_cast<std::int32_t>(size - 1));
  buffer.SetPosition(0);
  if (data[0] % 2 == 0) {
    VK50::TWindow* tree = BuildTree();
    (void)DeserializeWindowTree(buffer, nullptr, tree, (data[0] & 2) != 0);
    SetCurrentSaveBuffer(nullptr);
    Screen()->RemoveChild(tree);
    delete tree;
    // The fixture's items started effects: their animation tasks sit in the
    // screen's list, which nothing runs here.
    Screen()->DeleteTasks();
  } else if ((data[0] & 2) == 0) {
    TAniList list;
    (void)TAniList::Load(list, buffer);
  } else {
    Screen();
    auto* scene = new TImageWindow;
    (void)scene->LoadDeferredChanges(buffer);
    delete scene;
  }
  return 0;
}
