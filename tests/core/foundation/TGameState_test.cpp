/*
 * Tests the TGameState singleton's key-value store, its chain of handlers and its "mute" key.
 * SetState offers a change to each handler in the order they were added and stops at the first
 * handler that takes it over. The value is stored in either case. GetState passes the stored value
 * through every handler in turn. A "++key" write increments the stored integer. "mute" saves and
 * zeroes the master volume of the target given to SetMuteTarget, and puts it back when cleared.
 */
#include "core/foundation/TGameState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


using namespace VK50;

namespace {

// Records what it is offered; takes over the keys it is told to.
class RecordingHandler : public TGameStateHandler {
 public:
  // Logs to a vector the test owns, so events are still readable after the state deletes the
  // handler.
  RecordingHandler(std::vector<std::string>& events, const char* name, const char* takeOver = "")
      : mEvents(events), mName(name), mTakeOver(takeOver) {}
  ~RecordingHandler() override { mEvents.push_back(mName + " deleted, finished=" + (IsFinished() ? "1" : "0")); }
  bool SetState(const TString& key, const TString& value) override {
    mEvents.push_back(mName + " set " + key.Data() + "=" + value.Data());
    // Returning true takes over the change, and no later handler is offered it.
    return key == TString(mTakeOver.c_str());
  }
  TString GetState(const TString& key, const TString& value) override {
    // Appending its own name to the answer so far shows the order in which handlers' answers are
    // chained.
    return key == "shown" ? TString((std::string(value.Data()) + mName).c_str()) : value;
  }
  // Only "b" says yes, so a true answer from the second handler alone makes the state's answer
  // true.
  bool QueryJumpToMenu() override { return mName == "b"; }

 private:
  std::vector<std::string>& mEvents;
  std::string mName;
  std::string mTakeOver;
};

// The master volume as the sound manager keeps it.
class TFakeVolume : public TMasterVolume {
 public:
  float GetMasterVolume() const override { return mVolume; }
  void SetMasterVolume(float volume) override { mVolume = volume; }
  void UpdateVolumes() override {}

 private:
  float mVolume = 1.0f;
};

class GameState : public ::testing::Test {
 protected:
  void SetUp() override {
    // Instance gives null until SetPlatformExists(true) has been called.
    EXPECT_EQ(TGameState::Instance(), nullptr) << "no platform yet";
    TGameState::SetPlatformExists(true);
    mState = TGameState::Instance();
    ASSERT_NE(mState, nullptr);
  }
  void TearDown() override {
    // Destroy before clearing the platform flag, so the next test's SetUp finds no instance.
    TGameState::Destroy();
    TGameState::SetPlatformExists(false);
    EXPECT_EQ(TGameState::Instance(), nullptr);
  }
  TGameState* mState = nullptr;
};

TEST_F(GameState, PlusPlusIncrementsAndUnsetKeysReadEmpty) {
  EXPECT_EQ(mState->GetState("never"), "");
  // On an unset key the increment starts from 0 and ignores the value passed ("99").
  mState->SetState("++count", "99");
  EXPECT_EQ(mState->GetState("count"), "1");
  mState->SetState("++count", "");
  EXPECT_EQ(mState->GetState("count"), "2");
  // The int overload stores the number as text, so "++level" continues from 7 to 8.
  mState->SetState("level", 7);
  mState->SetState("++level", "x");
  EXPECT_EQ(mState->GetState("level"), "8");
  mState->SetState("word", "abc");
  mState->SetState("++word", "");
  EXPECT_EQ(mState->GetState("word"), "1") << "text counts as 0";
  mState->SetState("big", "2147483647");
  mState->SetState("++big", "");
  // Incrementing the largest 32-bit int wraps to the smallest.
  EXPECT_EQ(mState->GetState("big"), "-2147483648");
}

TEST_F(GameState, HandlersAreAskedInOrderAndTheFirstTakeOverStops) {
  std::vector<std::string> events;
  TGameState::AddHandler(new RecordingHandler(events, "a", "mine"));
  TGameState::AddHandler(new RecordingHandler(events, "b"));
  mState->SetState("k", "1");
  mState->SetState("mine", "2");
  EXPECT_EQ(events, (std::vector<std::string>{"a set k=1", "b set k=1", "a set mine=2"}));
  EXPECT_EQ(mState->GetState("mine"), "2") << "a change taken over is still stored";
  EXPECT_EQ(mState->GetState("shown"), "ab") << "each handler sees the previous one's answer";
  EXPECT_TRUE(mState->QueryJumpToMenu());
  EXPECT_FALSE(mState->QueryRestartMode());
  events.clear();
  TGameState::Destroy();
  // Destroy deletes the handlers in the order they were added, each already marked finished.
  EXPECT_EQ(events, (std::vector<std::string>{"a deleted, finished=1", "b deleted, finished=1"}));
}

TEST_F(GameState, MuteSilencesAndRestoresTheMasterVolume) {
  EXPECT_FALSE(mState->QueryRestartMode());
  EXPECT_FALSE(mState->QueryJumpToMenu());
  // With no target set, mute changes only the stored value.
  mState->SetState("mute", "1");  // no sound manager: nothing to do, no crash
  mState->SetState("mute", "0");

  TFakeVolume sound;
  TGameState::SetMuteTarget(&sound);
  sound.SetMasterVolume(0.75f);
  EXPECT_FALSE(mState->QueryMuteGame());
  mState->SetState("mute", "1");
  EXPECT_TRUE(mState->QueryMuteGame());
  EXPECT_EQ(sound.GetMasterVolume(), 0.0f);
  // A second non-zero value must not save the current volume 0 over the kept 0.75.
  mState->SetState("mute", "2");
  EXPECT_EQ(sound.GetMasterVolume(), 0.0f);
  EXPECT_EQ(mState->GetSavedVolume(), 0.75f) << "a second non-zero value changes nothing";
  mState->SetState("mute", "0");
  EXPECT_EQ(sound.GetMasterVolume(), 0.75f);
  EXPECT_FALSE(mState->QueryMuteGame());

  std::vector<std::string> events;
  TGameState::AddHandler(new RecordingHandler(events, "a", "mute"));
  mState->SetState("mute", "1");
  EXPECT_EQ(sound.GetMasterVolume(), 0.75f) << "a mute change taken over leaves the volume";
  EXPECT_TRUE(mState->QueryMuteGame()) << "still follows the stored value";
  TGameState::Destroy();
  // Cleared because the stack-local target is about to go away.
  TGameState::SetMuteTarget(nullptr);
}

}  // namespace
