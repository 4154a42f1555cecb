// Without a sound device, OpenAL Soft's own error line stays off the
// terminal unless the user asked for its log; the engine's log line says it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/ChildTest.h"
#include "tests/common/SoundFixtures.h"
#include "tests/common/TempGameFolder.h"

using namespace VK50;

namespace {

// An ALSA configuration that defines no device, and OpenAL limited to its
// ALSA backend: opening the default device fails as on a machine without a
// sound card.
TEST(OpenAlLogWithoutCard, OnlyTheEnginesLogSaysThereIsNoDevice) {
  if (!child_test::InChild()) {
    TempGameFolder folder;
    folder.Write("asound.conf", "");
    EXPECT_EQ(child_test::RunInChild("OpenAlLogWithoutCard.OnlyTheEnginesLogSaysThereIsNoDevice",
                             {"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + folder.Path("asound.conf")}),
              "");
    return;
  }
  // The level as a user who never set it has it.
  unsetenv("ALSOFT_LOGLEVEL");
  TempGameFolder game;
  LogCapture log;
  const std::vector<std::string> lines = StderrOfASoundManager(game.Path("stderr.txt"));
  EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines.front());
  EXPECT_TRUE(log.Contains("[TSoundManagerData] Cannot create OpenAL device!"));
}

}  // namespace
