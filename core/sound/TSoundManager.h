// The process-wide sound manager, as far as the engine's start-up, frame and
// game state need it: the master volume, volume updates, event dispatch and
// the pause state. This stand-in plays nothing; it keeps the state so that
// its callers run every step in order until the OpenAL manager takes over.
// Main thread only.
#pragma once

namespace VK50 {

class TSoundManager {
 public:
  // Stores the process-wide pointer; the master volume starts at 1.
  TSoundManager();
  // Clears the process-wide pointer.
  ~TSoundManager();

  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  // The live manager, or null before start-up made it and after shutdown.
  static TSoundManager* GetInstance();

  float GetMasterVolume() const { return mMasterVolume; }
  void SetMasterVolume(float volume) { mMasterVolume = volume; }
  // Re-applies the master and group volumes to every playing instance.
  void UpdateVolumes();
  // Hands queued sound events to their listeners.
  void DispatchEvents();
  // Pauses or resumes every playing instance when the state changes.
  void SetPaused(bool paused);
  bool IsPaused() const { return mPaused; }

 private:
  float mMasterVolume = 1.0f;
  bool mPaused = false;
};

}  // namespace VK50
