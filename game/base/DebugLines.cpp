/*
 * Forwards reported lines to the installed sink; without one they're dropped.
 */
#include "game/base/DebugLines.h"

namespace {

TDebugLineSink sSink = nullptr;

}  // namespace

void ReportDebugLine(const VK50::TString& line) {
  if (sSink != nullptr) sSink(line);
}

void SetDebugLineSink(TDebugLineSink sink) { sSink = sink; }
