// The player settings, one object made by the game's start and deleted by its
// shutdown. This is its least form: no profiles yet, and the start-up
// settings are the display mode the host starts in (windowed, letterboxed),
// which also shows the host window. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/TString.h"

namespace VK50 {
class TPrefsDB;
}

class TSettings {
 public:
  TSettings();
  ~TSettings();
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // The object made by the game's start, or null.
  static TSettings* Get() { return sInstance; }
  static void Set(TSettings* settings) { sInstance = settings; }

  // Applies the stored display mode, volumes and cursor option.
  void ApplyStartupSettings();
  // Whether a player profile is current, and its name.
  bool HasCurrentUser() const { return false; }
  VK50::TString GetCurrentUserName() const { return VK50::TString(); }
  // The preferences database of the profiles and options, or null while
  // none is open; the settings own it.
  VK50::TPrefsDB* GetPrefsDB() const { return mPrefsDB.get(); }
  void SetPrefsDB(std::unique_ptr<VK50::TPrefsDB> prefs);

 private:
  static TSettings* sInstance;

  std::unique_ptr<VK50::TPrefsDB> mPrefsDB;
};

// Back to the bottom screen: pops modal windows while the top one has a
// parent.
void QuitToMainMenu();
