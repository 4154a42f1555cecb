/*
 * Image-format setup and teardown do nothing here but record their step names, in call order,
 * through RecordStep.
 */
#include "core/app/EngineSeams.h"

#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/render/TRenderer.h"

namespace VK50 {

void InitImageFormats() { RecordStep("InitImageFormats"); }
void ClearImageFormats() { RecordStep("ClearImageFormats"); }


}  // namespace VK50
