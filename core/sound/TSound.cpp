#include "core/sound/TSound.h"

#include <map>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"

namespace VK50 {

namespace {

// Sounds by key, held weakly: an entry never keeps a sound alive.
TMutex& RegistryLock() {
  static TMutex* lock = new TMutex;
  return *lock;
}

std::map<TString, std::weak_ptr<TSound>>& Registry() {
  static auto* registry = new std::map<TString, std::weak_ptr<TSound>>;
  return *registry;
}

std::shared_ptr<TSound> FindSound(const TString& key) {
  TMutexLock lock(RegistryLock());
  const auto found = Registry().find(key);
  return found == Registry().end() ? nullptr : found->second.lock();
}

void RegisterSound(const TString& key, const std::shared_ptr<TSound>& sound) {
  TMutexLock lock(RegistryLock());
  Registry()[key] = sound;
}

}  // namespace

TSound::TSound(const TString& fileName, int group, bool inMemory)
    : mGroup(group), mFileName(fileName), mInMemory(inMemory) {}

std::shared_ptr<TSound> TSound::GetSound(const TString& name, bool loadNow) {
  if (!name.HasText()) return nullptr;
  TString key = name;
  key.ToLower();
  TString base = key;
  int group = 0;
  bool inMemory = false;
  const int options = key.FindChar('?');
  if (options >= 0) {
    const int groupAt = key.Find("group=", TString::kIndexAfter, options);
    if (groupAt >= 0) group = key.ToInt(groupAt);
    inMemory = key.Find("inmemory", 0, options) >= 0;
    base = key.Substring(0, options);
  }
  if (std::shared_ptr<TSound> found = FindSound(key)) return found;

  const TString file = TSoundDataSource::FindSoundFile(base);
  if (!file.HasText()) return nullptr;
  auto sound = std::make_shared<TSound>(file, group, inMemory);
  RegisterSound(key, sound);
  sound->RequestLoad(loadNow);
  return sound;
}

void TSound::RequestLoad(bool wait) {
  SetLoadState(kNotLoaded);
  (void)wait;
  SetLoadState(Process() ? kLoaded : kFailed);
}

bool TSound::Process() {
  std::shared_ptr<TSoundDataSource> source = TSoundDataSource::Create(mFileName, !mInMemory);
  if (!source) {
    Log(FormatString("TSound Loader: No valid sound file found: %s", mFileName));
    return false;
  }
  TMutexLock lock(mLock);
  mDataSource = std::move(source);
  return true;
}

std::shared_ptr<TSoundDataSource> TSound::GetDataSource() {
  TMutexLock lock(mLock);
  return mDataSource;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool looping, float fade) {
  if (GetLoadState() == kNotLoaded) LoadNow();
  if (GetLoadState() != kLoaded) return nullptr;
  auto instance = std::make_shared<TSoundInstance>(shared_from_this(), looping);
  instance->AttachSource();
  TSoundManager* manager = TSoundManager::GetInstance();
  instance->SetGroupGain(manager != nullptr ? manager->GetEffectiveVolume(mGroup) : 1.0f);
  instance->SetGloballyPaused(manager != nullptr && manager->IsPaused());
  if (!instance->IsGloballyPaused()) instance->GetSource().Play(fade);
  instance->SetPaused(false, 0);
  instance->RestartClock();
  if (manager != nullptr) manager->AddInstance(instance);
  return instance;
}

void TSound::Stop(float fade) {
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->StopSound(shared_from_this(), fade);
}

float TSound::GetLength() {
  if (GetLoadState() == kNotLoaded) LoadNow();
  const std::shared_ptr<TSoundDataSource> source = GetDataSource();
  return source ? source->GetLength() : 0.0f;
}

}  // namespace VK50
