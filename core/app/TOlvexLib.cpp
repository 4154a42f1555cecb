/*
 * Creates the single TOlvexLib and registers its operations as Lua globals in the window manager's
 * GUI script. CreateOlvexLib makes the instance and only then calls RegisterBindings, so the
 * object is complete before any binding can reach it. DestroyOlvexLib deletes it and clears the
 * pointer that every binding resolves through.
 */
#include "core/app/TOlvexLib.h"

#include <lua.hpp>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/Log.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/LuaBinding.h"

namespace VK50 {

TOlvexLib* TOlvexLib::sInstance = nullptr;

// The private data block is allocated at construction and freed with the object.
TOlvexLib::TOlvexLib() : mData(std::make_unique<TData>()) {}

TOlvexLib::~TOlvexLib() = default;

void TOlvexLib::RegisterBindings() {
  TPlatform* platform = TApplication::GetPlatform();
  // Any of platform, window manager or script may be missing; every such gap ends in the log line
  // below.
  TWindowManager* windowManager = platform != nullptr ? platform->GetWindowManager() : nullptr;
  TScript* script = windowManager != nullptr ? windowManager->GetScript() : nullptr;
  if (script == nullptr) {
    Log("TOlvexLib::RegisterBindings: no GUI script");
    return;
  }
  lua_State* state = script->GetState();
  // The library ends before the GUI script at shutdown: each call asks for
  // the library that exists then.
  TLuaResolvedBinder bind(state, "distributor library", &TOlvexLib::GetInstance);
  // Thirty globals in all; an operation added to the class needs its own bind line here before
  // scripts can call it.
  bind("OlvexShowMoreGames", &TOlvexLib::ShowMoreGames);
  bind("OlvexRemoveMoreGames", &TOlvexLib::RemoveMoreGames);
  bind("OlvexShowSupport", &TOlvexLib::ShowSupport);
  bind("OlvexShowPrivacy", &TOlvexLib::ShowPrivacy);
  bind("OlvexShowTerms", &TOlvexLib::ShowTerms);
  bind("OlvexShowWebBrowser", &TOlvexLib::ShowWebBrowser);
  bind("OlvexRemoveWebBrowser", &TOlvexLib::RemoveWebBrowser);
  bind("OlvexDisplayNewsletter", &TOlvexLib::DisplayNewsletter);
  bind("OlvexGetNewsletterSent", &TOlvexLib::GetNewsletterSent);
  bind("OlvexCanShowTellAFriendButton", &TOlvexLib::CanShowTellAFriendButton);
  bind("OlvexDisplayTellAFriend", &TOlvexLib::DisplayTellAFriend);
  bind("OlvexStartAds", &TOlvexLib::StartAds);
  bind("OlvexStopAds", &TOlvexLib::StopAds);
  bind("OlvexShowRateDialog", &TOlvexLib::ShowRateDialog);
  bind("OlvexCanShowMainMenuRateButton", &TOlvexLib::CanShowMainMenuRateButton);
  bind("OlvexMainMenuRateApp", &TOlvexLib::MainMenuRateApp);
  bind("OlvexIsOlvexAppInstalled", &TOlvexLib::IsOlvexAppInstalled);
  bind("OlvexLaunchStrategyGuide", &TOlvexLib::LaunchStrategyGuide);
  bind("OlvexLogEvent", &TOlvexLib::LogEvent);
  bind("OlvexLogMainMenuShown", &TOlvexLib::LogMainMenuShown);
  bind("OlvexLogRateMainMenuCanceled", &TOlvexLib::LogRateMainMenuCanceled);
  bind("OlvexLogOptionsShown", &TOlvexLib::LogOptionsShown);
  bind("OlvexLogLevelStart", &TOlvexLib::LogLevelStart);
  bind("OlvexLogLevelFinished", &TOlvexLib::LogLevelFinished);
  bind("OlvexLogMiniGameStart", &TOlvexLib::LogMiniGameStart);
  bind("OlvexLogMiniGameSkipped", &TOlvexLib::LogMiniGameSkipped);
  bind("OlvexLogMiniGameFinished", &TOlvexLib::LogMiniGameFinished);
  bind("OlvexLogAchievementEarned", &TOlvexLib::LogAchievementEarned);
  bind("OlvexLogGameCompleted", &TOlvexLib::LogGameCompleted);
  bind("OlvexLogGameHintRequested", &TOlvexLib::LogGameHintRequested);
}

void CreateOlvexLib() {
  // A second call returns without making or registering anything, so the first instance and its
  // bindings stay.
  if (TOlvexLib::sInstance != nullptr) return;
  TOlvexLib::sInstance = new TOlvexLib;
  TOlvexLib::sInstance->RegisterBindings();
}

void DestroyOlvexLib() {
  // Deleting null does nothing, so this also works when creation never ran; clearing the pointer
  // lets a later CreateOlvexLib make a new instance.
  delete TOlvexLib::sInstance;
  TOlvexLib::sInstance = nullptr;
}

}  // namespace VK50
