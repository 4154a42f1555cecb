// One OpenAL source playing one sound instance. Short sounds (at most
// kStreamThreshold bytes of PCM) go into one OpenAL buffer that OpenAL loops
// itself; longer ones stream through kStreamBuffers queued buffers of
// kStreamBlock bytes that Update refills on the sound thread. The source also
// holds its instance's fade and sets the OpenAL gain to
// fade factor x volume x group gain.
//
// Rules:
// - The source is its own recursive lock; every operation holds it, so the
//   main thread may start, stop and pause while the sound thread updates.
//   Lock order: the sound manager's lock, then a source's, then its data
//   source's.
// - Every OpenAL call is followed by alGetError; an error ends the step in
//   progress and never reaches the caller. A source whose alGenSources
//   failed (no device, no free source) keeps id 0, never deletes another
//   source's id, and ends at its first service step unless it loops.
// - The end notification goes to a listener only when one is set: on the
//   main thread directly, under this source's lock (so the listener must not
//   take the manager's lock), from other threads through the manager's event
//   queue, whose lock is taken under no other.
#pragma once

#include <AL/al.h>

#include <cstdint>
#include <memory>

#include "core/foundation/TClock.h"
#include "core/foundation/TMutex.h"
#include "core/sound/TSoundDataSource.h"

namespace VK50 {

class TSound;
class TSoundInstance;
class TSoundListener;
class TSoundSource;

inline constexpr std::int64_t kStreamThreshold = 0x100000;
inline constexpr int kStreamBuffers = 8;
inline constexpr int kStreamBlock = 0x20000;

// The fade of one source: a fade-in, or a fade-out that stops or pauses the
// source when it ends.
class TSoundFade {
 public:
  enum Direction { kFadeIn = 0, kFadeOut = 1, kNoDirection = 2 };
  enum EndAction { kEndStop = 0, kEndPause = 1, kEndNothing = 2 };

  explicit TSoundFade(TSoundSource* source);

  void Start(int direction, int endAction, float seconds);
  // 1 without an active fade; else the share of the fade done (fade-in) or
  // left (fade-out).
  float GetFactor() const;
  // At the end of an active fade: runs the end action on the source (whose
  // lock the caller holds) and becomes inactive.
  void Step();
  void Cancel();
  bool IsActive() const { return mActive; }
  int GetEndAction() const { return mEndAction; }

 private:
  float GetSeconds() const;

  int mDirection = kNoDirection;
  int mEndAction = kEndNothing;
  float mDuration = 0;
  bool mActive = false;
  std::shared_ptr<TClock> mClock;
  TSoundSource* mSource;
};

class TSoundSource : public TMutex {
 public:
  TSoundSource(bool looping, std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> dataSource,
               std::shared_ptr<TSound> owner);
  ~TSoundSource() override;

  // Stops and plays from the start; with fade > 0 fades in.
  void Play(float fade);
  // With fade 0 stops now; otherwise fades out and stops at the fade's end.
  void Stop(float fade);
  // Resuming plays again (fading in with fade > 0) and cancels a fade-out
  // that would pause; pausing with fade 0 pauses now, otherwise fades out
  // and pauses at the fade's end.
  void SetPaused(bool paused, float fade);
  // Clamped to 0..1; applies the gain.
  void SetVolume(float volume);
  void SetGroupGain(float gain);
  float GetFadeFactor();
  void SetLooping(bool looping);
  void SetInstance(std::weak_ptr<TSoundInstance> instance);
  void SetListener(TSoundListener* listener);
  void ClearListener();
  bool IsStopped();
  bool IsAtEnd();
  // One service step on the sound thread: fade, state, refill, underrun.
  void Update();

  float GetVolume();
  float GetGroupGain();
  bool IsStreaming();
  int GetReadPosition();
  // AL_INITIAL, AL_PLAYING, AL_PAUSED or AL_STOPPED as this source sees it.
  int GetState();
  // The OpenAL source name; 0 when none could be made.
  ALuint GetSourceId();

  TSoundSource(const TSoundSource&) = delete;
  TSoundSource& operator=(const TSoundSource&) = delete;

 private:
  friend class TSoundFade;

  void ApplyGain();
  void StopNow();
  void PauseNow();
  void Create();
  void Refill();
  void NotifyEnd();

  std::shared_ptr<TClock> mClock;
  std::shared_ptr<TSoundDataSource> mDataSource;
  std::shared_ptr<TSound> mOwner;
  TSoundListener* mListener = nullptr;
  std::weak_ptr<TSoundInstance> mInstance;
  std::unique_ptr<TSoundFade> mFade;
  float mVolume = 1;
  float mGroupGain = 1;
  bool mLooping;
  int mReadPosition = 0;
  bool mStreaming = false;
  ALenum mFormat = AL_FORMAT_STEREO16;
  int mFrequency = 0;
  std::int64_t mSize = 0;
  // A stream that is not looping and whose data gave out before its
  // reported size: it ends when OpenAL has played what was queued.
  bool mDataEnded = false;
  ALuint mSourceId = 0;
  ALuint mBufferIds[kStreamBuffers] = {};
  int mBufferCount = 0;  // buffers made by alGenBuffers
  int mState = AL_INITIAL;
};

}  // namespace VK50
