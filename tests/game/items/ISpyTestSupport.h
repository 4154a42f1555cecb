// The hidden-object scene tests' fixture: the item fixture with a game on
// the stage, "ISpyWindow" and "ISpyWindowBW" registered with the scene's Lua
// functions, the C runtime generator seeded, and the achievements manager
// listening to the scene's game events (each appends its name to the Lua
// list "gEvents"). Scenes are made from a small fixture script: plain, hidden
// linked and trigger items and twelve HUD slots (texts, or game items for a
// contour HUD).
#pragma once

#include <string>
#include <vector>

#include "ItemTestSupport.h"
#include "game/achievements/AchievementBindings.h"
#include "game/achievements/TAchievementsManager.h"
#include "game/items/ISpyFunctions.h"
#include "game/items/TISpyWindow.h"
#include "game/items/TISpyWindowBW.h"
#include "platform/win32.h"

class ISpyTest : public ItemTest {
 protected:
  static constexpr const char* kSceneName = "ISpyTest";

  void SetUp() override {
    ItemTest::SetUp();
    mScript->RegisterWindowType("ISpyWindow", &ISpyWindow);
    mScript->RegisterWindowType("ISpyWindowBW", &ISpyWindowBW);
    RegisterISpyFunctions(Lua());
    StartField();
    crt_srand(7);
    TAchievementsManager* achievements = TAchievementsManager::Create();
    RegisterAchievementBindings(mScript, achievements);
    RunLua(
        "gEvents = {}\n"
        "local function Event(id, kind)\n"
        "  return { id = id, maxCount = 100000, events = { [kind] = kGameEventActionDefault },\n"
        "           onIncrement = function() gEvents[#gEvents + 1] = kind end }\n"
        "end\n"
        "Achievements = { Event('e5', 'ISpyStarted'), Event('e6', 'ISpyEntered'), Event('e7', 'ISpyExited'),\n"
        "                 Event('e8', 'ISpyFinished'), Event('e9', 'ISpyItemFound') }");
    achievements->LoadGlobalTable();
  }
  void TearDown() override {
    // The achievements hold Lua values: they go before the script.
    TAchievementsManager::Destroy();
    ItemTest::TearDown();
  }

  // n plain items "p0".. (available), 40 pixels apart in rows of ten.
  static std::string Plain(int n, int first = 0) {
    std::string text;
    for (int i = first; i < first + n; ++i) text += Item("p" + std::to_string(i), 1, i);
    return text;
  }
  // n hidden linked items "l0".. of the trigger.
  static std::string Linked(int n, const std::string& trigger, int first = 0) {
    std::string text;
    for (int i = first; i < first + n; ++i)
      text += Item("l" + std::to_string(i), itAvailable | itHidden, 20 + i, "linked_trigger = '" + trigger + "'");
    return text;
  }
  static std::string Trigger(const std::string& name, int place) { return Item(name, itAvailable | itTrigger, place); }
  static std::string Item(const std::string& name, std::uint32_t state, int place, const std::string& extra = "") {
    return "GameItem { name = '" + name + "', state = " + std::to_string(state) +
           ", x = " + std::to_string(10 + (place % 10) * 40) + ", y = " + std::to_string(10 + (place / 10) * 40) +
           ", w = 20, h = 20, image = 'scene/items/" + name + ".png'" + (extra.empty() ? "" : ", " + extra) + " },";
  }
  // Twelve HUD slots along the scene's bottom edge: texts, or game items.
  static std::string Slots(bool contours) {
    std::string text;
    for (int k = 0; k < TISpyWindow::kMaxItems; ++k) {
      const std::string place = "x = " + std::to_string(k * 50) + ", y = 360, w = 48, h = 20";
      text += contours ? "GameItem { name = 'ITEM" + std::to_string(k) + "', " + place + " },"
                       : "Text { name = 'ITEM" + std::to_string(k) + "', " + place + " },";
    }
    return text;
  }

  // The scene under the game window (not built yet).
  TISpyWindow* MakeScene(const std::string& children, const std::string& keys = "",
                         const char* type = "ISpyWindow") {
    const std::string text = std::string("MakeDialog { ") + type + " { name = '" + kSceneName +
                             "', x = 0, y = 0, w = 600, h = 400" + (keys.empty() ? "" : ", " + keys) +
                             ", childrenItems = [==[" + children + "]==] } }";
    mManager->RunLuaWithWindow(mGame, text.c_str());
    mScene = TISpyWindow::Cast(VK50::TWindow::FindChild(mGame, kSceneName, -1));
    EXPECT_NE(mScene, nullptr);
    return mScene;
  }
  // What the game's ShowWindow does, without a saved state.
  void Show() {
    mScene->CreateSceneItems();
    mScene->RunOnLoaded();
    mScene->SetShown(true);
  }
  void Hide() {
    mScene->DestroyItems();
    mScene->SetShown(false);
  }

  TGameItem* Child(const std::string& name) const {
    return TGameItem::Cast(VK50::TWindow::FindChild(mScene, name.c_str(), 1));
  }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < mScene->GetListCount(); ++i) names.emplace_back(mScene->GetListItem(i)->GetName().Data());
    return names;
  }
  std::string Events() { return LuaTextOf(Lua(), "table.concat(gEvents, ' ')"); }
  void ClearEvents() { RunLua("gEvents = {}"); }

  // Clicks the item and runs the game until its elimination was reported.
  bool Find(TGameItem* item) { return item->OnMouseDown({5, 5}) && WaitFound(item); }
  bool WaitFound(TGameItem* item) {
    const int before = mScene->GetFoundCount();
    for (int i = 0; i < 500 && mScene->GetFoundCount() == before; ++i) {
      Step(20);
      item->Update();
    }
    return mScene->GetFoundCount() != before;
  }

  TISpyWindow* mScene = nullptr;
};
