// The options dialog (script type "OptionsWindow"). Its named children show
// the display state and the current player's options when it opens:
//   "fullscreen", "letterbox"  buttons: the host window's flags ("letterbox"
//                              is hidden unless the display needs it);
//   "customcursor", "mutebox"  buttons: the player's "customcursor" (default
//                              1) and "soundoff" (default 0) equal to 1;
//   "sfxlevelslider",          sliders: the player's "soundlevel" and
//   "musiclevelslider"         "musiclevel" in thousandths (default 500).
// A child of another type is ignored. Moving a level slider changes its
// sound group's volume at once (effects 0, music 1); releasing it plays the
// "soundcheck" or "musiccheck" test sound once, cutting off the previous
// one. Toggling the options themselves is the settings' business.
//
// Lua globals of the newest options window (they do nothing once it is
// gone): "ApplyUserSettings" shows the stored state again, "SaveVolumes"
// stores both sliders in the player's profile. Main thread only.
#pragma once

#include <lua.hpp>

#include <memory>

#include "core/gui/TWindow.h"

namespace VK50 {
class TSlider;
class TSound;
class TSoundInstance;
}  // namespace VK50

VK50::TWindow* OptionsWindow();

class TOptions : public VK50::TWindow {
 public:
  TOptions();
  ~TOptions() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&OptionsWindow); }
  // The window the Lua globals act on, or null.
  static TOptions* GetBound() { return sBound; }

  VK50_WINDOW_KIND("TOptions")
  // ApplyUserSettings, the plain window's second initialisation, then the
  // test sounds: "soundcheck" (group 0) and, only with it, "musiccheck"
  // (group 1).
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // Slider changes (handled) and releases (passed on to the script).
  bool OnMessage(VK50::TMessage* message) override;
  bool OnMouseMove(const VK50::TPoint& point) override;

  void ApplyUserSettings();
  void SaveVolumes();

  const std::shared_ptr<VK50::TSound>& GetSfxTestSound() const { return mSfxSound; }
  const std::shared_ptr<VK50::TSound>& GetMusicTestSound() const { return mMusicSound; }
  const std::shared_ptr<VK50::TSoundInstance>& GetSfxTestInstance() const { return mSfxInstance; }
  const std::shared_ptr<VK50::TSoundInstance>& GetMusicTestInstance() const { return mMusicInstance; }

 private:
  static void RegisterBindings(lua_State* state);
  VK50::TSlider* FindSlider(const VK50::TString& name) const;

  static TOptions* sBound;

  std::shared_ptr<VK50::TSound> mSfxSound;
  std::shared_ptr<VK50::TSoundInstance> mSfxInstance;
  std::shared_ptr<VK50::TSound> mMusicSound;
  std::shared_ptr<VK50::TSoundInstance> mMusicInstance;
};
