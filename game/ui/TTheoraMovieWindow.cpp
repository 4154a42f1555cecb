/*
 * Extends the engine video window with a sound track, two Lua texts and keyboard focus handling.
 * PostChildrenInit reads the texts and loads the sound into the movie group. OnBegin runs the
 * begin text and starts the sound, muting other sound in solo mode. OnComplete runs the end text,
 * hands focus back to the game and stops the sound. OnComplete and the destructor share
 * StopMovieSound, which returns at once when no instance is held, so a second call does nothing.
 */
#include "game/ui/TTheoraMovieWindow.h"

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "game/base/TGameBase.h"
#include "game/base/TSoundContoller.h"

using VK50::TString;

namespace {

// Runs the text with the window as the current window. Nothing runs for an empty text or when
// there is no window manager.
void RunWithWindow(VK50::TWindow* window, const TString& lua) {
  if (!lua.HasText()) return;
  if (VK50::TWindowManager* manager = VK50::TWindowManager::Get()) manager->RunLuaWithWindow(window, lua);
}

}  // namespace

VK50_NO_ICF VK50::TWindow* TheoraMovieWindow() { return new TTheoraMovieWindow; }

TTheoraMovieWindow::TTheoraMovieWindow() = default;

TTheoraMovieWindow::~TTheoraMovieWindow() {
  // Stopping before the reset fades the sound out and gives the volumes back when the window dies
  // mid-movie. After OnComplete the instance is already gone.
  StopMovieSound();
  mMovieSound.reset();
}

bool TTheoraMovieWindow::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TVideoWindow::IsA(identity);
}

void TTheoraMovieWindow::Init(VK50::TWindowStyle& style) {
  TVideoWindow::Init(style);
  if (VK50::TModalWindow* modal = GetModalWindow()) modal->SetFocusChild(this);
}

void TTheoraMovieWindow::PostChildrenInit(VK50::TWindowStyle& style) {
  // Calls the plain TWindow version directly, not TVideoWindow's.
  VK50::TWindow::PostChildrenInit(style);
  mOnComplete = style.GetString("OnComplete", TString());
  mOnBegin = style.GetString("OnBegin", TString());
  const TString sound = style.GetString("sound", TString());
  mSoundFadeTime = static_cast<float>(style.GetNumber("soundFadeTime", 0));
  mSoloSound = style.GetBool("soloSound", false);
  if (sound.HasText()) {
    // For example, the sound "intro" is loaded as "intro?group=2".
    mMovieSound = VK50::TSound::GetSound(sound + TString::Printf("?group=%d", kMovieSoundGroup), false);
  }
}

void TTheoraMovieWindow::OnBegin() {
  RunWithWindow(this, mOnBegin);
  if (mMovieSound == nullptr) return;
  // Play may return no instance. Solo muting is then skipped, and StopMovieSound will not restore
  // volumes it never changed.
  mInstance = mMovieSound->Play(false, mSoundFadeTime);
  // Solo mode goes with the window's own sound playing.
  if (mInstance != nullptr && mSoloSound) TSoundContoller::MuteForMovie();
}

void TTheoraMovieWindow::OnComplete() {
  RunWithWindow(this, mOnComplete);
  VK50::TModalWindow* modal = GetModalWindow();
  // Focus goes back to the game object only when both the modal window and the game exist.
  if (modal != nullptr && TGameBase::Get() != nullptr) modal->SetFocusChild(TGameBase::Get());
  StopMovieSound();
}

void TTheoraMovieWindow::StopMovieSound() {
  if (mInstance == nullptr) return;
  // TSoundInstance::Stop leaves a running fade-out alone unless the fade is 0.
  mInstance->Stop(mSoundFadeTime);
  mInstance.reset();
  if (mSoloSound) TSoundContoller::ApplyUserVolumes();
}

void TTheoraMovieWindow::OnPause(bool paused) {
  // Pauses or resumes at once, with a fade of 0. Does nothing when no sound instance is held.
  if (mInstance != nullptr) mInstance->SetPaused(paused, 0);
}
