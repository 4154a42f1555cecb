/*
 * Owns the OpenAL device and context, the volume table, the set of playing instances, the queue of
 * deferred end notifications and the service thread. The constructor publishes the manager through
 * gManager, opens OpenAL and starts TSoundThread, which calls Service under mLock every
 * kServiceInterval ms. Service drops instances whose source has stopped; for the rest it pushes
 * the current group gain and lets the source update. Main-thread calls add, stop and pause
 * instances and change volumes under the same lock. Sources that end off the main thread queue
 * TSoundEvents, which DispatchEvents later hands to listeners. The destructor takes things down in
 * reverse: thread, sounds, events, then OpenAL.
 */
#include "core/sound/TSoundManager.h"

#include <AL/al.h>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/sound/QuietAlsa.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundSource.h"

namespace VK50 {

namespace {
// Set by the constructors, and cleared on close or destruction; GetInstance returns null outside
// an object's lifetime.
TSoundManager* gManager = nullptr;
TSoundManagerData* gManagerData = nullptr;

// Milliseconds slept before each service pass.
constexpr DWORD kServiceInterval = 30;
}  // namespace

TSoundManagerData::TSoundManagerData() { gManagerData = this; }

TSoundManagerData::~TSoundManagerData() {
  // Once Close has run, gManagerData no longer points here, so the device is not closed a second
  // time.
  if (gManagerData == this) Close();
}

TSoundManagerData* TSoundManagerData::GetInstance() { return gManagerData; }

bool TSoundManagerData::Open() {
  // Without a sound card, ALSA and OpenAL would print their own lines for
  // the failure that the log records below.
  QuietAlsaErrors();
  QuietOpenAlLog();
  // nullptr asks OpenAL for the default device.
  mDevice = alcOpenDevice(nullptr);
  if (mDevice == nullptr) {
    Log("[TSoundManagerData] Cannot create OpenAL device!");
    return false;
  }
  mContext = alcCreateContext(mDevice, nullptr);
  // When the context fails, mDevice stays set, so IsDeviceAvailable still answers true and Close
  // releases the device later.
  if (IsALCError() || mContext == nullptr) return false;
  alcMakeContextCurrent(mContext);
  // AL_NONE turns off distance attenuation, so gain alone sets loudness.
  alDistanceModel(AL_NONE);
  const ALfloat zero[3] = {0, 0, 0};
  // The at-vector (0,0,-1) is followed by the up-vector (0,1,0).
  const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
  alListenerfv(AL_POSITION, zero);
  alListenerfv(AL_VELOCITY, zero);
  alListenerfv(AL_ORIENTATION, orientation);
  // Clears any error left by setup, so a source's first ALFailed does not report it.
  alGetError();
  return true;
}

bool TSoundManagerData::IsALCError() {
  const ALCenum error = alcGetError(mDevice);
  if (error == ALC_NO_ERROR) return false;
  Log(FormatString("[TSoundManagerData::IsALCError] Error: %s", alcGetString(mDevice, error)));
  return true;
}

void TSoundManagerData::Suspend() {
  // Instances are paused before the context is suspended; Resume reverses the order.
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->SetPaused(true);
  if (mContext != nullptr) alcSuspendContext(mContext);
}

void TSoundManagerData::Resume() {
  if (mContext != nullptr) alcProcessContext(mContext);
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->SetPaused(false);
}

void TSoundManagerData::Close() {
  // Cleared first so the destructor, which tests gManagerData, does not call Close again.
  if (gManagerData == this) gManagerData = nullptr;
  // Repeated calls do nothing, because both pointers are nulled below.
  if (mDevice == nullptr) return;
  alcMakeContextCurrent(nullptr);
  if (mContext != nullptr) alcDestroyContext(mContext);
  alcCloseDevice(mDevice);
  mContext = nullptr;
  mDevice = nullptr;
}

TSoundThread::~TSoundThread() { Join(); }

void TSoundThread::Run(TThreadData* data) {
  // A pass that throws (out of memory, say) is dropped and the next one runs;
  // only the first is logged, as a lasting failure would fill the log.
  bool failed = false;
  while (!data->stopRequested.load()) {
    // The stop request is checked again after the sleep, so a stop that arrives during the sleep
    // skips the pass.
    Sleep(kServiceInterval);
    if (data->stopRequested.load()) break;
    if (TSoundManager* manager = TSoundManager::GetInstance()) {
      const char* what = failed ? nullptr : "TSoundThread: a service pass failed (later ones are not logged)";
      // failed stays true once set, and passes keep running after a failure.
      failed |= !RunCatchingExceptions(what, [manager] { manager->Service(); });
    }
  }
}

TSoundManager::TSoundManager() {
  gManager = this;
  TGameState::SetMuteTarget(this);
  mData = std::make_unique<TSoundManagerData>();
  // A failed Open still leaves a working manager; sources then get no OpenAL objects.
  mData->Open();
  mThread = std::make_unique<TSoundThread>();
  mThread->Start(0);
}

TSoundManager::~TSoundManager() {
  // The mute target is cleared only if it still points at this manager.
  if (TGameState::GetMuteTarget() == this) TGameState::SetMuteTarget(nullptr);
  // No service pass runs once the thread is gone.
  mThread.reset();
  // Stops every instance with fade 0. The next block drops, unhandled, any events still queued,
  // including ones these stops may add.
  StopAll();
  {
    TMutexLock lock(mEventLock);
    mEvents.clear();
  }
  {
    TMutexLock lock(mLock);
    mPlaying.clear();
  }
  // OpenAL closes only after the playing set has released its instances.
  mData->Close();
  if (gManager == this) gManager = nullptr;
}

TSoundManager* TSoundManager::GetInstance() { return gManager; }

bool TSoundManager::IsDeviceAvailable() const { return mData && mData->GetDevice() != nullptr; }

float TSoundManager::GetEffectiveVolumeLocked(int group) const {
  const auto found = mGroupVolumes.find(group);
  // For example, with master 0.8 and group 2 set to 0.5, group 2 gives 0.4 and a group never set
  // gives 0.8.
  return found == mGroupVolumes.end() ? mMasterVolume : mMasterVolume * found->second;
}

float TSoundManager::GetEffectiveVolume(int group) {
  TMutexLock lock(mLock);
  return GetEffectiveVolumeLocked(group);
}

float TSoundManager::GetGroupVolume(int group) {
  TMutexLock lock(mLock);
  const auto found = mGroupVolumes.find(group);
  return found == mGroupVolumes.end() ? mMasterVolume : found->second;
}

void TSoundManager::SetGroupVolume(int group, float volume) {
  {
    TMutexLock lock(mLock);
    // operator[] creates the group's entry on first use.
    mGroupVolumes[group] = volume;
  }
  // Applied to playing instances at once; the next service pass would also do it within
  // kServiceInterval.
  UpdateVolumes();
}

float TSoundManager::GetMasterVolume() const {
  TMutexLock lock(mLock);
  return mMasterVolume;
}

void TSoundManager::SetMasterVolume(float volume) {
  {
    // The sound thread reads it during its pass.
    TMutexLock lock(mLock);
    mMasterVolume = volume;
  }
  UpdateVolumes();
}

void TSoundManager::UpdateVolumes() {
  TMutexLock lock(mLock);
  // Each instance takes its source's lock inside mLock, in the documented order.
  for (const auto& instance : mPlaying) instance->SetGroupGain(GetEffectiveVolumeLocked(instance->GetGroup()));
}

void TSoundManager::AddInstance(const std::shared_ptr<TSoundInstance>& instance) {
  if (!instance) return;
  TMutexLock lock(mLock);
  // The set holds shared pointers, so adding one instance twice keeps a single entry, and the set
  // keeps the instance alive until removed.
  mPlaying.insert(instance);
}

void TSoundManager::StopSound(const std::shared_ptr<TSound>& sound, float fade) {
  if (!sound) return;
  TMutexLock lock(mLock);
  for (auto it = mPlaying.begin(); it != mPlaying.end();) {
    const std::shared_ptr<TSoundInstance>& instance = *it;
    // Skips other sounds' instances. A fading stop also skips instances already fading out, so the
    // first fade keeps its timing.
    if (instance->GetOwner() != sound || (instance->IsStopping() && fade != 0)) {
      ++it;
      continue;
    }
    instance->MarkStopping();
    // The source is stopped directly, bypassing TSoundInstance::Stop, which is why MarkStopping
    // comes first.
    instance->GetSource().Stop(fade);
    // With a fade, the instance stays in the set until its source reports stopped and Service
    // removes it; fade 0 removes it now.
    it = fade == 0 ? mPlaying.erase(it) : std::next(it);
  }
}

void TSoundManager::StopAll() {
  TMutexLock lock(mLock);
  for (const auto& instance : mPlaying) {
    // Every instance is cut off at once. Instances held elsewhere stay alive, stopped.
    instance->MarkStopping();
    instance->GetSource().Stop(0);
  }
  mPlaying.clear();
}

void TSoundManager::SetPaused(bool paused) {
  // Asking for the current state again does nothing.
  if (paused == mPaused) return;
  mPaused = paused;
  TMutexLock lock(mLock);
  for (const auto& instance : mPlaying) {
    if (instance->IsStopping()) {
      // A sound fading out to its end ends now; the next pass removes it.
      if (paused) instance->GetSource().Stop(0);
      continue;
    }
    // Each instance applies the global pause only when it is not paused on its own.
    instance->SetGloballyPaused(paused);
  }
}

void TSoundManager::QueueEvent(const TSoundEvent& event) {
  TMutexLock lock(mEventLock);
  mEvents.push_back(event);
}

void TSoundManager::DispatchEvents() {
  mEventLock.Lock();
  // Records put back for a later pass are not seen again in this one.
  for (std::size_t n = mEvents.size(); n > 0 && !mEvents.empty(); --n) {
    TSoundEvent event = std::move(mEvents.front());
    mEvents.pop_front();
    // The listener runs with no queue lock held, since nothing else may be taken under that lock.
    // This also lets QueueEvent below take it.
    mEventLock.Unlock();
    // Events whose instance has lost its owner, or whose listener is null, are dropped.
    if (event.instance && event.instance->GetOwner() && event.listener != nullptr) {
      // dueTime 0 fires at once. Otherwise the event waits for the instance clock. For example,
      // with dueTime 2500 at clock 1800 the event is queued again for a later call.
      if (event.dueTime == 0) {
        event.listener->OnSoundDoneDeferred(event.instance);
      } else if (event.instance->GetTime() < event.dueTime) {
        QueueEvent(event);
      } else {
        event.listener->OnSoundDoneDeferredTimed(event.instance);
      }
    }
    // Releasing the instance may destroy it, so the record is reset before the queue lock is
    // retaken.
    event = TSoundEvent();
    mEventLock.Lock();
  }
  mEventLock.Unlock();
}

int TSoundManager::GetPlayingCount() {
  TMutexLock lock(mLock);
  return static_cast<int>(mPlaying.size());
}

bool TSoundManager::IsPlaying(const std::shared_ptr<TSoundInstance>& instance) {
  TMutexLock lock(mLock);
  // The set compares pointers, so only that exact instance counts.
  return mPlaying.count(instance) != 0;
}

void TSoundManager::Service() {
  TMutexLock lock(mLock);
  for (auto it = mPlaying.begin(); it != mPlaying.end();) {
    const std::shared_ptr<TSoundInstance>& instance = *it;
    // Done means the source's own recorded state is stopped.
    if (instance->IsDonePlaying()) {
      // Dropping the set's reference may destroy the instance and its
      // OpenAL objects here, on the sound thread.
      it = mPlaying.erase(it);
      continue;
    }
    TSoundSource& source = instance->GetSource();
    // The gain is re-applied on every pass. This is also what moves the gain along a running fade.
    source.SetGroupGain(GetEffectiveVolumeLocked(instance->GetGroup()));
    // Update steps fades, refills streams and restarts a stream that ran dry.
    source.Update();
    ++it;
  }
}

}  // namespace VK50
