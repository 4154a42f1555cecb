#include "core/app/EngineSeams.h"

#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/render/TRenderer.h"

namespace VK50 {

TTextEditService* TTextEditService::sInstance = nullptr;

void TTextEditService::Create() {
  if (sInstance != nullptr) return;
  sInstance = new TTextEditService;
  RecordStep("TTextEditService");
}

void TTextEditService::Delete() {
  if (sInstance == nullptr) return;
  delete sInstance;
  sInstance = nullptr;
  RecordStep("~TTextEditService");
}

void InitImageFormats() { RecordStep("InitImageFormats"); }
void ClearImageFormats() { RecordStep("ClearImageFormats"); }


}  // namespace VK50
