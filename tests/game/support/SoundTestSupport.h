// Sounds the game is asked to play, seen on the game's sound controller.
//
// SoundStarted asks whether the controller plays a sound started under the
// full name (the asset path with its group option, "?group=0" for an effect)
// and stops it, so that each start answers once.
//
// TestSounds gives the light fixtures (no whole program) what the game's
// start gives the controller: a throw-away game folder whose assets hold
// short tones under the names the game asks for (a name without extension
// finds its ".ogg" file), an asset manager, the sound manager (OpenAL's null
// device in tests) and the controller itself, all gone with the object. It
// holds each tone loaded as an effect (group 0), so that a start is seen
// however soon the tone ends.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/SoundFixtures.h"
#include "tests/common/TempGameFolder.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundManager.h"
#include "game/base/TSoundContoller.h"

inline bool SoundStarted(const std::string& fullName) {
  TSoundContoller* controller = TSoundContoller::Get();
  return controller != nullptr && controller->StopSound(fullName.c_str(), 0);
}

class TestSounds {
 public:
  explicit TestSounds(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const std::string file = std::string(name).ends_with(".ogg") ? name : std::string(name) + ".ogg";
      mFolder.Write("assets/" + file, MakeOggTone(1, 8000, 800));
      mHeld.push_back(VK50::TSound::GetSound((std::string(name) + "?group=0").c_str(), true));
    }
    TSoundContoller::Create();
  }
  ~TestSounds() {
    TSoundContoller::Destroy();
    mSounds.StopAll();
  }
  TestSounds(const TestSounds&) = delete;
  TestSounds& operator=(const TestSounds&) = delete;

 private:
  TempGameFolder mFolder;
  SoundAssets mAssets;
  VK50::TSoundManager mSounds;
  std::vector<std::shared_ptr<VK50::TSound>> mHeld;
};
