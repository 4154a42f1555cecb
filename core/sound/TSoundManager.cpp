#include "core/sound/TSoundManager.h"

namespace VK50 {

namespace {
TSoundManager* gInstance = nullptr;
}

TSoundManager::TSoundManager() { gInstance = this; }

TSoundManager::~TSoundManager() {
  if (gInstance == this) gInstance = nullptr;
}

TSoundManager* TSoundManager::GetInstance() { return gInstance; }

// Nothing plays yet, so there is nothing to re-apply or dispatch.
void TSoundManager::UpdateVolumes() {}
void TSoundManager::DispatchEvents() {}

void TSoundManager::SetPaused(bool paused) { mPaused = paused; }

}  // namespace VK50
