// Text-bearing windows keep the whole of a line with descenders in read-back
// pixels: the engine's text, the game's text, a game button's label and a
// task window's text (which shrinks its text window to the laid-out text),
// each a line "gjpqy" centred in a box taller than the line. The inked rows
// of each must be those of the same line laid out and drawn without a
// window (their widths may differ by the window kind's own spacing):
// nothing below the baseline is cut off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameWindowFixture.h"
#include "tests/common/TextTestSupport.h"
#include "core/text/TTextLayout.h"
#include "core/render/TTextGraphic.h"
#include "core/gui/TWindowScript.h"
#include "game/session/GameWindowTypes.h"
#include "game/session/TGame.h"
#include "game/items/TGameTaskManager.h"
#include "game/items/TTaskWindows.h"

using namespace VK50;

namespace {

// The text fixture (renderer, font manager, the box font with DejaVu Sans
// behind it for "g", "j", "p" and "q") driven from this one.
using RenderHost = VK50::testing::TextTestHost;

constexpr const char* kLine = "gjpqy";

class TaskWindowTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRender.SetUp();
    mWindows = std::make_unique<TestWindows>();
    RegisterGameWindowTypes();
    mTasks.RegisterBindings(mWindows->script->GetState());
    mTasks.ClearTasks();
    mGame = new TGame;
  }
  void TearDown() override {
    mTasks.ClearTasks();
    delete mGame;
    mWindows.reset();
    mRender.TearDown();
  }
  void RunLua(const std::string& text) { RunLuaText(mWindows->script->GetState(), text); }
  TWindow* Find(const char* name) { return TWindow::FindChild(mWindows->screen, name, -1); }

  // The inked rectangle of a window's tree drawn alone.
  TRect LitOf(TWindow* window) {
    return RenderHost::Lit(mRender.Render([&] { window->DrawTree(); }));
  }

  RenderHost mRender;
  std::unique_ptr<TestWindows> mWindows;
  TGame* mGame = nullptr;
  TGameTaskManager& mTasks = TGameTaskManager::Get();
};

TEST_F(TaskWindowTextTest, EveryTextBearingWindowKeepsTheDescendersOfItsLine) {
  // The line drawn by its layout alone, centred in a 30-pixel box at (100, 100).
  std::shared_ptr<TTextLayout> layout = mRender.Text(kLine, 300, 30, TTextGraphic::kVAlignCenter);
  const TRect reference = RenderHost::Lit(mRender.Render([&] { layout->Draw(100, 100, 768, 1, 1, true); }));
  ASSERT_NE(reference.left, INT_MAX) << "the line drew nothing";
  // The line has descenders: it reaches below the box font's "y" body.
  ASSERT_GT(reference.bottom - reference.top, 12);

  const std::string font = "font = { 'fonts/box', 20, Color(255, 255, 255) }, flags = kHAlignLeft + kVAlignCenter";
  RunLua("MakeDialog { Text { name = 'plain', x = 100, y = 100, w = 300, h = 30, label = '#" + std::string(kLine) +
         "', " + font + " } }");
  RunLua("MakeDialog { Button { name = 'button', x = 100, y = 200, w = 300, h = 30,"
         " Text { name = 'label', x = 0, y = 0, w = 300, h = 30, label = '#" + std::string(kLine) + "', " + font +
         " } } }");
  RunLua("function MakeTextTask() MakeDialog { TaskWindow { w = 300, h = 30,"
         " Text { name = 'task_text', x = 0, y = 0, w = 300, h = 30, label = '#', " + font + " } } } end");
  RunLua("MakeDialog { TaskListWindow { name = 'tasks', x = 100, y = 300, w = 300, h = 100,"
         " templateFunction = MakeTextTask } }");
  mTasks.Add("t", kLine);

  struct TCase {
    const char* window;
    int shiftY;  // how far below (100, 100) the window stands
  };
  for (const TCase& c : {TCase{"plain", 0}, TCase{"button", 100}, TCase{"tasks", 200}}) {
    SCOPED_TRACE(c.window);
    TWindow* window = Find(c.window);
    ASSERT_NE(window, nullptr);
    const TRect lit = LitOf(window);
    EXPECT_EQ(lit.top, reference.top + c.shiftY);
    EXPECT_EQ(lit.bottom, reference.bottom + c.shiftY) << "the line's lower part is cut off";
  }
}

}  // namespace
