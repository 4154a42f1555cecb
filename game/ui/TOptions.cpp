/*
 * Backs the options dialog. It fills its checkboxes and level sliders from the display state and
 * the current player's profile, applies slider moves to the sound groups at once, plays a test
 * sound when a slider is released, and stores both levels on request. The newest dialog registers
 * itself in a static pointer that the two Lua globals act on, so each global reaches only that
 * window and does nothing when it is gone. Levels live in the profile as thousandths and in the
 * sliders as fractions.
 */
#include "game/ui/TOptions.h"

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/TPrefsDB.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"
#include "core/gui/TSlider.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/LuaBinding.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "game/base/TGameBase.h"
#include "game/base/TSettings.h"
#include "game/base/TSoundContoller.h"

using VK50::TString;
using VK50::TWindow;

namespace {

// Thousandths: 500 is a slider value of 0.5.
constexpr int kDefaultLevel = 500;
constexpr int kEffectsGroup = 0;
constexpr int kMusicGroup = 1;
const char* const kSfxSlider = "sfxlevelslider";
const char* const kMusicSlider = "musiclevelslider";

// The fallback also stands in when there are no settings or no preferences database.
int PlayerInt(const char* key, int fallback) {
  TSettings* settings = TSettings::Get();
  return settings != nullptr && settings->GetPrefsDB() != nullptr ? settings->GetPropertyIntDefault(key, fallback)
                                                                  : fallback;
}

// Thousandths, truncated; the small allowance keeps a level that was read
// back from the profile (700 shows as 0.7f, just below 0.7) from losing one
// on every save.
int ToLevel(float value) { return VK50::TruncateToInt32(static_cast<double>(value) * 1000.0 + 1e-3); }

// Lua entry points: they act on the bound window only.
void BoundApply() {
  if (TOptions* options = TOptions::GetBound()) options->ApplyUserSettings();
}

void BoundSave() {
  if (TOptions* options = TOptions::GetBound()) options->SaveVolumes();
}

// Cuts the previous test sound off and plays the sound once.
void PlayTest(const std::shared_ptr<VK50::TSound>& sound, std::shared_ptr<VK50::TSoundInstance>& instance) {
  if (instance != nullptr) instance->Stop(0);
  if (sound != nullptr) instance = sound->Play(false, 0);
}

}  // namespace

TOptions* TOptions::sBound = nullptr;

VK50_NO_ICF TWindow* OptionsWindow() { return new TOptions; }

TOptions::TOptions() {
  // Each new dialog takes over the globals and registers them again in the GUI script's state.
  sBound = this;
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) RegisterBindings(script->GetState());
}

TOptions::~TOptions() {
  // When an older dialog closes after a newer one opened, the newer binding stays in place.
  if (sBound == this) sBound = nullptr;
  if (mSfxSound != nullptr) mSfxSound->Stop(0);
  if (mMusicInstance != nullptr) mMusicInstance->Stop(0);
  mSfxInstance.reset();
  mSfxSound.reset();
  mMusicInstance.reset();
  mMusicSound.reset();
}

void TOptions::RegisterBindings(lua_State* state) {
  VK50::TLuaBinder bind(state);
  bind("ApplyUserSettings", &BoundApply);
  bind("SaveVolumes", &BoundSave);
}

bool TOptions::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

VK50::TSlider* TOptions::FindSlider(const TString& name) const {
  TWindow* child = TWindow::FindChild(this, name, -1);
  // A child of that name that is not a slider yields null, so callers skip it.
  if (child == nullptr || !child->IsA(VK50::TypeIdentityOf(&VK50::Slider))) return nullptr;
  return static_cast<VK50::TSlider*>(child);
}

void TOptions::ApplyUserSettings() {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  auto button = [this](const char* name) { return VK50::CastToButton(TWindow::FindChild(this, name, -1)); };
  if (VK50::TButton* box = button("fullscreen")) box->SetOn(platform != nullptr && platform->IsFullScreen());
  if (VK50::TButton* box = button("customcursor")) box->SetOn(PlayerInt("customcursor", 1) == 1);
  if (VK50::TButton* box = button("letterbox")) {
    box->SetOn(platform != nullptr && platform->IsLetterbox());
    if (platform == nullptr || !platform->AspectDiffers()) box->SetFlags(box->GetFlags() & ~VK50::kWindowVisible);
  }
  if (VK50::TButton* box = button("mutebox")) box->SetOn(PlayerInt(kSoundOffKey, 0) == 1);
  if (VK50::TSlider* slider = FindSlider(kSfxSlider)) {
    // A stored 700 becomes 0.7; a missing one becomes 0.5.
    slider->SetValue(static_cast<float>(PlayerInt(kSoundLevelKey, kDefaultLevel) * 0.001), true);
  }
  if (VK50::TSlider* slider = FindSlider(kMusicSlider)) {
    slider->SetValue(static_cast<float>(PlayerInt(kMusicLevelKey, kDefaultLevel) * 0.001), true);
  }
}

void TOptions::SaveVolumes() {
  TSettings* settings = TSettings::Get();
  if (settings == nullptr || settings->GetPrefsDB() == nullptr) return;
  // Both volumes in one commit.
  const VK50::TPrefsCommitScope step(settings->GetPrefsDB());
  // Example: a slider at 0.7f is stored as 700 by ToLevel.
  if (VK50::TSlider* slider = FindSlider(kSfxSlider)) settings->SetPropertyInt(kSoundLevelKey, ToLevel(slider->GetValue()));
  if (VK50::TSlider* slider = FindSlider(kMusicSlider)) {
    settings->SetPropertyInt(kMusicLevelKey, ToLevel(slider->GetValue()));
  }
}

void TOptions::PostChildrenInit(VK50::TWindowStyle& style) {
  ApplyUserSettings();
  TWindow::PostChildrenInit(style);
  const TString sfx = style.GetString("soundcheck", TString());
  // Without a "soundcheck" neither test sound is loaded, even when "musiccheck" is given; the
  // "?group=" suffix puts each sound in the effects or music group.
  if (!sfx.HasText()) return;
  mSfxSound = VK50::TSound::GetSound(sfx + "?group=0", false);
  const TString music = style.GetString("musiccheck", TString());
  if (music.HasText()) mMusicSound = VK50::TSound::GetSound(music + "?group=1", false);
}

bool TOptions::OnMessage(VK50::TMessage* message) {
  const TString& name = message->GetName();
  // Only the two level sliders' messages are taken; all others fall through unhandled.
  const bool sfx = name == TString(kSfxSlider);
  if (!sfx && name != TString(kMusicSlider)) return false;
  if (message->GetType() == VK50::kSliderValChanged) {
    VK50::TSlider* slider = FindSlider(name);
    if (slider == nullptr) return false;
    // The volume changes live; it reaches the profile only through SaveVolumes.
    if (TSoundContoller* sound = TSoundContoller::Get()) {
      sound->SetGroupVolume(sfx ? kEffectsGroup : kMusicGroup, slider->GetValue());
    }
    return true;
  }
  // A missing test sound still stops the previous test instance, leaving nothing playing.
  if (message->GetType() == VK50::kSliderMouseUp) {
    if (sfx) {
      PlayTest(mSfxSound, mSfxInstance);
    } else {
      PlayTest(mMusicSound, mMusicInstance);
    }
  }
  // A release also reaches the script.
  return false;
}

bool TOptions::OnMouseMove(const VK50::TPoint&) {
  // Every move over the dialog reapplies the game's cursor; the move stays unconsumed.
  if (TGameBase* game = TGameBase::Get()) game->ApplyCursor(false);
  return false;
}
