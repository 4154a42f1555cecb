/*
 * Tests the metrics gates: whether the settings request may post, how the user/postsettings.xml
 * file turns posting off up to a given value, and what the exit statistics write to the log. Each
 * test works on the files of an AppTestFolder, writing user/metrics.txt or user/postsettings.xml
 * and setting values with SetSetting before calling the function under test. TakeLog hands back
 * what was logged since the last call, so each expectation checks only the output of the call just
 * before it.
 */
#include "core/app/Statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "AppTestFolder.h"
#include "core/foundation/Settings.h"

using namespace VK50;

namespace {

class Statistics : public AppTestFolder {
 protected:
  // Puts `until` into the attribute unchanged, so a case can try an empty, non-numeric or negative
  // value.
  void Disable(const char* until) {
    Write("user/postsettings.xml",
          std::string("<settings><disablepostmetrics until=\"") + until + "\"/></settings>");
  }
};

TEST_F(Statistics, PostingNeedsTheSetting) {
  Write("user/metrics.txt", "row\r\n");
  EXPECT_FALSE(PostSettings(false));
  EXPECT_FALSE(PostSettings(true));
  // "0" keeps posting off, just as a missing setting does; only "1" below turns it on.
  SetSetting("postmetrics", "0");
  EXPECT_FALSE(PostSettings(false));
  SetSetting("postmetrics", "1");
  EXPECT_TRUE(PostSettings(false));
  EXPECT_TRUE(PostSettings(true));
  EXPECT_EQ(TakeLog(), "") << "the settings request logs nothing";
}

TEST_F(Statistics, PostSettingsFileDisablesUntilADate) {
  SetSetting("postmetrics", "1");
  const struct {
    const char* until;
    bool disabled;
  } cases[] = {{"", false}, {"0", false}, {"abc", false}, {"-1", true}, {"99991231", true}, {"20000101", false}};
  for (const auto& c : cases) {
    Disable(c.until);
    EXPECT_EQ(IsPostMetricsDisabled(), c.disabled) << c.until;
    // PostSettings answers the inverse of the disabled state, even when its argument is true.
    EXPECT_EQ(PostSettings(true), !c.disabled) << c.until;
  }
  Write("user/postsettings.xml", "<settings><disablepostmetrics/></settings>");
  EXPECT_FALSE(IsPostMetricsDisabled()) << "missing attribute";
  Write("user/postsettings.xml", "<settings><broken");
  EXPECT_FALSE(IsPostMetricsDisabled()) << "unreadable file";
}

TEST_F(Statistics, ExitStatisticsLogOneLineWithTheFields) {
  PostExitStatistics();
  EXPECT_EQ(TakeLog(), "") << "no metrics.txt";
  Write("user/metrics.txt", "");
  PostExitStatistics();
  EXPECT_EQ(TakeLog(), "") << "empty metrics.txt";

  // 70000 bytes of content, yet the logged line holds none of it: only the fields.
  Write("user/metrics.txt", std::string(70000, 'r'));
  SetSetting("qvgamehandle", "hollowmere");
  SetSetting("version", "1.2");
  SetSetting("computerid", "PC-7");
  PostExitStatistics();
  EXPECT_EQ(TakeLog(),
            "PostMetrics{ game = 'hollowmere', game_version = '1.2', game_variant = 'windows', portalname = '', "
            "guid = 'PC-7' }\r\n");
  // Once postmetricsid is set, it replaces computerid as the guid.
  SetSetting("postmetricsid", "ID-1");
  PostExitStatistics();
  EXPECT_NE(TakeLog().find("guid = 'ID-1'"), std::string::npos);
}

}  // namespace
