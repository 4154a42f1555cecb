// The main menu screen (script type "MainMenu"): a game window whose buttons,
// texts and pictures are ordinary children of its description. It starts the
// main menu music ("audio/music/mainmenumusic.ogg", group 1, once) when it is
// made and fades it out over a second when it goes, greets the current
// player in its child "welcome" (a text window; the label "welcome" of the
// string table with the name as its first argument), hides "welcome" while
// no player is current and "changeplayer" while no player profile exists,
// and runs a 20 ms animation
// so that its colour fades play.
//
// Unlike other game windows it reads none of the game-window keys ("image",
// "w", "h", "sizeFromImage", "serializable", "own_timer", "color"), and it
// answers only its own and the plain window's identity. The greeting is made
// once, when the children exist. Main thread only.
#pragma once

#include <memory>

#include "game/base/TModifyWindow.h"

namespace VK50 {
class TSoundInstance;
}

VK50::TWindow* MainMenu();

class TMainMenu : public TModifyWindow {
 public:
  static constexpr float kMusicFadeOutSeconds = 1.0f;

  TMainMenu();
  ~TMainMenu() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&MainMenu); }

  VK50_WINDOW_KIND("TMainMenu")
  // The greeting, the plain window's second initialisation, the 20 ms task.
  void PostChildrenInit(VK50::TWindowStyle& style) override;

  void UpdateWelcomeText();
  const std::shared_ptr<VK50::TSoundInstance>& GetMusic() const { return mMusic; }

 private:
  std::shared_ptr<VK50::TSoundInstance> mMusic;
};
