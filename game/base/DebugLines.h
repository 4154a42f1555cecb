// Lines the game reports for the developer's debug overlay. The overlay lives
// above the game (tools/) and installs itself as the sink; while none is
// installed the lines are dropped. Main thread only.
#pragma once

#include "core/foundation/TString.h"

using TDebugLineSink = void (*)(const VK50::TString& line);

// Hands the line to the installed sink, if any.
void ReportDebugLine(const VK50::TString& line);
// Installs the sink (null removes it).
void SetDebugLineSink(TDebugLineSink sink);
