/*
 * Counts every step atomically, so other threads can watch the main thread move, and appends it to
 * a vector only while one is installed.
 */
#include "core/app/StepRecorder.h"

#include <atomic>

namespace VK50 {

namespace {
std::vector<std::string>* sSteps = nullptr;
std::atomic<unsigned long long> sCount{0};
}  // namespace

void RecordStep(const std::string& step) {
  sCount.fetch_add(1, std::memory_order_relaxed);
  if (sSteps != nullptr) sSteps->push_back(step);
}

unsigned long long StepsRecorded() { return sCount.load(std::memory_order_relaxed); }

void SetStepRecorder(std::vector<std::string>* steps) { sSteps = steps; }

}  // namespace VK50
