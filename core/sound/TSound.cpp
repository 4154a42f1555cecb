/*
 * Turns a sound name into a shared, registered TSound and plays it. GetSound lower-cases the name
 * and reads its options, then looks the whole key up in the asset manager. On a miss it finds the
 * file, registers a new sound and asks for its load. Process later builds the data source on the
 * loader thread and publishes it under mLock, and GetDataSource hands it out under the same lock.
 * Play and GetLength load at once when no load was ever requested. Play then makes an instance,
 * gives it the group's gain and the manager's pause state, and adds it to the manager's playing
 * set.
 */
#include "core/sound/TSound.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/render/AssetKinds.h"
#include "core/render/TAssetManager.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"

namespace VK50 {

TSound::TSound(const TString& fileName, int group, bool inMemory)
    : mGroup(group), mFileName(fileName), mInMemory(inMemory) {}

std::shared_ptr<TSound> TSound::GetSound(const TString& name, bool loadNow) {
  // An empty name gives null before any lookup or file search.
  if (!name.HasText()) return nullptr;
  TString key = name;
  key.ToLower();
  TString base = key;
  int group = 0;
  bool inMemory = false;
  const int options = key.FindChar('?');
  if (options >= 0) {
    // The search starts at the '?', and kIndexAfter points just past "group=", so ToInt reads the
    // digits there; e.g. "boom?group=2" gives group 2 and base "boom", while "boom.ogg?inmemory"
    // gives inMemory true and group 0.
    const int groupAt = key.Find("group=", TString::kIndexAfter, options);
    if (groupAt >= 0) group = key.ToInt(groupAt);
    inMemory = key.Find("inmemory", 0, options) >= 0;
    // Only base is handed to FindSoundFile; the key keeps the options.
    base = key.Substring(0, options);
  }
  TAssetManager* assets = GetAssetManager();
  if (assets != nullptr) {
    // A hit under the full key returns the existing sound without touching the file system or
    // starting another load.
    if (std::shared_ptr<TSound> found = AssetCast<TSound>(assets->FindAsset(key))) return found;
  }

  const TString file = TSoundDataSource::FindSoundFile(base);
  // When no file matches, nothing is made or registered, so a later call for the same name
  // searches again.
  if (!file.HasText()) return nullptr;
  auto sound = std::make_shared<TSound>(file, group, inMemory);
  // Registered before the load is requested, so the next GetSound of this key finds the object
  // even while its load is still queued.
  if (assets != nullptr) assets->RegisterAsset(key, false, sound);
  sound->RequestLoad(loadNow);
  return sound;
}

void RegisterSoundKind() {
  // The maker passes false, so sounds made through the asset kind are queued for the loader thread
  // rather than loaded at once.
  const TAssetMaker maker = [](const TString& name) -> std::shared_ptr<TAsset> {
    return TSound::GetSound(name, false);
  };
  SetAssetKind("ogg", maker);
  SetAssetKind("spx", maker);
}

bool TSound::Process() {
  // The data source streams from the open file unless the sound asked to be held in memory.
  std::shared_ptr<TSoundDataSource> source = TSoundDataSource::Create(mFileName, !mInMemory);
  if (!source) {
    Log(FormatString("TSound Loader: No valid sound file found: %s", mFileName));
    return false;
  }
  // The lock is taken only to publish the finished source, so the slow open does not block
  // GetDataSource.
  TMutexLock lock(mLock);
  mDataSource = std::move(source);
  return true;
}

std::shared_ptr<TSoundDataSource> TSound::GetDataSource() {
  TMutexLock lock(mLock);
  return mDataSource;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool looping, float fade) {
  // Only a load that was never requested is done here; a queued or running load is not waited for,
  // and the next check then answers null.
  if (GetLoadState() == kNotLoaded) LoadNow();
  if (GetLoadState() != kLoaded) return nullptr;
  auto instance = std::make_shared<TSoundInstance>(std::static_pointer_cast<TSound>(shared_from_this()), looping);
  // This must follow construction, because the instance's weak_from_this is empty until
  // make_shared has finished.
  instance->AttachSource();
  TSoundManager* manager = TSoundManager::GetInstance();
  // Without a manager the instance plays at full group gain.
  instance->SetGroupGain(manager != nullptr ? manager->GetEffectiveVolume(mGroup) : 1.0f);
  instance->SetGloballyPaused(manager != nullptr && manager->IsPaused());
  // Under a global pause the OpenAL source is never started. The SetPaused(false) after it is a
  // no-op, since the instance's own flag is already false. The clock restarts from 0 in both
  // cases.
  if (!instance->IsGloballyPaused()) instance->GetSource().Play(fade);
  instance->SetPaused(false, 0);
  instance->RestartClock();
  if (manager != nullptr) manager->AddInstance(instance);
  return instance;
}

void TSound::Stop(float fade) {
  // Without a manager there is no playing set, so nothing is stopped.
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->StopSound(std::static_pointer_cast<TSound>(shared_from_this()), fade);
}

float TSound::GetLength() {
  if (GetLoadState() == kNotLoaded) LoadNow();
  const std::shared_ptr<TSoundDataSource> source = GetDataSource();
  // A data source that is missing because loading failed or is still running gives a length of 0.
  return source ? source->GetLength() : 0.0f;
}

}  // namespace VK50
