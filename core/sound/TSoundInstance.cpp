/*
 * Carries out an instance's stop, pause, looping and volume requests on its TSoundSource and keeps
 * the instance clock in step under the source's lock. The two pause flags meet in ApplyPause,
 * which runs only when the other flag is clear. So the source is paused once when either flag is
 * set, and resumed only when both are clear. Once the instance is stopping, both pause paths only
 * cut its fade short.
 */
#include "core/sound/TSoundInstance.h"

#include "core/sound/TSound.h"

namespace VK50 {

TSoundInstance::TSoundInstance(std::shared_ptr<TSound> owner, bool looping)
    : mLooping(looping), mClock(TClock::Create()), mOwner(std::move(owner)) {
  // mGroup is a copy read only when the instance has no owner.
  if (mOwner) mGroup = mOwner->GetGroup();
  mSource = std::make_unique<TSoundSource>(looping, mClock, mOwner ? mOwner->GetDataSource() : nullptr, mOwner);
}

TSoundInstance::~TSoundInstance() {
  mSource.reset();
  mOwner.reset();
  mClock.reset();
}

int TSoundInstance::GetGroup() const { return mOwner ? mOwner->GetGroup() : mGroup; }

bool TSoundInstance::IsDonePlaying() { return mSource->IsStopped(); }

void TSoundInstance::Stop(float fade) {
  // A second fading stop keeps the fade already running. A stop with fade 0 always goes through
  // and ends any fade at once.
  if (mStopping && fade != 0) return;
  mStopping = true;
  mSource->Stop(fade);
}

void TSoundInstance::ApplyPause(bool paused, float fade) {
  // The source is itself lockable; holding it makes the source change and the clock change one
  // step against a fade ending on the sound thread.
  TMutexLock lock(*mSource);
  mSource->SetPaused(paused, fade);
  if (paused) {
    mClock->Pause();
  } else {
    mClock->Start();
  }
}

void TSoundInstance::SetPaused(bool paused, float fade) {
  if (mStopping) {
    // A stopping instance ignores pause state; a pause request ends its fade-out now.
    if (paused) mSource->Stop(0);
    return;
  }
  if (paused == mPaused) return;
  mPaused = paused;
  // While a global pause is in force the flag is only recorded. Lifting the global pause later
  // applies nothing if this flag still says paused.
  if (!mGloballyPaused) ApplyPause(paused, fade);
}

void TSoundInstance::SetGloballyPaused(bool paused) {
  if (mStopping) {
    if (paused) mSource->Stop(0);
    return;
  }
  if (paused == mGloballyPaused) return;
  mGloballyPaused = paused;
  // Global pauses and resumes never fade.
  if (!mPaused) ApplyPause(paused, 0);
}

void TSoundInstance::SetLooping(bool looping) {
  if (looping == mLooping) return;
  mLooping = looping;
  mSource->SetLooping(looping);
}

void TSoundInstance::AttachSource() { mSource->SetInstance(weak_from_this()); }

void TSoundInstance::SetVolume(float volume) { mSource->SetVolume(volume); }

void TSoundInstance::SetGroupGain(float gain) { mSource->SetGroupGain(gain); }

int TSoundInstance::GetTime() {
  TMutexLock lock(*mSource);
  return mClock->GetTime();
}

void TSoundInstance::RestartClock() {
  TMutexLock lock(*mSource);
  mClock->Stop();
  mClock->Start();
}

}  // namespace VK50
