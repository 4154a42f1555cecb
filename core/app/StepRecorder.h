// A record of the named steps that start-up, the frame and shutdown take, in
// the order they run. Nothing is kept unless a recorder is installed (the
// integration tests install one to check the order); the steps cost a branch
// and a count otherwise. Main thread only, but for StepsRecorded: the count
// tells other threads that the main thread moves (see StopSignals.h).
#pragma once

#include <string>
#include <vector>

namespace VK50 {

// Appends the step to the installed recorder, if any.
void RecordStep(const std::string& step);
// Null stops recording. The vector must outlive its installation.
void SetStepRecorder(std::vector<std::string>* steps);
// Steps recorded since start, installed recorder or not; any thread.
unsigned long long StepsRecorded();

}  // namespace VK50
