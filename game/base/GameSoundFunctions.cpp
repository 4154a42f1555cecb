/*
 * Turns script calls into sound and movie work. One-shot sound names get the group option and go
 * to the sound controller. Musics are fetched from the engine's sounds with a fixed group and
 * recorded as the game's current music. Movie calls act on a video window found under the game
 * window. The controller, game and window are looked up on each call, and a missing one makes the
 * call do nothing.
 */
#include "game/base/GameSoundFunctions.h"

#include <memory>

#include "core/foundation/FormatString.h"
#include "core/foundation/TMersenneTwister.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScript.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "core/video/TVideoWindow.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TGameBase.h"
#include "game/base/TSoundContoller.h"

using VK50::TString;

namespace {

// Appended as is to music names, so musics never read or reset "PlaySoundType".
constexpr const char* kMusicGroup = "?group=1";
// The duck after a stopped voice-over: back to full volume, held this long.
constexpr float kVoiceOverReleaseHold = 0.4f;

TSoundContoller* Controller() { return TSoundContoller::Get(); }

// The name with the one-shot group option; consumes "PlaySoundType".
TString WithGroup(const TString& name) { return name + GetPlaySoundTypeOption(); }

VK50::TVideoWindow* FindMovieWindow(const TString& name) { return FindVideoWindow(TGameBase::Get(), name); }

std::shared_ptr<VK50::TSound> MusicSound(const TString& name) {
  return VK50::TSound::GetSound(name + kMusicGroup, false);
}

void SetCurrentMusic(std::shared_ptr<VK50::TSound> music) {
  if (TGameBase* game = TGameBase::Get()) game->SetCurrentMusic(std::move(music));
}

}  // namespace

namespace SoundApi {

void PlaySoundFaded(TString name, bool loop, float fade) {
  if (!name.HasText()) return;
  // WithGroup runs once per call and only after the empty-name check, so an empty name leaves
  // "PlaySoundType" set for the next call.
  const TString full = WithGroup(name);
  if (TSoundContoller* controller = Controller()) controller->PlaySound(full, loop, fade);
}

// PlaySound and PlayRandomSound pass through here, so each consumes the group option once.
void PlaySound(TString name, bool loop) { PlaySoundFaded(name, loop, 0.0f); }

void StopSoundFaded(TString name, float fade) {
  if (!name.HasText()) return;
  const TString full = WithGroup(name);
  if (TSoundContoller* controller = Controller()) controller->StopSound(full, fade);
}

void StopSound(TString name) { StopSoundFaded(name, 0.0f); }

void PlayVoiceOver(TString name) {
  if (!name.HasText()) return;
  const TString full = WithGroup(name);
  TSoundContoller* controller = Controller();
  if (controller == nullptr) return;
  // The instance is kept only to read the sound's length; a missing instance or owner ends the
  // call without a duck.
  const std::shared_ptr<VK50::TSoundInstance> instance = controller->PlaySound(full, false, 0.0f);
  if (instance == nullptr || instance->GetOwner() == nullptr) return;
  const float length = instance->GetOwner()->GetLength();
  if (length <= 0.0f) return;
  // Without a GUI script the factor stays 0, so the other sounds are ducked to 0 for the
  // voice-over's length.
  float factor = 0.0f;
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) {
    factor = static_cast<float>(script->GetGlobalNumber("VolumeFactorOnVoiceOver"));
  }
  controller->Duck(factor, length);
}

void StopVoiceOver(TString name) {
  if (!name.HasText()) return;
  const TString full = WithGroup(name);
  TSoundContoller* controller = Controller();
  // The duck back to 1.0, held for kVoiceOverReleaseHold, happens only when StopSound reports that
  // it stopped something.
  if (controller != nullptr && controller->StopSound(full, 0.0f)) controller->Duck(1.0f, kVoiceOverReleaseHold);
}

float GetSoundLength(TString name) {
  if (!name.HasText()) return 0.0f;
  // The group option is consumed here too, although nothing plays.
  const std::shared_ptr<VK50::TSound> sound = VK50::TSound::GetSound(WithGroup(name), false);
  return sound != nullptr ? sound->GetLength() : 0.0f;
}

void PlayRandomSound(TString format, int count) {
  if (!format.HasText()) return;
  TGameBase* game = TGameBase::Get();
  // Example: with count 3, the draw is 1, 2 or 3, and a format for "step" plus the number plays
  // "step2" when 2 is drawn.
  const int pick = game != nullptr ? VK50::RandomRange(game->GetRandom(), 1, count) : 1;
  PlaySoundFaded(VK50::FormatString(format, pick), false, 0.0f);
}

bool PlayMusic(TString name) {
  if (!name.HasText()) return false;
  std::shared_ptr<VK50::TSound> music = MusicSound(name);
  // The current music is set before the null test, so a name that finds no sound leaves the game
  // with no current music.
  SetCurrentMusic(music);
  if (music == nullptr) return false;
  music->Play(true, 0.0f);
  return true;
}

void StopMusic(TString name) {
  if (!name.HasText()) return;
  std::shared_ptr<VK50::TSound> music = MusicSound(name);
  // The sound is made current only for the stop that follows; afterwards the current music is
  // cleared, and a name that finds nothing clears it too.
  SetCurrentMusic(music);
  if (music == nullptr) return;
  music->Stop(0.0f);
  SetCurrentMusic(nullptr);
}

void ReleaseResources() {
  TGameBase* game = TGameBase::Get();
  VK50::TSoundManager* manager = VK50::TSoundManager::GetInstance();
  if (game == nullptr || manager == nullptr || game->GetCurrentMusic() == nullptr) return;
  manager->StopSound(game->GetCurrentMusic(), 0.0f);
}

void AddSceneMusic(TString name) {
  if (!name.HasText()) return;
  if (TSoundContoller* controller = Controller()) controller->AddSceneMusic(name, 0.0f);
}

bool AddSceneAmbientEx(TString name, float period, float volume, int group, float phase) {
  // Example: group 3 answers false before the controller is asked.
  if (!name.HasText() || group < 0 || group > 2) return false;
  TSoundContoller* controller = Controller();
  // The controller takes the phase before the group, the reverse of this function's parameter
  // order.
  return controller != nullptr && controller->AddSceneAmbient(name, period, volume, phase, group);
}

bool AddSceneAmbient(TString name, float period, float volume) {
  // The plain form uses group 1 and phase 0, the same defaults the level ambient tables use.
  return AddSceneAmbientEx(name, period, volume, 1, 0.0f);
}

bool PlaySceneAmbient(TString name, float fade) {
  if (!name.HasText()) return false;
  TSoundContoller* controller = Controller();
  return controller != nullptr && controller->PlaySceneAmbient(name, fade);
}

void SetSceneAmbientVolume(TString name, float volume) {
  if (!name.HasText()) return;
  if (TSoundContoller* controller = Controller()) controller->SetSceneAmbientVolume(name, volume);
}

void RemoveSceneAmbient(TString name, float fade) {
  if (!name.HasText()) return;
  if (TSoundContoller* controller = Controller()) controller->RemoveSceneAmbient(name, fade);
}

void Video_Play(TString window, TString movie, bool loop) {
  VK50::TVideoWindow* video = FindMovieWindow(window);
  // A window playing a movie keeps it, and its loop flag.
  if (video == nullptr || video->GetDecoder() != nullptr) return;
  video->SetLoop(loop);
  video->StartMovie(movie, video->GetFill());
}

bool Video_IsPlaying(TString window) {
  VK50::TVideoWindow* video = FindMovieWindow(window);
  return video != nullptr && video->IsPlaying();
}

void Video_Pause(TString window, bool pause) {
  VK50::TVideoWindow* video = FindMovieWindow(window);
  if (video == nullptr) return;
  // The decoder state, the movie's sound and OnPause are handled in that order; a missing decoder
  // or sound is skipped, and OnPause runs either way.
  if (VK50::TVideoDecoder* decoder = video->GetDecoder()) {
    decoder->SetState(pause ? VK50::TVideoDecoder::kPaused : VK50::TVideoDecoder::kPlaying);
  }
  if (const std::shared_ptr<VK50::TSoundInstance>& sound = video->GetSoundInstance()) sound->SetPaused(pause, 0.0f);
  video->OnPause(pause);
}

void Video_Stop(TString window) {
  if (VK50::TVideoWindow* video = FindMovieWindow(window)) video->StopMovie();
}

void Video_SetLoop(TString window, bool loop) {
  if (VK50::TVideoWindow* video = FindMovieWindow(window)) video->SetLoop(loop);
}

}  // namespace SoundApi
