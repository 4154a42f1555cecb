// Stand-ins for the engine subsystems that start-up, the frame and shutdown
// call before those subsystems exist: each is the least that lets every step
// run in its specified order, named for the real class or function, and is
// replaced by the real one when it lands. Each records its step by name
// (StepRecorder.h) so that the order can be checked.
//
// Seam and the start-up / frame / shutdown step it stands for:
// - InitImageFormats / ClearImageFormats: the JPEG-2000 library's format
//   table (initialisation step 1, teardown step 12).
//
// Main thread only, like the steps they stand for.
#pragma once

#include <atomic>
#include <string>

#include "core/foundation/TString.h"
#include "core/gui/TFontManager.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TStringTable.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/render/TRenderView.h"
#include "platform/d3d9.h"
#include "platform/win32.h"

namespace VK50 {

void InitImageFormats();
void ClearImageFormats();


}  // namespace VK50
