// Task windows in read-back pixels: stacking in the order added, a
// completed task's window gone and the next moving up, a template that makes
// no window (or not a task window), a list window made after the tasks were
// added, completed tasks from a load getting no window; the task text sized
// to its text; the listener cleared only by its own window.
#include <gtest/gtest.h>

#include <memory>

#include "GameWindowFixture.h"
#include "tests/common/RenderTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "core/gui/TText.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"
#include "game/session/TGame.h"
#include "game/items/TGameItem.h"
#include "game/items/TTaskWindows.h"

using namespace VK50;

namespace {

// Four opaque bar colours; the n-th window MakeTask builds since SetUp uses img/c<n>, so it draws
// kColours[n-1] whichever task it belongs to.
constexpr std::uint32_t kColours[] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u};

class TaskWindowsTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    // The window types must be registered before any Lua that builds a TaskWindow or
    // TaskListWindow runs.
    mWindows->script->RegisterWindowType("GameItem", &GameItem);
    mWindows->script->RegisterWindowType("TaskWindow", &TaskWindow);
    mWindows->script->RegisterWindowType("TaskListWindow", &TaskListWindow);
    for (int i = 0; i < 4; ++i) Register(("img/c" + std::to_string(i + 1)).c_str(), kColours[i]);
    // Binds the GameTask_ functions that the tests call from Lua.
    mTasks.RegisterBindings(Lua());
    // The task manager is a shared instance, so tasks left by an earlier test are dropped before
    // this one starts.
    mTasks.ClearTasks();
    mGame = new TGame;
    // Each task window is a 60 x 20 bar of the next colour.
    RunLua(
        "gNext = 0\n"
        "function MakeTask()\n"
        "  gNext = gNext + 1\n"
        "  MakeDialog { TaskWindow { w = 60, h = 20, GameItem { name = 'bar', x = 0, y = 0, w = 60, h = 20,\n"
        "    morphPhase = 0, image = 'img/c' .. gNext } } }\n"
        "end");
  }
  // Tasks are cleared while their windows still exist; the windows, then the textures, then the
  // renderer fixture are released after.
  void TearDown() override {
    mTasks.ClearTasks();
    delete mGame;
    mWindows.reset();
    mImages.clear();
    RenderTest::TearDown();
  }
  lua_State* Lua() const { return mWindows->script->GetState(); }
  void RunLua(const std::string& text) { RunLuaText(Lua(), text); }
  void Register(const char* name, std::uint32_t argb) {
    // Each image is a solid 4 x 4 texture; pitch is counted in pixels here, as the index pixels[y
    // * pitch + x] shows.
    std::shared_ptr<TTexture> texture = TTexture::CreateTexture(4, 4, true, 0);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    // If the lock fails, ASSERT_TRUE returns from Register early, so the image is never
    // registered.
    ASSERT_TRUE(texture->Lock(pixels, pitch, 2));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) pixels[y * pitch + x] = argb;
    texture->Unlock();
    mImages.push_back(texture);
    mAssets->RegisterAsset(name, false, texture);
  }
  TTaskListWindow* MakeList(const char* templateFunction = "MakeTask") {
    // templateFunction is pasted in as a Lua expression, not a quoted string, so passing "nil"
    // gives a list with no template.
    RunLua(std::string("MakeDialog { TaskListWindow { name = 'tasks', x = 100, y = 50, w = 200, h = 300,"
                       " templateFunction = ") +
           templateFunction + " } }");
    // Depth -1 searches the whole screen tree, since MakeDialog places the list somewhere below
    // the screen.
    return TTaskListWindow::Cast(TWindow::FindChild(mWindows->screen, "tasks", -1));
  }
  void Destroy(TWindow* window) {
    // The window is detached first, then queued and flushed, so it is fully destroyed before the
    // caller checks the listener.
    window->GetParent()->RemoveChild(window);
    mWindows->manager->SafeDestroyWindow(window);
    mWindows->manager->DestroyPendingWindows();
  }
  // The colour at the left of each 20-pixel row of the list, top first.
  std::vector<std::uint32_t> Rows(TTaskListWindow* list, int rows) {
    for (TWindow* window : list->GetTaskWindows())
      if (TGameItem* bar = TGameItem::Cast(TWindow::FindChild(window, "bar", 1))) bar->LoadImage();
    d3d9test::Pixels px = DrawFrame([&] { list->DrawTree(); });
    std::vector<std::uint32_t> colours;
    // Samples 10 px inside the list's left edge at the middle of row r, e.g. r = 2 gives y = 50 +
    // 40 + 10 = 100. Alpha is forced to opaque so that rows with no window compare equal to
    // kBlack.
    for (int r = 0; r < rows; ++r) colours.push_back(px.At(110, 50 + r * 20 + 10) | 0xff000000u);
    return colours;
  }

  std::unique_ptr<TestWindows> mWindows;
  TGame* mGame = nullptr;
  TGameTaskManager& mTasks = TGameTaskManager::Get();
  std::vector<std::shared_ptr<TTexture>> mImages;
};

constexpr std::uint32_t kBlack = 0xff000000u;

TEST_F(TaskWindowsTest, TasksStackInTheOrderAddedAndACompletedOnesWindowGoes) {
  TTaskListWindow* list = MakeList();
  ASSERT_NE(list, nullptr);
  // Making the list window is enough for it to become the manager's listener.
  ASSERT_EQ(mTasks.GetListener(), list);
  RunLua("GameTask_Add('a', 'ta') GameTask_Add('b', 'tb') GameTask_Add('c', 'tc')");
  ASSERT_EQ(list->GetTaskWindows().size(), 3u);
  EXPECT_NE(TWindow::FindChild(list, "taskwindow_b", 1), nullptr);
  // Only three windows exist, so the fourth row shows the black background.
  EXPECT_EQ(Rows(list, 4), (std::vector<std::uint32_t>{kColours[0], kColours[1], kColours[2], kBlack}));

  // b completed: its window goes and c moves up to where b was.
  RunLua("GameTask_SetCompleted('b')");
  EXPECT_EQ(TWindow::FindChild(list, "taskwindow_b", 1), nullptr);
  // Colours stay with their windows: c keeps kColours[2] after moving up into row 1.
  EXPECT_EQ(Rows(list, 3), (std::vector<std::uint32_t>{kColours[0], kColours[2], kBlack}));

  RunLua("GameTask_ClearTasks()");
  EXPECT_TRUE(list->GetTaskWindows().empty());
  EXPECT_EQ(Rows(list, 1), (std::vector<std::uint32_t>{kBlack}));
}

TEST_F(TaskWindowsTest, AListMadeAfterTheTasksShowsTheOpenOnesInTheManagersOrder) {
  mTasks.Add("a", "ta");
  mTasks.Add("done", "td");
  mTasks.SetCompleted("done");
  mTasks.Add("c", "tc");
  TTaskListWindow* list = MakeList();
  // Only a and c get windows, built in that order, so c's window is the second one made and shows
  // kColours[1].
  EXPECT_EQ(Rows(list, 3), (std::vector<std::uint32_t>{kColours[0], kColours[1], kBlack}));
  EXPECT_EQ(TWindow::FindChild(list, "taskwindow_done", 1), nullptr);
}

TEST_F(TaskWindowsTest, CompletedTasksFromALoadGetNoWindow) {
  TTaskListWindow* list = MakeList();
  mTasks.Add("x", "tx");
  mTasks.Add("y", "ty");
  mTasks.SetCompleted("x");
  TBuffer saved;
  mTasks.Save(saved);
  mTasks.ClearTasks();
  saved.SetPosition(0);
  // Loading restores x as completed and y as open; only y gets a window, and it sits in the first
  // row.
  ASSERT_TRUE(mTasks.Load(saved));
  ASSERT_EQ(list->GetTaskWindows().size(), 1u);
  EXPECT_NE(TWindow::FindChild(list, "taskwindow_y", 1), nullptr);
  EXPECT_EQ(list->GetTaskWindows().front()->GetRect().top, 0);
}

TEST_F(TaskWindowsTest, ATemplateThatMakesNoTaskWindowLeavesTheTaskWithoutOneUntilALaterLoad) {
  RunLua("gMake = 'nothing'\n"
         "function Maybe()\n"
         "  if gMake == 'plain' then MakeDialog { Window { w = 5, h = 5 } }\n"
         "  elseif gMake == 'task' then MakeTask() end\n"
         "end");
  TTaskListWindow* list = MakeList("Maybe");
  mTasks.Add("a", "ta");
  // Maybe makes nothing while gMake is 'nothing', and a plain Window is not a task window, so
  // neither a nor b gets one.
  EXPECT_TRUE(list->GetTaskWindows().empty());
  RunLua("gMake = 'plain'");
  mTasks.Add("b", "tb");
  EXPECT_TRUE(list->GetTaskWindows().empty());
  RunLua("gMake = 'task'");
  // Rebuilding on a load reruns the template for both open tasks, and now each call makes a task
  // window.
  list->OnTasksLoaded();
  EXPECT_EQ(list->GetTaskWindows().size(), 2u);
  // Without a template nothing is made.
  TTaskListWindow* bare = MakeList("nil");
  EXPECT_TRUE(bare->GetTaskWindows().empty());
}

TEST_F(TaskWindowsTest, TheTaskTextSizesItsWindowAndTheListenerIsClearedOnlyByItsOwnWindow) {
  RunLua("function MakeTextTask() MakeDialog { TaskWindow { w = 10, h = 10,"
         " Text { name = 'task_text', x = 4, y = 6, w = 100, h = 30 } } } end");
  TTaskListWindow* first = MakeList("MakeTextTask");
  mTasks.Add("t", "a long task text");
  ASSERT_EQ(first->GetTaskWindows().size(), 1u);
  TWindow* window = first->GetTaskWindows().front();
  TText* text = CastToText(TWindow::FindChild(window, "task_text", 1));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->GetText().Data(), "a long task text");
  const TRect r = text->GetGraphic()->GetTextRect(1.0f);
  EXPECT_EQ(text->GetWidth(), r.right - r.left);
  // The window grows to hold the text at its offset, never shrinking below 10: a 120-wide text
  // makes it 124 wide, while a 3-wide text leaves it at 10.
  EXPECT_EQ(window->GetWidth(), std::max(10, 4 + text->GetWidth()));
  EXPECT_EQ(window->GetHeight(), std::max(10, 6 + text->GetHeight()));

  // A second list window takes over; destroying the first leaves it.
  RunLua("MakeDialog { TaskListWindow { name = 'second', w = 10, h = 10 } }");
  auto* second = TTaskListWindow::Cast(TWindow::FindChild(mWindows->screen, "second", -1));
  ASSERT_EQ(mTasks.GetListener(), second);
  Destroy(first);
  // The first list is no longer the listener, so destroying it leaves the second in place;
  // destroying the second then clears the listener.
  EXPECT_EQ(mTasks.GetListener(), second);
  Destroy(second);
  EXPECT_EQ(mTasks.GetListener(), nullptr);
}

}  // namespace
