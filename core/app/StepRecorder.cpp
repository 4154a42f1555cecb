#include "core/app/StepRecorder.h"

namespace VK50 {

namespace {
std::vector<std::string>* sSteps = nullptr;
}

void RecordStep(const std::string& step) {
  if (sSteps != nullptr) sSteps->push_back(step);
}

void SetStepRecorder(std::vector<std::string>* steps) { sSteps = steps; }

}  // namespace VK50
