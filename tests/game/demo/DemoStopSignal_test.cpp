// SIGTERM ends the game as the quit question's Yes does, progress saved: a
// child process of this program plays the demo (stop_first.txt) up to three
// finds on the writing desk, the last save being the one made on entering
// it; the test sends it SIGTERM there. The child ends the normal way, and
// Continue (stop_next.txt, in this process, on the child's profile) opens
// the desk with the three things found.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoPlay.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScript.h"
#include "game/items/TISpyWindow.h"
#include "tests/common/ChildTest.h"

using namespace VK50;
using namespace demo_play;

namespace {

// The child's end of the note pipe, under this number.
constexpr int kNoteFd = 203;
// Set in the child: the home folder it plays in (the parent's).
constexpr const char* kChildHome = "HM_DEMO_STOP_CHILD_HOME";

// The desk's found count, or -1 without a desk.
int DeskFoundCount() {
  TWindowManager* manager = TWindowManager::Get();
  TISpyWindow* desk = manager != nullptr ? TISpyWindow::Cast(TWindow::FindChild(manager->GetScreen(), "ISpyDesk", -1))
                                         : nullptr;
  return desk != nullptr ? desk->GetFoundCount() : -1;
}

std::string ActiveScene() {
  TWindowManager* manager = TWindowManager::Get();
  TScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  return script != nullptr ? script->GetGlobalString("ActiveGameScene").Data() : "";
}

class DemoStopSignalTest : public DemoPlayTest {};

TEST_F(DemoStopSignalTest, SigtermKeepsTheFindsMadeSinceTheLastSave) {
  const std::string childHome = Path("childhome");
  std::filesystem::create_directories(childHome);
  int note[2];
  ASSERT_EQ(pipe2(note, O_CLOEXEC), 0);
  child_test::TestChild child("DemoStopSignalTest.TheChildPlaysUntilItIsStopped",
                             {std::string(kChildHome) + "=" + childHome}, {{note[1], kNoteFd}});
  close(note[1]);
  ASSERT_GT(child.Pid(), 0);

  // The child's found count at its checkpoint; the bound is far beyond any
  // play and only a child that hangs reaches it.
  pollfd wait{note[0], POLLIN, 0};
  char found = 0;
  const bool noted = poll(&wait, 1, 300000) == 1 && read(note[0], &found, 1) == 1;
  close(note[0]);
  if (noted) kill(child.Pid(), SIGTERM);
  const std::string verdict = noted ? child.Verdict() : "";
  ASSERT_TRUE(noted) << "the child never reached its checkpoint";
  EXPECT_EQ(found, 3) << "the child found other than three things";
  // The child's test ran on and passed: the program it ran ended the normal
  // way, with its own status.
  EXPECT_EQ(verdict, "");

  std::filesystem::copy(childHome, Path("home"),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  TPlayRun run;
  std::string scene;
  int continuedFound = -1;
  EXPECT_EQ(Play("stop_next.txt", run,
                 [&](const std::string& name) {
                   if (name != "desk_continued") return;
                   scene = ActiveScene();
                   continuedFound = DeskFoundCount();
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << ReadFile(UserFolder() + "/logfile.txt");
  EXPECT_EQ(scene, "ISpyDesk");
  EXPECT_EQ(continuedFound, 3) << "the finds made after the last save were lost";
  ExpectCleanLog();
}

// Started by the test above as its child, in the parent's home folder.
TEST_F(DemoStopSignalTest, TheChildPlaysUntilItIsStopped) {
  const char* home = std::getenv(kChildHome);
  if (home == nullptr) GTEST_SKIP() << "run by the stop test as its child";
  setenv("HOME", home, 1);
  TPlayRun run;
  EXPECT_EQ(Play("stop_first.txt", run,
                 [](const std::string& name) {
                   if (name != "three_found") return;
                   const char found = static_cast<char>(DeskFoundCount());
                   (void)!write(kNoteFd, &found, 1);
                 }),
            0);
  ASSERT_FALSE(run.badScript) << run.scriptError;
  EXPECT_FALSE(run.timedOut) << "the stop never came";
}

}  // namespace
