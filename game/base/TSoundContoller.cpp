/*
 * Runs scene music and ambient sounds as a periodic animation task. Scene scripts name musics and
 * ambients; LoadSceneSounds reads and starts them, and MorphSounds switches scenes by disabling
 * everything, loading the new scene, then fading out whatever it did not take back. Each Animate
 * pass moves the duck ramp, advances music fades and restarts periodic or looping ambients,
 * scaling every volume by mDuck. One controller lives in sInstance, made by Create and removed by
 * Destroy; the Lua functions reach it through Get. Group volumes are the user's level times
 * per-group level and setting factors.
 */
#include "game/base/TSoundContoller.h"

#include <algorithm>

#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TMersenneTwister.h"
#include "core/foundation/TPrefsDB.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaStack.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundManager.h"
#include "game/base/TSettings.h"

using VK50::TSound;
using VK50::TSoundInstance;
using VK50::TSoundManager;
using VK50::TString;

// Null between Destroy and the next Create or GetInstance.
TSoundContoller* TSoundContoller::sInstance = nullptr;

namespace {

// A single process-wide master-volume fade stepped by UpdateMasterFade; StartMasterFade replaces
// any fade in progress.
struct TMasterFade {
  float direction = 0;  // 1 in, -1 out, 0 none
  float duration = 0;
  float elapsed = 0;
};

TMasterFade sMasterFade;

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Unless the instance already fades out and the fade is not 0, it stops with
// the fade; the caller's reference is dropped either way.
void StopInstance(std::shared_ptr<TSoundInstance>& instance, float fade) {
  if (instance == nullptr) return;
  instance->Stop(fade);
  instance.reset();
}

void SetInstanceVolume(const std::shared_ptr<TSoundInstance>& instance, float volume) {
  if (instance != nullptr) instance->SetVolume(volume);
}

// Lua SoundsMorph(scene, fadeOut, fadeIn): a nil or missing scene passes null, so nothing new
// loads and the current sounds only fade out; missing fades read as 0.
int SoundsMorph(lua_State* state) {
  TSoundContoller* controller = TSoundContoller::Get();
  if (controller == nullptr) return 0;
  const bool hasScene = !lua_isnoneornil(state, 1);
  const TString scene = VK50::LuaUtils::ToString(state, 1);
  const float fadeOut = static_cast<float>(lua_tonumber(state, 2));
  const float fadeIn = static_cast<float>(lua_tonumber(state, 3));
  controller->MorphSounds(hasScene ? &scene : nullptr, fadeOut, fadeIn);
  return 0;
}

// With no controller there is nothing to fade, so both fade-outs report success; SoundsFadeIn
// instead reports failure, since nothing can load.
bool SoundsFadeOut(float fade) {
  TSoundContoller* controller = TSoundContoller::Get();
  return controller == nullptr || controller->FadeOutSounds(fade);
}

bool AmbientsFadeOut(float fade) {
  TSoundContoller* controller = TSoundContoller::Get();
  return controller == nullptr || controller->FadeOutAmbients(fade);
}

bool SoundsFadeIn(TString scene, float fade) {
  TSoundContoller* controller = TSoundContoller::Get();
  return controller != nullptr && controller->LoadSceneSounds(scene, fade);
}

// Without a GUI script the four Lua names stay unbound.
void RegisterControllerFunctions() {
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  VK50::TLuaBinder bind(state);
  bind("SoundsMorph", &SoundsMorph);
  bind("SoundsFadeOut", &SoundsFadeOut);
  bind("AmbientsFadeOut", &AmbientsFadeOut);
  bind("SoundsFadeIn", &SoundsFadeIn);
}

}  // namespace

namespace {

// Each draw seeds a fresh generator with the application time, so two draws
// in the same millisecond are equal.
int RandomRangeNow(int lo, int hi) {
  std::int32_t now = 0;
  GetAppTime(now);
  VK50::TMersenneTwister generator;
  generator.Seed(static_cast<std::uint32_t>(now));
  return VK50::RandomRange(generator, lo, hi);
}

}  // namespace

// The result is period plus up to a tenth of it: for period 20, r is drawn from 0..2000 and
// divided by 1000, giving 20 to 22 seconds. Period 0 always gives 0.
float RandomSoundInterval(float period) {
  const int r = RandomRangeNow(0, VK50::TruncateToInt32(period * 100));
  return period + static_cast<float>(r) / 1000.0f;
}

TSoundContoller::TSoundContoller() : VK50::TAnimTask(nullptr) {
  RegisterControllerFunctions();
  // Groups 0 to 2 start at factor 1; the "musicVolumeFactor" setting scales only group 1 and is
  // clamped to 0..1.
  for (int group = 0; group <= 2; ++group) {
    mLevelFactors[group] = 1.0f;
    mSettingFactors[group] = 1.0f;
  }
  const TString factor = VK50::GetSetting("musicVolumeFactor", "");
  if (factor.HasText()) mSettingFactors[1] = Clamp01(factor.ToFloat());
  SetPeriod(20);
  // The platform's task list runs this task; Destroy either removes it from the list or marks it
  // dead.
  if (VK50::TPlatform* platform = VK50::TApplication::GetPlatform()) platform->AddTask(this);
}

TSoundContoller::~TSoundContoller() = default;

void TSoundContoller::Create() {
  // Repeated calls keep the existing controller.
  if (sInstance != nullptr) return;
  sInstance = new TSoundContoller;
  VK50::RecordStep("TSoundContoller");
}

TSoundContoller* TSoundContoller::GetInstance() {
  Create();
  return sInstance;
}

void TSoundContoller::Destroy() {
  TSoundContoller* controller = sInstance;
  if (controller == nullptr) return;
  // Scene sounds stop at once (fade 0) through the manager before their records are cleared.
  if (TSoundManager* manager = TSoundManager::GetInstance()) {
    for (TSceneAmbient& ambient : controller->mAmbients) {
      if (ambient.sound != nullptr) manager->StopSound(ambient.sound, 0);
    }
    for (TSceneMusic& music : controller->mMusics) {
      if (music.sound != nullptr) manager->StopSound(music.sound, 0);
    }
  }
  controller->mAmbients.clear();
  controller->mMusics.clear();
  // Cleared before the controller goes, so Get answers null from here on, including while a dead
  // controller still sits in the list.
  sInstance = nullptr;
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  VK50::TTaskList* tasks = platform != nullptr ? &platform->GetTaskList() : nullptr;
  if (tasks != nullptr && tasks->IsRunning()) {
    // Inside the list's pass (a script killing the sounds): a task taken out
    // now would stay linked to the pass's end under its address, which the
    // next controller may reuse. The list deletes it at its next run instead.
    controller->mDead = true;
  } else {
    // Taken back from the list, which then never deletes it.
    if (tasks != nullptr) tasks->RemoveTask(controller);
    delete controller;
  }
  VK50::RecordStep("TSoundContoller::Destroy");
}

// A dead controller is always due, and its Run answers false without animating; that is the run at
// which the list deletes it.
bool TSoundContoller::IsDue(int phase) { return mDead || VK50::TAnimTask::IsDue(phase); }

bool TSoundContoller::Run() { return !mDead && VK50::TAnimTask::Run(); }

// Destroy first empties the scene lists, StopAll then stops every other sound, and Create makes a
// fresh controller with no scene, registering the Lua functions again.
void TSoundContoller::KillSounds() {
  Destroy();
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->StopAll();
  Create();
}

bool TSoundContoller::Animate() {
  const float seconds = mTimer.GetDelta();
  if (!IsGameActive()) return true;
  // While mHold is above 0, mDuck ramps linearly from mDuckFrom to mDuckTo over kDuckRampSeconds.
  // When the hold runs out below 1, Duck(1, kDuckRampSeconds) ramps back up from wherever mDuck
  // stands, so a hold shorter than the ramp never reaches its target. At 1, both ends are pinned
  // to the current value.
  if (mHold > 0) {
    mHold -= seconds;
    mRampElapsed += seconds;
    const float t = Clamp01(mRampElapsed / kDuckRampSeconds);
    mDuck = mDuckFrom + (mDuckTo - mDuckFrom) * t;
  } else if (mDuck < 1.0f) {
    Duck(1.0f, kDuckRampSeconds);
  } else {
    mHold = 0;
    mDuckFrom = mDuckTo = mDuck;
  }
  StepMusics(seconds);
  StepAmbients(seconds);
  return true;
}

void TSoundContoller::StepMusics(float seconds) {
  for (auto it = mMusics.begin(); it != mMusics.end();) {
    TSceneMusic& music = *it;
    if (music.instance == nullptr) {
      ++it;
      continue;
    }
    // Fades are linear: start 0.2, target 1, duration 2, after 0.5 s t is 0.25 and the volume is
    // 0.4. A duration of 0 ends on the first pass, so no division by zero occurs. A fade ending at
    // target 0 stops the music and erases its entry.
    if (music.morphing) {
      music.elapsed += seconds;
      if (music.elapsed >= music.duration) {
        music.morphing = false;
        music.elapsed = music.duration;
        if (music.targetVolume == 0) {
          music.instance->MarkStopping();
          music.instance->GetSource().Stop(0);
          it = mMusics.erase(it);
          continue;
        }
        music.volume = music.targetVolume;
      } else {
        const float t = music.elapsed / music.duration;
        music.volume = (1 - t) * music.startVolume + t * music.targetVolume;
      }
    }
    // Applied on every pass, so a duck change reaches the music even when no fade is running.
    music.instance->SetVolume(music.volume * mDuck);
    ++it;
  }
}

void TSoundContoller::StepAmbients(float seconds) {
  for (TSceneAmbient& ambient : mAmbients) {
    // Reapplied each pass so duck changes reach every ambient instance still held.
    SetInstanceVolume(ambient.instance, mDuck * ambient.volume);
    if (!ambient.enabled || ambient.sound == nullptr) continue;
    // Periodic ambients fire a one-shot each time the countdown reaches 0 and then draw a new
    // interval; looping ones restart only when no instance is held.
    if (ambient.periodic) {
      ambient.countdown -= seconds;
      if (ambient.countdown <= 0) {
        // The previous instance plays on to its end.
        ambient.instance = ambient.sound->Play(false, 0);
        SetInstanceVolume(ambient.instance, mDuck * ambient.volume);
        ambient.countdown = RandomSoundInterval(ambient.period);
      }
    } else if (ambient.instance == nullptr) {
      ambient.instance = ambient.sound->Play(true, 0);
      SetInstanceVolume(ambient.instance, mDuck * ambient.volume);
    }
  }
}

void TSoundContoller::StartAmbient(TSceneAmbient& ambient, float fade) {
  // Only non-periodic ambients loop; the countdown is drawn anew, so a periodic one next fires one
  // interval after this start.
  ambient.instance = ambient.sound->Play(!ambient.periodic, fade);
  SetInstanceVolume(ambient.instance, mDuck * ambient.volume);
  ambient.countdown = RandomSoundInterval(ambient.period);
}

// The cache holds weak pointers: a name is reused while the sound is still alive elsewhere, and is
// otherwise loaded again and recorded.
std::shared_ptr<TSoundInstance> TSoundContoller::PlaySound(const TString& name, bool looping, float fade) {
  std::shared_ptr<TSound> sound;
  auto found = mSoundsByName.find(name);
  if (found != mSoundsByName.end()) sound = found->second.lock();
  if (sound == nullptr) sound = TSound::GetSound(name, false);
  if (sound == nullptr) return nullptr;
  mSoundsByName[name] = sound;
  return sound->Play(looping, fade);
}

// Only names played through PlaySound and still alive are found; the whole sound stops and the
// name is forgotten.
bool TSoundContoller::StopSound(const TString& name, float fade) {
  auto found = mSoundsByName.find(name);
  if (found == mSoundsByName.end()) return false;
  std::shared_ptr<TSound> sound = found->second.lock();
  if (sound == nullptr) return false;
  sound->Stop(fade);
  mSoundsByName.erase(found);
  return true;
}

void TSoundContoller::Duck(float target, float hold) {
  mDuckTo = Clamp01(target);
  mDuckFrom = mDuck;
  mHold = hold;
  mRampElapsed = 0;
}

// A known name is re-enabled with the new volume without reloading; a known name whose sound
// failed to load answers false.
bool TSoundContoller::AddSceneAmbient(const TString& name, float period, float volume, float phase, int group) {
  for (TSceneAmbient& ambient : mAmbients) {
    if (!(ambient.name == name)) continue;
    if (ambient.sound == nullptr) return false;
    SetInstanceVolume(ambient.instance, mDuck * volume);
    ambient.enabled = true;
    ambient.volume = volume;
    return true;
  }
  // Period 0 makes a looping streamed ambient; any other period loads the sound in memory.
  const TString file = period == 0 ? TString::Printf("audio/ambients/%s.ogg?group=%d", name.Data(), group)
                                   : TString::Printf("audio/ambients/%s.ogg?inmemory?group=%d", name.Data(), group);
  std::shared_ptr<TSound> sound = TSound::GetSound(file, false);
  if (sound == nullptr) return false;
  TSceneAmbient ambient;
  ambient.name = name;
  ambient.sound = sound;
  ambient.enabled = true;
  ambient.group = group;
  const float length = sound->GetLength();
  ambient.periodic = period != 0;
  // A period never drops below 1.5 times the sound's length: a 4-second sound with period 5 gets
  // 6.
  ambient.period = ambient.periodic ? std::max(period, 1.5f * length) : 0.0f;
  ambient.volume = volume;
  // With period 0 the countdown is 0, so LoadSceneSounds starts the ambient at once. A periodic
  // one without a phase waits at least its period before StepAmbients first plays it.
  ambient.countdown = phase > 0 ? phase : RandomSoundInterval(ambient.period);
  mAmbients.push_back(std::move(ambient));
  return true;
}

bool TSoundContoller::PlaySceneAmbient(const TString& name, float fade) {
  for (TSceneAmbient& ambient : mAmbients) {
    if (!(ambient.name == name)) continue;
    // An ambient that is already playing is not restarted.
    if (ambient.instance != nullptr) return true;
    if (ambient.sound == nullptr) return false;
    StartAmbient(ambient, fade);
    return true;
  }
  return false;
}

void TSoundContoller::SetSceneAmbientVolume(const TString& name, float volume) {
  for (TSceneAmbient& ambient : mAmbients) {
    if (!(ambient.name == name)) continue;
    ambient.volume = Clamp01(volume);
    SetInstanceVolume(ambient.instance, ambient.volume * mDuck);
    return;
  }
}

// Every entry with this name is stopped and removed.
void TSoundContoller::RemoveSceneAmbient(const TString& name, float fade) {
  for (auto it = mAmbients.begin(); it != mAmbients.end();) {
    if (it->name == name) {
      StopInstance(it->instance, fade);
      it = mAmbients.erase(it);
    } else {
      ++it;
    }
  }
}

void TSoundContoller::AddSceneMusic(const TString& name, float fade) {
  for (TSceneMusic& music : mMusics) {
    if (!(music.name == name) || music.sound == nullptr) continue;
    // Marking keep stops MorphSounds from removing the music; it then fades from its current
    // volume up to full over fade.
    music.keep = true;
    music.morphing = true;
    music.startVolume = music.volume;
    music.targetVolume = 1.0f;
    music.elapsed = 0;
    music.duration = fade;
    return;
  }
  // Past kMaxMusics entries, new musics are ignored.
  if (static_cast<int>(mMusics.size()) >= kMaxMusics) return;
  std::shared_ptr<TSound> sound = TSound::GetSound(TString::Printf("audio/music/%s.ogg?group=1", name.Data()), false);
  if (sound == nullptr) return;
  TSceneMusic music;
  music.name = name;
  music.sound = sound;
  music.instance = sound->Play(true, fade);
  SetInstanceVolume(music.instance, 1.0f);
  mMusics.push_back(std::move(music));
}

bool TSoundContoller::LoadSceneSounds(const TString& scene, float fade) {
  // If the scene scripts fail, nothing is read. The scene init runs after both tables are read and
  // before the ambients due now (countdown at or below 0) are started.
  if (!RunSceneScripts(scene)) return false;
  ReadMusicTable(scene);
  ReadAmbientTable(scene);
  CallSceneInit(scene);
  for (TSceneAmbient& ambient : mAmbients) {
    if (ambient.enabled && ambient.countdown <= 0 && ambient.instance == nullptr && ambient.sound != nullptr) {
      StartAmbient(ambient, fade);
    }
  }
  if (!mMusicNames.empty()) {
    // One music is drawn from the whole list, indices 0 to size - 1.
    const int pick = RandomRangeNow(0, static_cast<int>(mMusicNames.size()) - 1);
    AddSceneMusic(mMusicNames[static_cast<std::size_t>(pick)], fade);
  }
  return true;
}

void TSoundContoller::MorphSounds(const TString* scene, float fadeOut, float fadeIn) {
  // Disabling everything first means only what the new scene adds again, through AddSceneAmbient
  // or AddSceneMusic, survives the morph.
  for (TSceneAmbient& ambient : mAmbients) ambient.enabled = false;
  for (TSceneMusic& music : mMusics) music.keep = false;
  if (scene != nullptr) LoadSceneSounds(*scene, fadeIn);
  for (auto it = mMusics.begin(); it != mMusics.end();) {
    if (!it->keep && it->instance != nullptr) {
      StopInstance(it->instance, fadeOut);
      it = mMusics.erase(it);
    } else {
      ++it;
    }
  }
  // Disabled ambients stay listed with their sound loaded, so a later scene can enable them again
  // without reloading.
  for (TSceneAmbient& ambient : mAmbients) {
    if (!ambient.enabled) StopInstance(ambient.instance, fadeOut);
  }
}

bool TSoundContoller::FadeOutSounds(float fade) {
  for (TSceneMusic& music : mMusics) StopInstance(music.instance, fade);
  mMusics.clear();
  for (TSceneAmbient& ambient : mAmbients) {
    if (ambient.instance == nullptr) continue;
    ambient.enabled = false;
    StopInstance(ambient.instance, fade);
  }
  mAmbients.clear();
  return true;
}

// Unlike FadeOutSounds, only musics and group-1 ambients stop, and the ambient entries are kept.
bool TSoundContoller::FadeOutAmbients(float fade) {
  for (TSceneMusic& music : mMusics) StopInstance(music.instance, fade);
  mMusics.clear();
  for (TSceneAmbient& ambient : mAmbients) {
    if (ambient.group != 1 || ambient.instance == nullptr) continue;
    ambient.enabled = false;
    StopInstance(ambient.instance, fade);
  }
  return true;
}

// Groups without an entry use factor 1.
float TSoundContoller::GetLevelFactor(int group) const {
  auto found = mLevelFactors.find(group);
  return found != mLevelFactors.end() ? found->second : 1.0f;
}

float TSoundContoller::GetSettingFactor(int group) const {
  auto found = mSettingFactors.find(group);
  return found != mSettingFactors.end() ? found->second : 1.0f;
}

void TSoundContoller::SetGroupVolume(int group, float volume) {
  TSoundManager* manager = TSoundManager::GetInstance();
  if (manager == nullptr) return;
  const auto apply = [&](int g) {
    manager->SetGroupVolume(g, volume * GetLevelFactor(g) * GetSettingFactor(g));
    manager->UpdateVolumes();
  };
  // Groups 0 and 2 move together, each with its own factors: volume 0.5 with both factors at 1
  // sets both groups to 0.5.
  if (group == 0 || group == 2) {
    apply(0);
    apply(2);
  } else {
    apply(group);
  }
}

void TSoundContoller::ApplyUserVolumes() {
  TSoundContoller* controller = sInstance;
  if (controller == nullptr) return;
  // Resetting the level factors undoes MuteForMovie. Without settings, the factors are reset but
  // no volume is applied.
  for (int group = 0; group <= 2; ++group) controller->mLevelFactors[group] = 1.0f;
  TSettings* settings = TSettings::Get();
  if (settings == nullptr) return;
  VK50::TPrefsDB* prefs = settings->GetPrefsDB();
  // The current user's levels (-2) use 500 when absent, and 0.001 scales them: 500 becomes 0.5.
  const int sound = prefs != nullptr ? prefs->GetInt("soundlevel", 500, -2) : 500;
  const int music = prefs != nullptr ? prefs->GetInt("musiclevel", 500, -2) : 500;
  controller->SetGroupVolume(0, static_cast<float>(sound) * 0.001f);
  controller->SetGroupVolume(1, static_cast<float>(music) * 0.001f);
}

void TSoundContoller::MuteForMovie() {
  TSoundContoller* controller = sInstance;
  TSoundManager* manager = TSoundManager::GetInstance();
  if (controller == nullptr || manager == nullptr) return;
  // Groups 0 and 1 go silent while group 2 keeps its current volume; ApplyUserVolumes restores all
  // three.
  const float factors[] = {0.0f, 0.0f, 1.0f};
  for (int group = 0; group <= 2; ++group) {
    controller->mLevelFactors[group] = factors[group];
    manager->SetGroupVolume(group, manager->GetGroupVolume(group) * factors[group]);
    manager->UpdateVolumes();
  }
}

void TSoundContoller::StartMasterFade(bool fadeIn, float seconds) {
  sMasterFade.direction = fadeIn ? 1.0f : -1.0f;
  sMasterFade.duration = seconds;
  sMasterFade.elapsed = 0;
}

void UpdateMasterFade(float seconds) {
  if (sMasterFade.direction == 0) return;
  sMasterFade.elapsed += seconds;
  // A fade of no length is done at once.
  float t = sMasterFade.duration > 0 ? sMasterFade.elapsed / sMasterFade.duration : 1.0f;
  // The direction is kept before the fade is ended, so the final step still writes the end volume.
  const float direction = sMasterFade.direction;
  if (t > 1 || sMasterFade.duration <= 0) {
    t = 1;
    sMasterFade.direction = 0;
  }
  if (TSoundManager* manager = TSoundManager::GetInstance()) {
    manager->SetMasterVolume(direction > 0 ? t : 1 - t);
  }
}

TString GetPlaySoundTypeOption() {
  int group = 0;
  if (VK50::TScript* script = VK50::GetGuiScript()) {
    // The global is reset after each read, so a type applies to one sound only; types 1 and 2 map
    // to group 1 and all others to group 0.
    const int type = VK50::TruncateToInt32(script->GetGlobalNumber("PlaySoundType"));
    script->SetGlobalNumber("PlaySoundType", 0);
    if (type == 1 || type == 2) group = 1;
  }
  return TString::Printf("?group=%d", group);
}

void Audio_KillSounds() {
  VK50::RecordStep("Audio_KillSounds");
  TSoundContoller::KillSounds();
}

bool Audio_IsDeviceAvailable() {
  // False when there is no sound manager.
  TSoundManager* manager = TSoundManager::GetInstance();
  return manager != nullptr && manager->IsDeviceAvailable();
}
