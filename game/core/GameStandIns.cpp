#include "game/core/GameStandIns.h"

#include <string>

#include "core/app/StepRecorder.h"

using VK50::RecordStep;

bool LoadGuideIntoTable(VK50::TString) {
  RecordStep("LoadGuideIntoTable");
  return false;
}
