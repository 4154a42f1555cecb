// TOlvexLib: the distributor's library as the game's scripts see it
// (cross-promotion, support and legal pages, newsletter, ads, rating
// prompts, analytics events). This build ships without a distributor: every
// operation does nothing or answers a fixed value, so that the scripts run
// unchanged. The one real job is registering the Lua functions in the GUI
// script.
//
// Rules for callers:
// - Main thread. One process-wide instance: CreateOlvexLib once the GUI
//   script exists (a second call changes nothing), DestroyOlvexLib at
//   shutdown before the GUI script goes.
// - The registered closures hold the instance's address: no script may call
//   them after DestroyOlvexLib.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TString.h"

namespace VK50 {

class TOlvexLib {
 public:
  // CreateOlvexLib registers the bindings once the object is whole.
  TOlvexLib();
  virtual ~TOlvexLib();
  TOlvexLib(const TOlvexLib&) = delete;
  TOlvexLib& operator=(const TOlvexLib&) = delete;

  static TOlvexLib* GetInstance() { return sInstance; }

  // Sets every "Olvex..." global of the window manager's script to a
  // closure over this object; a log line and nothing when there is no GUI
  // script.
  virtual void RegisterBindings();

  // One operation per Lua function, named after it. Text arguments are
  // read and ignored.
  virtual void ShowMoreGames() {}
  virtual void RemoveMoreGames() {}
  virtual void ShowSupport() {}
  virtual void ShowPrivacy() {}
  virtual void ShowTerms() {}
  virtual void ShowWebBrowser(TString) {}
  virtual void RemoveWebBrowser() {}
  virtual void DisplayNewsletter() {}
  virtual bool GetNewsletterSent() { return false; }
  virtual bool CanShowTellAFriendButton() { return true; }
  virtual void DisplayTellAFriend() { TellAFriend(); }
  virtual void StartAds() {}
  virtual void StopAds() {}
  virtual void ShowRateDialog() {}
  virtual bool CanShowMainMenuRateButton() { return true; }
  virtual void MainMenuRateApp() {}
  virtual bool IsOlvexAppInstalled() { return false; }
  virtual bool LaunchStrategyGuide(TString) { return false; }
  virtual void LogEvent(TString) {}
  virtual void LogMainMenuShown() {}
  virtual void LogRateMainMenuCanceled() {}
  virtual void LogOptionsShown() {}
  virtual void LogLevelStart(TString) {}
  virtual void LogLevelFinished(TString) {}
  virtual void LogMiniGameStart(TString) {}
  virtual void LogMiniGameSkipped(TString) {}
  virtual void LogMiniGameFinished(TString) {}
  virtual void LogAchievementEarned(TString) {}
  virtual void LogGameCompleted() {}
  virtual void LogGameHintRequested() {}

 protected:
  virtual void TellAFriend() {}

 private:
  friend void CreateOlvexLib();
  friend void DestroyOlvexLib();

  // The distributor's private state: two words, zero in this build.
  struct TData {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
  };
  std::unique_ptr<TData> mData;

  static TOlvexLib* sInstance;
};

// Creates the instance when there is none.
void CreateOlvexLib();
// Deletes the instance, if any.
void DestroyOlvexLib();

}  // namespace VK50
