// The metrics session: a handler registered on the game state receives the
// session definition at start-up, one played game per controller made and
// one status block per controller destroyed, in order.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/common/EngineFixture.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TGameState.h"
#include "game/session/GameMetrics.h"
#include "game/session/TGame.h"
#include "game/session/GameStartup.h"
#include "tools/DeveloperTools.h"

using namespace VK50;

namespace {

// Writes each key and value that the game state passes to it into the shared log as "key=value",
// in the order they arrive, and answers false for every key.
class RecordingHandler : public TGameStateHandler {
 public:
  // The log is not owned here; TearDown calls TGameState::Destroy before the fixture's vector goes
  // away.
  explicit RecordingHandler(std::vector<std::string>* log) : mLog(log) {}
  bool SetState(const TString& key, const TString& value) override {
    mLog->push_back(std::string(key.Data()) + "=" + value.Data());
    return false;
  }

 private:
  std::vector<std::string>* mLog;
};

// Lists the lines DefineGameMetricsSession should send, with the version as the add-value entry:
// "1.2.3" gives "add-value=1.2.3" and an empty version gives "add-value=". Four elapsed blocks, at
// 15, 30, 45 and 59, each add PlayedSimpleGame.
const std::vector<std::string> kSession(const std::string& version) {
  return {"SessionTime=1",
          "begin-session=SessionData",
          "add-value=" + version,
          "add-timer=SessionTime",
          "add-state=LastGameHiScore",
          "add-state=HighestSwarmLevel",
          "end-session=SessionData",
          "begin-elapsed(15)=Progress-15",
          "add-state=PlayedSimpleGame",
          "end-elapsed(15)=Progress-15",
          "begin-elapsed(30)=Progress-30",
          "add-state=PlayedSimpleGame",
          "end-elapsed(30)=Progress-30",
          "begin-elapsed(45)=Progress-45",
          "add-state=PlayedSimpleGame",
          "end-elapsed(45)=Progress-45",
          "begin-elapsed(59)=Progress-59",
          "add-state=PlayedSimpleGame",
          "end-elapsed(59)=Progress-59"};
}

class GameMetricsTest : public EngineTest {
 protected:
  // Developer tools are registered in the constructor, before SetUp runs.
  GameMetricsTest() : EngineTest(GameHooks()) { RegisterDeveloperTools(); }

  void SetUp() override {
    EngineTest::SetUp();
    // TearDown undoes these two steps in reverse order: it destroys the game state first, then
    // clears the platform flag.
    TGameState::SetPlatformExists(true);
    TGameState::AddHandler(new RecordingHandler(&mLog));
  }
  void TearDown() override {
    TGameState::Destroy();
    TGameState::SetPlatformExists(false);
    EngineTest::TearDown();
  }
  std::vector<std::string> mLog;
};

TEST_F(GameMetricsTest, TheSessionAGameAndItsEndReachTheHandlerInOrder) {
  SetSetting("version", "1.2.3");
  DefineGameMetricsSession();
  // Making one controller and destroying it at once should add exactly the played-game count and
  // then the status block to the log.
  delete new TGame;
  std::vector<std::string> expected = kSession("1.2.3");
  // The game state hands the handlers the incremented count.
  for (const char* step : {"PlayedSimpleGame=1", "begin-status=SimpleGameComplete", "add-state=LastGameHiScore",
                           "end-status=SimpleGameComplete"}) {
    expected.push_back(step);
  }
  // The whole log has to match in order, so any extra, missing or reordered line fails the test.
  EXPECT_EQ(mLog, expected);
  EXPECT_EQ(TGameState::Instance()->GetState("PlayedSimpleGame"), TString("1"));
  EXPECT_EQ(TGameState::Instance()->GetState("SessionTime"), TString("1"));
}

TEST_F(GameMetricsTest, WithoutAVersionSettingTheSessionGetsAnEmptyValue) {
  // No version setting is made, so the add-value line carries an empty text.
  DefineGameMetricsSession();
  EXPECT_EQ(mLog, kSession(""));
}

}  // namespace
