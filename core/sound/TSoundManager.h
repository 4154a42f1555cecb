// The process-wide owner of audio output: the OpenAL device and context
// (TSoundManagerData), the master volume and one volume per sound group, the
// set of playing instances and the sound thread, which every 30 ms drops
// finished instances, re-applies each instance's gain and lets its source
// refill its stream and advance its fades.
//
// Groups are plain integers chosen by callers (0 effects, 1 music and voice,
// 2 movie sound); a group without a volume counts as 1.
//
// Rules:
// - One manager; start-up makes it last among the core objects and shutdown
//   deletes it after the renderer. Every operation but the service pass runs
//   on the main thread; DispatchEvents only there.
// - The manager's recursive lock guards the master volume, the group map and
//   the playing set; the sound thread holds it for a whole pass. Lock order:
//   the manager's lock, then a source's (TSoundSource.h). The event queue has
//   a lock of its own under which nothing else is taken, so a source may
//   queue its end notification while holding its own lock.
// - Without a device everything still runs: sources are made, every OpenAL
//   call fails quietly and nothing is heard.
#pragma once

#include <AL/alc.h>

#include <deque>
#include <map>
#include <memory>
#include <set>

#include "core/foundation/TGameState.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/TThread.h"

namespace VK50 {

class TSound;
class TSoundInstance;

// Told when a source ends. The immediate operation is called on the main
// thread when the source ends there; the deferred ones by DispatchEvents.
class TSoundListener {
 public:
  virtual ~TSoundListener() = default;
  virtual void OnSoundDone(const std::shared_ptr<TSoundInstance>& instance) = 0;
  virtual void OnSoundDoneDeferred(const std::shared_ptr<TSoundInstance>& instance) = 0;
  virtual void OnSoundDoneDeferredTimed(const std::shared_ptr<TSoundInstance>& instance) = 0;
};

struct TSoundEvent {
  std::shared_ptr<TSoundInstance> instance;
  TSoundListener* listener = nullptr;
  int dueTime = 0;  // ms on the instance's clock; 0 = none
};

// The OpenAL device and context.
class TSoundManagerData {
 public:
  TSoundManagerData();
  ~TSoundManagerData();

  // The live data; null before it is made and once it closed.
  static TSoundManagerData* GetInstance();

  // Opens the default device and a context and makes it current; false (with
  // a log line) when either fails.
  bool Open();
  // Reads the device's error; logs it and answers true when there is one.
  bool IsALCError();
  // Pauses all sound, then suspends the context (deactivation, device reset).
  void Suspend();
  // Processes the context again, then resumes all sound.
  void Resume();
  void Close();

  ALCdevice* GetDevice() const { return mDevice; }
  ALCcontext* GetContext() const { return mContext; }

  TSoundManagerData(const TSoundManagerData&) = delete;
  TSoundManagerData& operator=(const TSoundManagerData&) = delete;

 private:
  ALCdevice* mDevice = nullptr;
  ALCcontext* mContext = nullptr;
};

// The service thread: a pass over the playing set every 30 ms.
class TSoundThread : public TThread {
 public:
  ~TSoundThread() override;
  void Run(TThreadData* data) override;
};

class TSoundManager : public TMasterVolume {
 public:
  // Master 1, not paused; opens OpenAL and starts the sound thread.
  TSoundManager();
  // Ends the sound thread, stops every sound, closes OpenAL.
  ~TSoundManager();

  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  // The live manager, or null before start-up made it and after shutdown.
  static TSoundManager* GetInstance();

  bool IsDeviceAvailable() const;
  // Master x the group's volume (master alone for a group never set).
  float GetEffectiveVolume(int group);
  void SetGroupVolume(int group, float volume);
  // The group's own volume; the master volume for a group never set.
  float GetGroupVolume(int group);
  float GetMasterVolume() const override;
  void SetMasterVolume(float volume) override;
  // Re-applies the master and group volumes to every playing instance.
  void UpdateVolumes() override;
  void AddInstance(const std::shared_ptr<TSoundInstance>& instance);
  // Stops every playing instance of the sound; an instance already fading
  // out keeps its fade unless fade is 0.
  void StopSound(const std::shared_ptr<TSound>& sound, float fade);
  void StopAll();
  // Pauses or resumes every playing instance when the state changes;
  // pausing ends instances that fade out to stop.
  void SetPaused(bool paused);
  bool IsPaused() const { return mPaused; }
  void QueueEvent(const TSoundEvent& event);
  // Hands queued sound events to their listeners (main thread).
  void DispatchEvents();

  // The instances in the playing set.
  int GetPlayingCount();
  bool IsPlaying(const std::shared_ptr<TSoundInstance>& instance);

 private:
  friend class TSoundThread;

  // One pass of the sound thread, under the lock.
  void Service();
  float GetEffectiveVolumeLocked(int group) const;

  mutable TMutex mLock;
  TMutex mEventLock;
  std::deque<TSoundEvent> mEvents;
  std::unique_ptr<TSoundManagerData> mData;
  bool mPaused = false;
  std::unique_ptr<TSoundThread> mThread;
  float mMasterVolume = 1;
  std::map<int, float> mGroupVolumes;
  std::set<std::shared_ptr<TSoundInstance>> mPlaying;
};

}  // namespace VK50
