// The global game state: one table of named text values that scripts and the
// game read and write ("GetState", "_SetState"), watched by game-state
// handlers (the metrics handler) that may report other values, take a
// change over or answer the mute, restart-mode and jump-to-menu queries.
// Writing "++key" increments key; writing "mute" silences and restores the
// sound manager's master volume.
//
// Rules:
// - Instance creates the state on its first call once the platform exists
//   (SetPlatformExists); before that it answers null.
// - Handlers are added by start-up and owned by the state from then on: at
//   Destroy each gets SetFinished, in registration order, then is deleted.
// - Main thread only.
#pragma once

#include <map>
#include <vector>

#include "core/foundation/TString.h"

namespace VK50 {

class TGameStateHandler {
 public:
  virtual ~TGameStateHandler() = default;
  // True when the handler took the change over.
  virtual bool SetState(const TString& key, const TString& value) = 0;
  // The value to report for the key; the base answers the value it was given.
  virtual TString GetState(const TString& /*key*/, const TString& value) { return value; }
  virtual bool QueryRestartMode() { return false; }
  virtual bool QueryJumpToMenu() { return false; }
  virtual bool QueryMuteGame() { return false; }
  // Asked by nothing; every handler answers false.
  virtual bool QueryFurther() { return false; }
  virtual void SetFinished() { mFinished = true; }
  bool IsFinished() const { return mFinished; }

 private:
  bool mFinished = false;
};

// The volume that "mute" silences and restores: the sound manager installs
// itself while it lives (SetMuteTarget), so the foundation needs no sound code.
class TMasterVolume {
 public:
  virtual ~TMasterVolume() = default;
  virtual float GetMasterVolume() const = 0;
  virtual void SetMasterVolume(float volume) = 0;
  // Re-applies the master volume to everything playing.
  virtual void UpdateVolumes() = 0;
};

class TGameState {
 public:
  // Null when nothing plays sound; "mute" then changes only the stored value.
  static void SetMuteTarget(TMasterVolume* target);
  static TMasterVolume* GetMuteTarget();

  virtual ~TGameState();
  TGameState(const TGameState&) = delete;
  TGameState& operator=(const TGameState&) = delete;

  // The instance; created on the first call while the platform exists.
  static TGameState* Instance();
  // Told by the platform object when it comes and goes.
  static void SetPlatformExists(bool exists);
  // Appends a handler; the state deletes it at Destroy.
  static void AddHandler(TGameStateHandler* handler);
  // Shutdown: finishes and deletes every handler, frees the instance.
  static void Destroy();

  TString GetState(const TString& key);
  void SetState(const TString& key, const TString& value);
  void SetState(const TString& key, int value);

  bool QueryMuteGame();
  bool QueryRestartMode();
  bool QueryJumpToMenu();

  float GetSavedVolume() const { return mSavedVolume; }

 private:
  TGameState() = default;

  std::map<TString, TString> mValues;
  float mSavedVolume = 0.0f;
};

}  // namespace VK50
