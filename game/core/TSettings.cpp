/*
 * Holds the settings singleton pointer and the settings' teardown, which destroys the achievements
 * manager before recording the step, plus the start-up display call; QuitToMainMenu unwinds modal
 * windows.
 */
#include "game/core/TSettings.h"

#include "core/app/StepRecorder.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TPrefsDB.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "game/achievements/TAchievementsManager.h"

TSettings* TSettings::sInstance = nullptr;

TSettings::TSettings() = default;

// The player settings own the achievements manager.
TSettings::~TSettings() {
  TAchievementsManager::Destroy();
  VK50::RecordStep("~TSettings");
}

void TSettings::SetPrefsDB(std::unique_ptr<VK50::TPrefsDB> prefs) { mPrefsDB = std::move(prefs); }

void TSettings::ApplyStartupSettings() { VK50::ApplyDisplaySettings(false, true); }

void QuitToMainMenu() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr) return;
  // The loop stops when no window is on top or the top one has no parent, so the parentless bottom
  // screen is never popped; with no window manager nothing happens.
  while (VK50::TWindow* top = manager->GetTopWindow()) {
    if (top->GetParent() == nullptr) break;
    manager->PopTopModal();
  }
}
