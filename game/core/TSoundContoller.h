// The game's sound controller, one process-wide instance made by the game's
// start and destroyed by its shutdown. This is its least form: it exists, is
// made once and destroyed once, and plays nothing yet. Main thread only.
#pragma once

class TSoundContoller {
 public:
  // Makes the controller when none exists.
  static void Create();
  // Stops every playing sound, deletes the controller and clears its
  // pointer; nothing when none exists.
  static void Destroy();
  static TSoundContoller* Get() { return sInstance; }

 private:
  TSoundContoller() = default;
  ~TSoundContoller() = default;

  static TSoundContoller* sInstance;
};

// Stops all game sounds (the controller plays none yet).
void Audio_KillSounds();
