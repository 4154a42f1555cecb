// The game's movie window (script type "TheoraMovieWindow") for intro and
// cut-scene movies: the engine movie window with a sound track of its own
// ("sound", in the movie group 2) that starts with the first frame and fades
// in and out over "soundFadeTime" seconds, a solo mode ("soloSound") that
// silences effects and music while that sound plays, Lua texts run with the
// window as the current window at the first frame ("OnBegin") and at the end
// ("OnComplete"), and keyboard focus: the movie has it while it plays, the
// game controller gets it back at the end. Covering the window pauses movie
// and sounds. Destroying it early fades the sound out and restores the
// volumes without running OnComplete. Main thread only.
#pragma once

#include <memory>

#include "core/video/TVideoWindow.h"

VK50::TWindow* TheoraMovieWindow();

class TTheoraMovieWindow : public VK50::TVideoWindow {
 public:
  static constexpr int kMovieSoundGroup = 2;

  TTheoraMovieWindow();
  ~TTheoraMovieWindow() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&TheoraMovieWindow); }

  VK50_WINDOW_KIND("TTheoraMovieWindow")
  // The engine movie window's keys, then the keyboard focus.
  void Init(VK50::TWindowStyle& style) override;
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // Characters are the movie's and go nowhere.
  bool OnChar(const VK50::TString&) override { return false; }
  void OnBegin() override;
  void OnComplete() override;
  void OnPause(bool paused) override;

  const std::shared_ptr<VK50::TSound>& GetMovieSound() const { return mMovieSound; }
  const std::shared_ptr<VK50::TSoundInstance>& GetMovieSoundInstance() const { return mInstance; }
  float GetSoundFadeTime() const { return mSoundFadeTime; }
  bool IsSoloSound() const { return mSoloSound; }

 private:
  // Fades the held sound out (a running fade-out is left alone), releases
  // it and, in solo mode, gives the player's volumes back.
  void StopMovieSound();

  VK50::TString mOnComplete;
  VK50::TString mOnBegin;
  std::shared_ptr<VK50::TSound> mMovieSound;
  std::shared_ptr<VK50::TSoundInstance> mInstance;
  float mSoundFadeTime = 0;
  bool mSoloSound = false;
};
