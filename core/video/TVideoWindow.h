// TVideoWindow: the window that shows a movie in its area and plays an
// optional sound file beside it. It holds a video decoder while a movie
// plays, advances it by the frame time in its per-frame update, starts the
// sound when the first frame is shown and draws the movie texture stretched
// over the window or at the movie's size, centred (from the top-left corner
// when the window is smaller). Game movie windows derive from it and fill in
// the begin, complete and pause hooks.
//
// Style keys: "moviename", "size" (160000 stretches), "loop", "soundname",
// "start" (read only with a movie name; default true).
//
// Rules:
// - Main thread only.
// - The frame time and the redraw request belong to the platform object and
//   the application record, above this library: the application installs
//   them with SetFrameHooks. Without them a movie is fed no time.
// - Covering the window with no movie open touches neither decoder nor
//   sound, and still calls OnPause.
#pragma once

#include <memory>

#include "core/gui/TWindow.h"
#include "core/render/TTexture.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TVideoDecoder.h"

namespace VK50 {

class TVideoWindow : public TWindow {
 public:
  TVideoWindow() = default;
  ~TVideoWindow() override;

  TString GetClassName() const override { return "TVideoWindow"; }
  bool IsA(TTypeIdentity identity) const override;
  void Init(TWindowStyle& style) override;
  void Draw() override;
  bool Update() override;
  void SetCovered(bool covered) override;
  virtual void OnBegin() {}
  virtual void OnComplete() {}
  virtual void OnPause(bool /*paused*/) {}

  // Opens and plays a movie (an empty name plays the window's movie name);
  // false while a movie plays or when it cannot be opened. A movie that
  // cannot be opened is logged and ends at the next update, OnComplete
  // included, as a finished movie does.
  bool StartMovie(const TString& name, bool fill);
  void StopMovie();
  void SetLoop(bool loop);
  std::shared_ptr<TTexture> GetTexture() const;

  const TString& GetMovieName() const { return mMovieName; }
  bool GetFill() const { return mFill; }
  bool IsPlaying() const { return mPlaying; }
  bool IsFinished() const { return mFinished; }
  bool GetLoop() const { return mLoop; }
  TVideoDecoder* GetDecoder() const { return mDecoder.get(); }
  const std::shared_ptr<TSound>& GetSound() const { return mSound; }
  const std::shared_ptr<TSoundInstance>& GetSoundInstance() const { return mSoundInstance; }

  // frameSeconds answers the platform's frame time in seconds; requestRedraw
  // sets the application's redraw flag. Null uninstalls.
  static void SetFrameHooks(float (*frameSeconds)(), void (*requestRedraw)());

 private:
  void StopSound();
  // The end of a movie: the decoder and the sound go, then OnComplete.
  void Finish();

  TString mMovieName;
  bool mFill = false;
  bool mPlaying = false;
  bool mSoundStarted = false;
  bool mFinished = false;
  // A movie that could not be opened, ending at the next update.
  bool mEndPending = false;
  bool mLoop = false;
  std::unique_ptr<TVideoDecoder> mDecoder;
  std::shared_ptr<TSound> mSound;
  std::shared_ptr<TSoundInstance> mSoundInstance;
};

// The script creator's stand-in: the type identity of TVideoWindow (it has
// no script type of its own).
TWindow* VideoWindow();

}  // namespace VK50
