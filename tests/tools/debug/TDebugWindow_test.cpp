// The debug overlay: its name and place, the five-line log, presses under
// the click lock, and the text drawn only in the developer modes.
#include "tools/debug/TDebugWindow.h"

#include <memory>
#include <string>
#include <vector>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "game/base/DeveloperFlags.h"
#include "game/session/TGame.h"
#include "game/fx/TFxSprite.h"
#include "game/fx/THintAnimation.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

namespace {

// Every text the overlay makes, kept for reading back.
std::vector<std::shared_ptr<VK50::TTextGraphic>>& MadeTexts() {
  // The vector is created on first use and kept for the whole process. The factory lambda has no
  // captures and reaches it through this function.
  static auto* texts = new std::vector<std::shared_ptr<VK50::TTextGraphic>>;
  return *texts;
}

class DebugWindowTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("DebugWindow", &DebugWindow);
    MadeTexts().clear();
    // While this factory is set, every text graphic made is a recording text. It is pushed onto
    // MadeTexts, where DrawnTexts reads it back.
    VK50::TTextGraphic::SetFactory([]() -> std::shared_ptr<VK50::TTextGraphic> {
      auto text = std::make_shared<VK50::testing::TRecordingText>();
      MadeTexts().push_back(text);
      return text;
    });
  }
  void TearDown() override {
    // The mode flags are global, so they are switched off here; otherwise one test's modes would
    // carry into the next.
    SetEditMode(false);
    SetDebugTextMode(false);
    mWindows.reset();
    // delete on a null pointer does nothing, so this line also holds when no animation task was
    // made.
    delete TFxSpriteAnimTask::Find();
    VK50::TTextGraphic::SetFactory(nullptr);
    MadeTexts().clear();
    RenderTest::TearDown();
  }
  lua_State* Lua() { return mWindows->script->GetState(); }
  TDebugWindow* Make() {
    RunLuaText(Lua(), "MakeDialog { DebugWindow { name = 'overlay', x = 30, y = 40, w = 10, h = 10 } }");
    // The window is found by "DebugWindow" and not by the Lua name "overlay", because the window
    // keeps that name whatever the script gives.
    return TDebugWindow::Cast(TWindow::FindChild(mWindows->screen, "DebugWindow", -1));
  }
  TGame* AddGame() {
    auto* game = new TGame;
    mWindows->screen->AddChild(game, false);
    return game;
  }
  std::vector<std::string> DrawnTexts(TDebugWindow& window) {
    // Clearing first means only the texts made during this one frame are returned, in the order
    // they were made.
    MadeTexts().clear();
    DrawFrame([&] { window.Draw(); });
    std::vector<std::string> texts;
    for (const auto& text : MadeTexts()) texts.emplace_back(text->GetText().Data());
    return texts;
  }

  std::unique_ptr<TestWindows> mWindows;
};

TEST_F(DebugWindowTest, NamedDebugWindowOverTheWholeScreen) {
  TDebugWindow* window = Make();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TWindow::FindChild(mWindows->screen, "overlay", -1), nullptr);
  // The x, y, w and h from Lua are not kept: the overlay covers the whole 1024 x 768 screen.
  EXPECT_EQ(window->GetRect(), VK50::TRect(0, 0, 1024, 768));
  EXPECT_EQ(TDebugWindow::Get(), window);
  EXPECT_STREQ(window->GetClassName().Data(), "TDebugWindow");
}

TEST_F(DebugWindowTest, FiveLinesAreKeptAndLinesAfterTheWindowAreDropped) {
  TDebugWindow* window = Make();
  // Six lines go into five slots. "1" is pushed out, leaving "2" to "6" in slots 0 to 4, which is
  // why the expected value is i + 2.
  RunLuaText(Lua(), "for i = 1, 6 do DebugInGameOut(tostring(i)) end");
  for (int i = 0; i < TDebugWindow::kLineCount; ++i) {
    EXPECT_STREQ(window->GetLine(i).Data(), std::to_string(i + 2).c_str());
  }
  // One more line shifts the slots again: slot 0 now holds "3" and the newest line is in slot 4.
  TDebugWindow::AddLine("Found: key");
  EXPECT_STREQ(window->GetLine(4).Data(), "Found: key");
  EXPECT_STREQ(window->GetLine(0).Data(), "3");

  window->GetParent()->RemoveChild(window);
  delete window;
  // Get returns null once the window is deleted, and the two calls below must not touch it.
  EXPECT_EQ(TDebugWindow::Get(), nullptr);
  // Harmless now.
  RunLuaText(Lua(), "DebugInGameOut('late')");
  TDebugWindow::AddLine("late");
}

TEST_F(DebugWindowTest, PressesAreConsumedOnlyUnderTheClickLock) {
  TDebugWindow* window = Make();
  // With no game window, a press is not consumed.
  EXPECT_FALSE(window->OnMouseDown({5, 5})) << "no game";
  EXPECT_FALSE(window->OnMouseMove({17, 23}));
  // A move is not consumed either, but it records the cursor that the edit-mode text shows later.
  EXPECT_EQ(window->GetCursor(), VK50::TPoint(17, 23));
  TGame* game = AddGame();
  game->LockMouseClick();
  EXPECT_TRUE(window->OnMouseDown({5, 5}));
  game->UnlockMouseClick();
  EXPECT_FALSE(window->OnMouseDown({5, 5}));
}

TEST_F(DebugWindowTest, TextIsDrawnOnlyInTheDeveloperModes) {
  TDebugWindow* window = Make();
  AddGame();
  // Both flags are set before a second game window is added, to show that the new window clears
  // them.
  SetEditMode(true);
  SetDebugTextMode(true);
  AddGame();
  EXPECT_FALSE(IsEditMode()) << "a new game window clears both flags";
  EXPECT_FALSE(IsDebugTextMode());
  TDebugWindow::AddLine("one");
  // With both modes off, Draw makes no text, even though a line is in the log.
  EXPECT_TRUE(DrawnTexts(*window).empty());

  SetDebugTextMode(true);
  // The four empty slots before "one" show as blank lines, and no click lock is held, so the lock
  // reads false.
  const std::string message =
      "<outline color=\"000000\" size='1'>\n\n\n\nMouse locked: false (0)\n\n\n\n\none\n</outline>";
  EXPECT_EQ(DrawnTexts(*window), std::vector<std::string>{message});

  SetDebugTextMode(false);
  SetEditMode(true);
  window->OnMouseMove({7, 9});
  mWindows->manager->SetFocus(nullptr);
  // Edit mode alone still draws the log text first. It then adds a second text with the cursor 7,9
  // from the last move and the key focus, here none.
  EXPECT_EQ(DrawnTexts(*window),
            (std::vector<std::string>{message, " Edit Mode  Cursor = 7,9\n\r key focus: NULL"}));
  mWindows->manager->SetFocus(window);
  // With focus set, the focus line names the focused window.
  EXPECT_EQ(DrawnTexts(*window).back(), " Edit Mode  Cursor = 7,9\n\r key focus: DebugWindow");

  auto* item = new TGameItem;
  item->SetName("it_key");
  item->SetPosition(10, 20);
  item->SetSize(30, 40);
  // Three state bits are set, and the overlay lists each of them by name with a trailing comma.
  item->SetState(0x1 | 0x100 | 0x800000);
  mWindows->screen->AddChild(item, false);
  TGame::Get()->SetCapturedItem(item);
  // A captured item adds a third text, after the log text and the edit-mode text.
  const std::vector<std::string> texts = DrawnTexts(*window);
  ASSERT_EQ(texts.size(), 3u);
  // Each of the item text's two lines begins with one space and 64 spaces of padding.
  const std::string pad(64, ' ');
  EXPECT_EQ(texts[2], " " + pad + " Item 'it_key': flags: itAvailable, itTrigger, itPixelMap, \n " + pad +
                          " Rect 10,20,30,40   Angle=0.0\n");
}

TEST_F(DebugWindowTest, TheGamesHintsAreDrawnAboveTheScene) {
  TDebugWindow* window = Make();
  // This first frame is drawn before any game exists, so there is no hint to draw yet.
  DrawFrame([&] { window->Draw(); }) ;
  TGame* game = AddGame();
  THintAnimation* hint = game->GetHintAnimation(0);
  ASSERT_NE(hint, nullptr);
  // Starting the hint only sets it up. Its sprite starts at the next overlay draw, at the first
  // two arguments, 100,200.
  hint->Start(100, 200, 600, 400);
  EXPECT_FALSE(hint->GetSprite()->IsStarted());
  DrawFrame([&] { window->Draw(); });
  EXPECT_TRUE(hint->GetSprite()->IsStarted());
  EXPECT_EQ(hint->GetSprite()->GetLocus(), VK50::TVec2(100, 200));
}

TEST_F(DebugWindowTest, TheInventoryAndOpaqueEffectsAreDrawnAboveTheScene) {
  TDebugWindow* window = Make();
  TGame* game = AddGame();
  game->CreateInventoryFx();
  game->CreateOpaqueFx();
  const std::shared_ptr<TFxSprite> inventory = game->GetInventoryFx().GetSprite();
  const std::shared_ptr<TFxSprite> opaque = game->GetOpaqueFx().GetSprite();
  ASSERT_NE(inventory, nullptr);
  ASSERT_NE(opaque, nullptr);
  // The inventory effect is placed through its wrapper, while the opaque one is placed on its
  // sprite directly.
  game->GetInventoryFx().SetPosition(120, 340, 1);
  opaque->SetPosition(500, 60);
  EXPECT_FALSE(inventory->IsStarted());
  EXPECT_FALSE(opaque->IsStarted());
  // Drawn with no transform of their own: each at its own place.
  DrawFrame([&] { window->Draw(); });
  EXPECT_TRUE(inventory->IsStarted());
  EXPECT_TRUE(opaque->IsStarted());
  EXPECT_EQ(inventory->GetLocus(), VK50::TVec2(120, 340));
  EXPECT_EQ(opaque->GetLocus(), VK50::TVec2(500, 60));
}

}  // namespace
