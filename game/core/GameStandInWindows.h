// Stand-in forms of windows whose own subsystems come later, with only the
// operations the game's dialogs and window functions call on them:
// Their creators (GameWindowTypes.h) are their type identities. Main thread
// only.
#pragma once

#include <vector>

#include "core/gui/TWindowSpider.h"
#include "game/core/TBaseDialog.h"
#include "game/core/TWindowRGBA.h"
// The progress bar, which the dialogs and window functions reach through here.
#include "game/ui/TProgress.h"
// The 3D scene window and its enumeration after a dialog build.
#include "game/scene3d/TScene3D.h"
