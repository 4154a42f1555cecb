// The game's sound controller: the current scene's ambients (looped, or
// repeated at random intervals) and musics, their fades when the player moves
// between scenes, the voice-over duck, the player's sound and music levels,
// the silence during movies, and sounds started by name so that they can be
// stopped by name.
//
// One controller exists at a time (the global pointer, Get); the game's start
// makes it and its shutdown destroys it. It is a 20 ms animation task in the
// platform's task list, on application time; its steps read a game timer, so
// they stand still while the game is paused or inactive.
//
// The scene tables come from Lua scripts run in the GUI script's state
// (LevelSounds.cpp): "scripts/base/common/default_sounds.lua", then the
// level's or the scene's "sounds.lua", which set "Ambients"/"Musics" (or
// "ISpyAmbients"/"ISpyMusics" for a scene whose name contains "ISpy") and may
// define "<scene>_SoundsInit".
//
// Rules: main thread only. The sound manager must outlive the controller
// (shutdown destroys the controller first). The class name keeps its
// historical spelling: scripts and save data never see it, but callers do.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/foundation/TString.h"
#include "core/foundation/TTask.h"
#include "game/base/TGameTimer.h"

namespace VK50 {
class TSound;
class TSoundInstance;
}  // namespace VK50

class TSoundContoller : public VK50::TAnimTask {
 public:
  struct TSceneAmbient {
    VK50::TString name;
    std::shared_ptr<VK50::TSound> sound;
    std::shared_ptr<VK50::TSoundInstance> instance;
    bool enabled = false;
    float period = 0;  // 0: looped
    float volume = 1;
    bool periodic = false;
    float countdown = 0;  // seconds until a periodic ambient plays again
    int group = 1;
  };

  struct TSceneMusic {
    VK50::TString name;
    std::shared_ptr<VK50::TSound> sound;
    std::shared_ptr<VK50::TSoundInstance> instance;
    bool keep = true;  // survives the current morph
    bool morphing = false;
    float volume = 1;
    float startVolume = 0;
    float targetVolume = 0;
    float elapsed = 0;
    float duration = 0;
  };

  static constexpr int kMaxMusics = 48;
  // Every duck ramp takes this long.
  static constexpr float kDuckRampSeconds = 0.4f;

  // Makes and schedules the controller when none exists.
  static void Create();
  // The controller, made first when none exists.
  static TSoundContoller* GetInstance();
  // The controller, or null.
  static TSoundContoller* Get() { return sInstance; }
  // Stops the sounds of its ambients and musics at once, unschedules the
  // controller and deletes it (during a pass of the platform's task list,
  // the list deletes it at its next run); nothing without one.
  static void Destroy();
  // Destroy, stop every sound of the manager, then a fresh controller.
  static void KillSounds();

  // A destroyed controller still in the task list is due at once and ends.
  bool IsDue(int phase) override;
  bool Run() override;
  // The animation step: duck, musics, ambients.
  bool Animate() override;

  // The live sound started earlier under the name, else the sound of the
  // name; plays it. Null when there is no such sound.
  std::shared_ptr<VK50::TSoundInstance> PlaySound(const VK50::TString& name, bool looping, float fade);
  // Stops the sound started under the name; false when there is none alive.
  bool StopSound(const VK50::TString& name, float fade);
  // Ramps the duck factor to target (clamped to 0..1) and holds it for hold
  // seconds from now, then back to 1.
  void Duck(float target, float hold);

  // False when the sound file is missing; an ambient already present only
  // takes the new volume and is enabled again.
  bool AddSceneAmbient(const VK50::TString& name, float period, float volume, float phase, int group);
  // Starts the first ambient of the name that is not playing.
  bool PlaySceneAmbient(const VK50::TString& name, float fade);
  void SetSceneAmbientVolume(const VK50::TString& name, float volume);
  void RemoveSceneAmbient(const VK50::TString& name, float fade);
  // Starts a music, or swells one already present back to full volume.
  void AddSceneMusic(const VK50::TString& name, float fade);

  // "SoundsFadeIn": runs the scene's sound scripts, reads its tables, calls
  // its init function, starts what is due and one of its musics.
  bool LoadSceneSounds(const VK50::TString& scene, float fade);
  // "SoundsMorph": moves to the scene's sounds, keeping what both share. A
  // null scene only fades the current sounds out.
  void MorphSounds(const VK50::TString* scene, float fadeOut, float fadeIn);
  // "SoundsFadeOut": fades everything out and empties both lists.
  bool FadeOutSounds(float fade);
  // "AmbientsFadeOut": fades the musics and the group-1 ambients out.
  bool FadeOutAmbients(float fade);

  // The manager's volume of the group from the player's level and the
  // factors; groups 0 and 2 are set together (the effect level also drives
  // movie sound).
  void SetGroupVolume(int group, float volume);
  // The player's "soundlevel" and "musiclevel" to groups 0 and 1; nothing
  // without a controller.
  static void ApplyUserVolumes();
  // Groups 0 and 1 silent, group 2 kept, until ApplyUserVolumes.
  static void MuteForMovie();
  // Fades the manager's master volume in or out over the seconds.
  static void StartMasterFade(bool fadeIn, float seconds);

  float GetDuck() const { return mDuck; }
  const std::vector<TSceneAmbient>& GetAmbients() const { return mAmbients; }
  const std::vector<TSceneMusic>& GetMusics() const { return mMusics; }
  const std::vector<VK50::TString>& GetMusicNames() const { return mMusicNames; }
  float GetLevelFactor(int group) const;
  float GetSettingFactor(int group) const;

  TSoundContoller(const TSoundContoller&) = delete;
  TSoundContoller& operator=(const TSoundContoller&) = delete;

 private:
  TSoundContoller();
  ~TSoundContoller() override;

  void StepMusics(float seconds);
  void StepAmbients(float seconds);
  // Starts an ambient now (looped unless periodic), at duck x volume.
  void StartAmbient(TSceneAmbient& ambient, float fade);
  // Level sound tables (LevelSounds.cpp).
  bool RunSceneScripts(const VK50::TString& scene);
  void ReadMusicTable(const VK50::TString& scene);
  void ReadAmbientTable(const VK50::TString& scene);
  void CallSceneInit(const VK50::TString& scene);

  static TSoundContoller* sInstance;

  std::vector<TSceneAmbient> mAmbients;
  std::vector<VK50::TString> mMusicNames;
  std::vector<TSceneMusic> mMusics;
  TGameTimer mTimer;
  float mDuckFrom = 1;
  float mDuckTo = 1;
  float mDuck = 1;
  float mHold = 0;
  float mRampElapsed = 0;
  std::map<VK50::TString, std::weak_ptr<VK50::TSound>> mSoundsByName;
  std::map<int, float> mLevelFactors;
  std::map<int, float> mSettingFactors;
  bool mDead = false;
};

// The master fade's step, run by the game frame with its seconds.
void UpdateMasterFade(float seconds);

// "?group=1" when the GUI script's "PlaySoundType" is 1 or 2, else
// "?group=0"; sets "PlaySoundType" back to 0.
VK50::TString GetPlaySoundTypeOption();

// A random interval for a period: p to 1.1 p seconds, from a generator seeded
// with the application time.
float RandomSoundInterval(float period);

// "Audio_KillSounds" and "Audio_IsDeviceAvailable".
void Audio_KillSounds();
bool Audio_IsDeviceAvailable();
