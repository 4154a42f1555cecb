#include "core/gui/TWindowManager.h"

#include "GuiTestSupport.h"
#include "core/render/TRenderer.h"

namespace {

using namespace VK50;

class TCountTask : public TTask {
 public:
  explicit TCountTask(int* runs) : mRuns(runs) {}
  bool Run() override {
    ++*mRuns;
    return true;
  }
  int* mRuns;
};

class WindowManagerTest : public gui_test::GuiFixture {
 protected:
  void TearDown() override {
    GuiFixture::TearDown();
    TRenderer::DestroyInstance();
  }
};

TEST_F(WindowManagerTest, UpdateRunsThePlatformAndTopModalTasksThenDeletesTheQueue) {
  TTaskList platformTasks;
  int platformRuns = 0, modalRuns = 0;
  platformTasks.AddTask(new TCountTask(&platformRuns));
  mScreen->AddTask(new TCountTask(&modalRuns));
  mManager->SetPlatformTaskList(&platformTasks);
  auto* doomed = new gui_test::TRecordingWindow("doomed", &mJournal);
  mManager->SafeDestroyWindow(doomed);
  EXPECT_TRUE(mManager->Update());
  EXPECT_EQ(platformRuns, 1);
  EXPECT_EQ(modalRuns, 1);
  EXPECT_EQ(mJournal, std::vector<std::string>{"doomed:deleted"});
  EXPECT_EQ(TWindowManager::Get(), mManager);
  EXPECT_EQ(mManager->GetTopModal(), mScreen);
  EXPECT_EQ(mManager->GetFocus(), mScreen);
  mManager->Render();
  mManager->SetPlatformTaskList(nullptr);
}

TEST(WindowManagerEmptyTest, RenderWithoutAScreenDrawsNothingAndTheManagerOwnsItsScript) {
  auto* manager = new TWindowManager;
  auto* script = new TWindowScript;
  manager->RegisterBindings(script);
  EXPECT_EQ(manager->GetScript(), script);
  script->RunString("shared = 5");
  EXPECT_EQ(script->GetGlobalNumber("shared"), 5);
  manager->Render();
  EXPECT_FALSE(TRenderer::HasInstance());
  delete manager;
  EXPECT_EQ(TWindowManager::Get(), nullptr);
}

}  // namespace
