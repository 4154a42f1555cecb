/*
 * Manages the single sound controller: Create makes it only once, and Destroy silences sounds
 * before deleting it and clearing the pointer, so a later Create can build a new one.
 */
#include "game/core/TSoundContoller.h"

#include "core/app/StepRecorder.h"

TSoundContoller* TSoundContoller::sInstance = nullptr;

void TSoundContoller::Create() {
  if (sInstance != nullptr) return;
  sInstance = new TSoundContoller;
  VK50::RecordStep("TSoundContoller");
}

void TSoundContoller::Destroy() {
  if (sInstance == nullptr) return;
  // Sounds are stopped while the controller still exists.
  Audio_KillSounds();
  delete sInstance;
  sInstance = nullptr;
  VK50::RecordStep("TSoundContoller::Destroy");
}

void Audio_KillSounds() { VK50::RecordStep("Audio_KillSounds"); }
