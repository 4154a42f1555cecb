/*
 * Wraps one OpenAL source and its buffers for a TSoundInstance, with a fade helper, and tracks the
 * play state itself in mState. Create holds the whole PCM in one buffer, or, for data over
 * kStreamThreshold bytes, queues kStreamBuffers blocks of kStreamBlock bytes. Update runs on the
 * sound thread each pass. It steps the fade, reads OpenAL's state and, for streams, refills played
 * blocks and restarts a source that ran dry. Most calls take the source's own lock, the same one
 * TSoundInstance takes around its clock. When the source ends, NotifyEnd tells the listener once,
 * directly on the main thread or through the manager's event queue elsewhere.
 */
#include "core/sound/TSoundSource.h"

#include <algorithm>
#include <climits>

#include "core/foundation/TScalar.h"
#include "core/foundation/TThreadRegistry.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundManager.h"

namespace VK50 {

namespace {

// True after a failed OpenAL call; the error's text is fetched and dropped.
bool ALFailed() {
  // alGetError also clears OpenAL's error flag, so each check sees only errors since the previous
  // one.
  const ALenum error = alGetError();
  if (error == AL_NO_ERROR) return false;
  (void)alGetString(error);
  return true;
}

}  // namespace

TSoundFade::TSoundFade(TSoundSource* source) : mClock(TClock::Create()), mSource(source) {}

// Starting again replaces an active fade: the clock restarts from 0 and the new end action
// applies.
void TSoundFade::Start(int direction, int endAction, float seconds) {
  mDirection = direction;
  mEndAction = endAction;
  mDuration = seconds;
  mActive = true;
  mClock->Stop();
  mClock->Start();
}

// The clock counts milliseconds.
float TSoundFade::GetSeconds() const { return static_cast<float>(mClock->GetTime()) / 1000.0f; }

float TSoundFade::GetFactor() const {
  if (!mActive) return 1;
  // A zero duration jumps straight to the end. For example, a 2 s fade-out at 0.5 s gives t 0.25
  // and a factor of 0.75.
  const float t = mDuration == 0 ? 1.0f : Clamp01(GetSeconds() / mDuration);
  return mDirection == kFadeIn ? t : 1 - t;
}

void TSoundFade::Step() {
  // Step only ends a fade. The gain follows the factor only because Service calls SetGroupGain,
  // which reapplies it, on each pass.
  if (!mActive || GetSeconds() < mDuration) return;
  // The action is saved before Cancel clears it. The fade is then already inactive when StopNow
  // cancels it again.
  const int action = mEndAction;
  Cancel();
  if (action == kEndStop) {
    mSource->StopNow();
  } else if (action == kEndPause) {
    mSource->PauseNow();
  }
}

void TSoundFade::Cancel() {
  mActive = false;
  mEndAction = kEndNothing;
}

TSoundSource::TSoundSource(bool looping, std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> dataSource,
                           std::shared_ptr<TSound> owner)
    : mClock(std::move(clock)), mDataSource(std::move(dataSource)), mOwner(std::move(owner)), mLooping(looping) {
  TMutexLock lock(*this);
  // mFade must exist before Create and any Play, Stop or Update; it lives until the end of the
  // destructor.
  mFade = std::make_unique<TSoundFade>(this);
  Create();
}

void TSoundSource::Create() {
  ALuint id = 0;
  alGenSources(1, &id);
  // On failure the id stays 0, which names no source.
  if (ALFailed()) return;
  mSourceId = id;
  alSourcef(mSourceId, AL_PITCH, 1.0f);
  ALFailed();
  alSourcef(mSourceId, AL_GAIN, 1.0f);
  ALFailed();
  alSource3f(mSourceId, AL_POSITION, 0, 0, 0);
  ALFailed();
  // Without a data source the OpenAL source exists but has no buffer, so playing it is silent.
  if (!mDataSource) return;

  // Any channel count other than 1 is played as stereo.
  mFormat = mDataSource->GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  mFrequency = mDataSource->GetFrequency();
  mSize = mDataSource->GetSize();
  // Data larger than kStreamThreshold streams; data at or below it is uploaded whole.
  if (mSize > kStreamThreshold) {
    mStreaming = true;
    alGenBuffers(kStreamBuffers, mBufferIds);
    if (ALFailed()) return;
    mBufferCount = kStreamBuffers;
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kStreamBlock]);
    int filled = 0;
    while (filled < kStreamBuffers) {
      const int n = mDataSource->Read(block.get(), mReadPosition, kStreamBlock);
      if (n == 0) {
        // When the data is short, a non-looping stream is marked ended so IsAtEnd reports it,
        // while a looping one leaves the wrap to Refill.
        mDataEnded = !mLooping;
        break;
      }
      alBufferData(mBufferIds[filled], mFormat, block.get(), n, mFrequency);
      // On a failure, filled counts only the buffers already uploaded, and only those are queued.
      if (ALFailed()) break;
      mReadPosition += n;
      ++filled;
    }
    // OpenAL never loops a stream: the refill wraps it.
    if (filled > 0) {
      alSourceQueueBuffers(mSourceId, filled, mBufferIds);
      ALFailed();
    }
    return;
  }

  // Only the whole-buffer path uses OpenAL's own looping flag.
  alSourcei(mSourceId, AL_LOOPING, mLooping ? AL_TRUE : AL_FALSE);
  ALFailed();
  alGenBuffers(1, mBufferIds);
  if (ALFailed()) return;
  mBufferCount = 1;
  const int size = static_cast<int>(mSize);
  const std::unique_ptr<unsigned char[]> block(new unsigned char[static_cast<std::size_t>(size) + 1]);
  const int n = mDataSource->Read(block.get(), 0, size);
  // An empty read leaves the buffer without data; it is still attached below.
  if (n > 0) {
    alBufferData(mBufferIds[0], mFormat, block.get(), n, mFrequency);
    if (ALFailed()) return;
  }
  alSourcei(mSourceId, AL_BUFFER, static_cast<ALint>(mBufferIds[0]));
  ALFailed();
}

TSoundSource::~TSoundSource() {
  TMutexLock lock(*this);
  // The listener is cleared first, so the StopNow below notifies no one of the destruction.
  mListener = nullptr;
  StopNow();
  if (mSourceId != 0) {
    // Detaches the buffers first, because OpenAL refuses to delete buffers still attached to a
    // source.
    alSourcei(mSourceId, AL_BUFFER, 0);
    ALFailed();
  }
  if (mBufferCount > 0) {
    alDeleteBuffers(mBufferCount, mBufferIds);
    ALFailed();
  }
  if (mSourceId != 0 && alIsSource(mSourceId)) {
    alDeleteSources(1, &mSourceId);
    ALFailed();
  }
  mFade.reset();
}

void TSoundSource::ApplyGain() {
  // For example, fade factor 0.5, volume 0.8 and group gain 0.5 give a gain of 0.2.
  alSourcef(mSourceId, AL_GAIN, mFade->GetFactor() * (mVolume * mGroupGain));
  ALFailed();
}

void TSoundSource::Play(float fade) {
  TMutexLock lock(*this);
  alSourceStop(mSourceId);
  ALFailed();
  // A fresh stream still has its first blocks queued and keeps its position.
  if (mReadPosition > kStreamThreshold) {
    mReadPosition = 0;
    mDataEnded = false;
  }
  alSourcePlay(mSourceId);
  ALFailed();
  // mState is set here by hand; for whole-buffer sources, Update later takes over OpenAL's own
  // state.
  mState = AL_PLAYING;
  if (fade > 0) {
    mFade->Start(TSoundFade::kFadeIn, TSoundFade::kEndNothing, fade);
    // The gain is applied at once, so the fade-in starts from near silence rather than the
    // previous gain.
    ApplyGain();
  }
}

void TSoundSource::Stop(float fade) {
  TMutexLock lock(*this);
  if (fade != 0) {
    // The fade's end action stops the source in a later Update, once its time has passed.
    mFade->Start(TSoundFade::kFadeOut, TSoundFade::kEndStop, fade);
    return;
  }
  StopNow();
}

void TSoundSource::StopNow() {
  alSourceStop(mSourceId);
  ALFailed();
  // IsDonePlaying reads this state, so the next Service pass drops the instance.
  mState = AL_STOPPED;
  mFade->Cancel();
  if (mReadPosition > kStreamThreshold) {
    mReadPosition = 0;
    mDataEnded = false;
  }
  if (mClock) mClock->Stop();
  // Runs on every stop, but NotifyEnd clears the listener, so repeated stops notify at most once.
  NotifyEnd();
}

void TSoundSource::PauseNow() {
  alSourcePause(mSourceId);
  ALFailed();
  // Update skips a paused source entirely, so no fade, refill or end check runs until it is
  // resumed.
  mState = AL_PAUSED;
}

void TSoundSource::SetPaused(bool paused, float fade) {
  TMutexLock lock(*this);
  if (!paused) {
    alSourcePlay(mSourceId);
    ALFailed();
    mState = AL_PLAYING;
    // A fade-out that would pause must not pause the resumed source later.
    if (mFade->IsActive() && mFade->GetEndAction() == TSoundFade::kEndPause) mFade->Cancel();
    // A fade-in restarts from silence. Without one, the gain below returns straight to its full
    // value unless a fade is still active.
    if (fade > 0) mFade->Start(TSoundFade::kFadeIn, TSoundFade::kEndNothing, fade);
    ApplyGain();
    return;
  }
  if (fade != 0) {
    // A non-zero fade pauses only when it ends, in a later Update.
    mFade->Start(TSoundFade::kFadeOut, TSoundFade::kEndPause, fade);
    return;
  }
  PauseNow();
}

void TSoundSource::SetVolume(float volume) {
  TMutexLock lock(*this);
  // Clamp01 keeps volumes in 0..1, so 1.5 becomes 1.
  mVolume = Clamp01(volume);
  ApplyGain();
}

void TSoundSource::SetGroupGain(float gain) {
  TMutexLock lock(*this);
  mGroupGain = Clamp01(gain);
  ApplyGain();
}

float TSoundSource::GetFadeFactor() {
  TMutexLock lock(*this);
  return mFade->GetFactor();
}

void TSoundSource::SetLooping(bool looping) {
  TMutexLock lock(*this);
  if (looping == mLooping) return;
  mLooping = looping;
  // Streams loop by wrapping the read position in Refill, so OpenAL's looping flag stays off for
  // them.
  if (!mStreaming) {
    alSourcei(mSourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    ALFailed();
  }
}

void TSoundSource::SetInstance(std::weak_ptr<TSoundInstance> instance) {
  TMutexLock lock(*this);
  mInstance = std::move(instance);
}

void TSoundSource::SetListener(TSoundListener* listener) {
  TMutexLock lock(*this);
  mListener = listener;
}

void TSoundSource::ClearListener() { SetListener(nullptr); }

bool TSoundSource::IsStopped() {
  TMutexLock lock(*this);
  return mState == AL_STOPPED;
}

bool TSoundSource::IsAtEnd() {
  TMutexLock lock(*this);
  // A whole-buffer source is at its end once its recorded state is stopped.
  if (!mStreaming) return mState == AL_STOPPED;
  if (mLooping) return false;
  // A stream ends on an empty read or when the read position reaches the size. Sizes over INT_MAX
  // rely on the empty read alone.
  return mDataEnded || (mSize <= INT_MAX && mReadPosition >= mSize);
}

void TSoundSource::Update() {
  TMutexLock lock(*this);
  if (mState != AL_PLAYING) return;
  mFade->Step();
  if (mState != AL_PLAYING) return;  // the fade stopped or paused it
  if (mSourceId == 0) {
    // Without an OpenAL source (no device) nothing plays: a sound that does
    // not loop is over, so its instance leaves the playing set.
    if (!mLooping) StopNow();
    return;
  }
  ALint state = 0;
  alGetSourcei(mSourceId, AL_SOURCE_STATE, &state);
  if (ALFailed()) return;
  if (!mStreaming) {
    // OpenAL's state is taken over, so a sound that played out becomes stopped here, and Service
    // removes it on the next pass.
    mState = state;
    if (state == AL_STOPPED) NotifyEnd();
    return;
  }
  // A stream takes over OpenAL's state only once its data has ended; a stop before that is a
  // buffer underrun, handled below.
  if (IsAtEnd()) {
    mState = state;
    if (state == AL_STOPPED) NotifyEnd();
  }
  Refill();
  // Refills that came too late let OpenAL run dry: play the new blocks.
  alGetSourcei(mSourceId, AL_SOURCE_STATE, &state);
  if (ALFailed()) return;
  // mState still says playing while OpenAL has stopped, which means the queue ran dry rather than
  // reached a real end.
  if (mState == AL_PLAYING && (state == AL_STOPPED || state == AL_PAUSED)) {
    ALint queued = 0;
    alGetSourcei(mSourceId, AL_BUFFERS_QUEUED, &queued);
    // With no queued buffers there is nothing to restart.
    if (ALFailed() || queued <= 0) return;
    alSourcePlay(mSourceId);
    ALFailed();
  }
}

void TSoundSource::Refill() {
  ALint processed = 0;
  alGetSourcei(mSourceId, AL_BUFFERS_PROCESSED, &processed);
  // processed counts the queued buffers OpenAL has finished playing.
  if (ALFailed() || processed <= 0) return;
  const std::unique_ptr<unsigned char[]> block(new unsigned char[kStreamBlock]);
  for (ALint i = 0; i < processed; ++i) {
    ALuint buffer = 0;
    // Buffers leave the queue in play order, so each iteration reuses the oldest played buffer.
    alSourceUnqueueBuffers(mSourceId, 1, &buffer);
    if (ALFailed()) return;
    int n = mDataSource->Read(block.get(), mReadPosition, kStreamBlock);
    if (n == 0) {
      if (!mLooping) {
        // The played buffers leave the queue without new data, so that a
        // restart after running dry plays only what was never played.
        mDataEnded = true;
        ALuint played[kStreamBuffers];
        const ALsizei rest = std::min<ALsizei>(processed - i - 1, kStreamBuffers);
        if (rest > 0) {
          alSourceUnqueueBuffers(mSourceId, rest, played);
          ALFailed();
        }
        return;
      }
      // A looping stream wraps to the start and reads again; an empty data source gives up.
      mReadPosition = 0;
      n = mDataSource->Read(block.get(), mReadPosition, kStreamBlock);
      if (n == 0) return;
    }
    mReadPosition += n;
    alBufferData(buffer, mFormat, block.get(), n, mFrequency);
    if (ALFailed()) return;
    alSourceQueueBuffers(mSourceId, 1, &buffer);
    if (ALFailed()) return;
  }
}

void TSoundSource::NotifyEnd() {
  // The listener is taken and cleared together, so an end is reported at most once for each
  // SetListener.
  TSoundListener* listener = mListener;
  if (listener == nullptr) return;
  mListener = nullptr;
  const std::shared_ptr<TSoundInstance> instance = mInstance.lock();
  // An instance that is already gone gets no notification.
  if (!instance) return;
  TThreadRegistry& threads = TThreadRegistry::Instance();
  // On the main thread the listener is called directly, while this source's lock is still held.
  if (threads.GetCurrentIndex() == threads.GetMainIndex()) {
    listener->OnSoundDone(instance);
    return;
  }
  TSoundManager* manager = TSoundManager::GetInstance();
  if (manager == nullptr) return;
  TSoundEvent event;
  event.instance = instance;
  event.listener = listener;
  // The sound's length in ms on the instance clock. A 2.5 s sound gives 2500, so DispatchEvents
  // holds the event until the clock reaches it; without an owner, 0 dispatches it at once.
  event.dueTime = mOwner ? TruncateToInt32(mOwner->GetLength() * 1000) : 0;
  manager->QueueEvent(event);
}

float TSoundSource::GetVolume() {
  TMutexLock lock(*this);
  return mVolume;
}

float TSoundSource::GetGroupGain() {
  TMutexLock lock(*this);
  return mGroupGain;
}

bool TSoundSource::IsStreaming() {
  TMutexLock lock(*this);
  return mStreaming;
}

int TSoundSource::GetReadPosition() {
  TMutexLock lock(*this);
  return mReadPosition;
}

int TSoundSource::GetState() {
  TMutexLock lock(*this);
  return mState;
}

ALuint TSoundSource::GetSourceId() {
  TMutexLock lock(*this);
  return mSourceId;
}

}  // namespace VK50
