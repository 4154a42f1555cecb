// One playing occurrence of a sound: its own OpenAL source, clock, pause
// state and stop state. TSound::Play makes it and the sound manager's
// playing set holds it until its source reports the stop; whoever else keeps
// a shared pointer keeps it (stopped) after that. An instance holds its
// sound, so a sound lives while it plays.
//
// Rules:
// - Main thread, except IsDonePlaying, GetGroup and the source's service
//   step, which the sound thread calls under the manager's lock.
// - The clock is touched only under the source's lock, because the source
//   stops it when a fade ends on the sound thread.
// - Paused on its own (SetPaused) and paused by the manager's global pause
//   (SetGloballyPaused) are separate: the source plays only when neither
//   holds.
#pragma once

#include <memory>

#include "core/foundation/TClock.h"
#include "core/sound/TSoundSource.h"

namespace VK50 {

class TSound;

class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
 public:
  // A new source over the owner's data source; the clock is not started.
  TSoundInstance(std::shared_ptr<TSound> owner, bool looping);
  ~TSoundInstance();

  std::shared_ptr<TSound> GetOwner() const { return mOwner; }
  int GetGroup() const;
  // The source has stopped.
  bool IsDonePlaying();
  // Nothing when already stopping and fade is not 0; otherwise stops, now or
  // at the end of a fade-out.
  void Stop(float fade);
  // Pausing a stopping instance ends it now; resuming it does nothing.
  void SetPaused(bool paused, float fade);
  void SetGloballyPaused(bool paused);
  void SetLooping(bool looping);
  // Gives the source its weak pointer to this instance (after construction,
  // once a shared pointer owns it).
  void AttachSource();
  void SetVolume(float volume);
  void SetGroupGain(float gain);

  bool IsPaused() const { return mPaused; }
  bool IsGloballyPaused() const { return mGloballyPaused; }
  bool IsStopping() const { return mStopping; }
  bool IsLooping() const { return mLooping; }
  // Set by whoever stops the instance's source directly (the manager).
  void MarkStopping() { mStopping = true; }
  // Time since the instance started, ms, paused while it is paused.
  int GetTime();
  // Stops and starts the clock (time 0, running).
  void RestartClock();
  TSoundSource& GetSource() { return *mSource; }

  TSoundInstance(const TSoundInstance&) = delete;
  TSoundInstance& operator=(const TSoundInstance&) = delete;

 private:
  // Pauses or resumes the source and the clock.
  void ApplyPause(bool paused, float fade);

  bool mPaused = false;
  bool mGloballyPaused = false;
  bool mStopping = false;
  bool mLooping;
  int mGroup = 0;
  std::shared_ptr<TClock> mClock;
  std::shared_ptr<TSound> mOwner;
  std::unique_ptr<TSoundSource> mSource;
};

}  // namespace VK50
