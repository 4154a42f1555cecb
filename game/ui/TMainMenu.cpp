#include "game/ui/TMainMenu.h"

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/text/TStringTable.h"
#include "core/gui/TText.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "game/base/TSettings.h"

using VK50::TString;
using VK50::TWindow;

namespace {

constexpr std::int32_t kAnimPeriodMs = 20;

void Hide(TWindow* window) {
  if (window != nullptr) window->SetFlags(window->GetFlags() & ~VK50::kWindowVisible);
}

}  // namespace

VK50_NO_ICF TWindow* MainMenu() { return new TMainMenu; }

TMainMenu::TMainMenu() {
  std::shared_ptr<VK50::TSound> music = VK50::TSound::GetSound("audio/music/mainmenumusic.ogg?group=1", false);
  if (music != nullptr) mMusic = music->Play(false, 0);
}

TMainMenu::~TMainMenu() {
  // An instance already stopping keeps its own fade.
  if (mMusic != nullptr && !mMusic->IsStopping()) mMusic->Stop(kMusicFadeOutSeconds);
  mMusic.reset();
}

bool TMainMenu::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TWindow::IsA(identity);
}

void TMainMenu::PostChildrenInit(VK50::TWindowStyle& style) {
  UpdateWelcomeText();
  // Only the plain window's keys: a main menu loads no image, keeps no own
  // timer and stores no window key.
  TWindow::PostChildrenInit(style);
  if (VK50::TWindowAnim* anim = GetAnim()) anim->Schedule(kAnimPeriodMs);
}

void TMainMenu::UpdateWelcomeText() {
  TSettings* settings = TSettings::Get();
  TWindow* welcome = TWindow::FindChild(this, "welcome", -1);
  if (settings == nullptr || settings->GetUserCount() < 1) Hide(TWindow::FindChild(this, "changeplayer", -1));
  // Players but none current: no greeting until one is chosen.
  if (settings == nullptr || !settings->HasCurrentUser()) {
    Hide(welcome);
    return;
  }
  // A "welcome" of another kind is left alone.
  VK50::TText* text = VK50::CastToText(welcome);
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  if (text == nullptr || platform == nullptr || platform->GetStringTable() == nullptr) return;
  text->SetText(platform->GetStringTable()->GetString("welcome", settings->GetCurrentUserName()));
}
