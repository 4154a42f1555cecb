#include "core/app/EngineSeams.h"

#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/render/TRenderer.h"

namespace VK50 {

TWindowScript::TWindowScript() { RecordStep("TWindowScript"); }
TWindowScript::~TWindowScript() { RecordStep("~TWindowScript"); }

void TWindowScript::RunString(const TString& lua) { RecordStep(std::string("lua: ") + lua.Data()); }

TWindowManager::TWindowManager() { RecordStep("TWindowManager"); }

TWindowManager::~TWindowManager() {
  delete mScreen;
  delete mScript;
  RecordStep("~TWindowManager");
}

void TWindowManager::RegisterBindings(TWindowScript* script) {
  delete mScript;
  mScript = script;
  RecordStep("TWindowManager::RegisterBindings");
}

void TWindowManager::SetScreen(TScreen* screen) {
  if (screen != mScreen) delete mScreen;
  mScreen = screen;
  RecordStep("TWindowManager::SetScreen");
}

void TWindowManager::Update() {
  RecordStep("TWindowManager::Update");
  if (TPlatform* platform = TApplication::GetPlatform()) platform->GetTaskList().Run(0);
}

void TWindowManager::Render() {
  RecordStep("TWindowManager::Render");
  TRenderer* renderer = TRenderer::GetInstance();
  if (TPlatform* platform = TApplication::GetPlatform()) platform->GetTaskList().Run(1);
  if (!renderer->BeginDraw()) return;
  // The renderer's end of drawing presents the frame.
  renderer->EndDraw();
}

TStringTable::TStringTable() { RecordStep("TStringTable"); }
TStringTable::~TStringTable() { RecordStep("~TStringTable"); }

bool TStringTable::Load(const TString& name) {
  RecordStep(std::string("TStringTable::Load ") + name.Data());
  return FileExists(name);
}

bool TStringTable::ParseXml(const TString& name) {
  RecordStep(std::string("TStringTable::ParseXml ") + name.Data());
  return true;
}

void TFontManager::ScanFontDirectory() { RecordStep("TFontManager::ScanFontDirectory"); }

TTextDrawContext* TTextDrawContext::sInstance = nullptr;

void TTextDrawContext::Create() {
  if (sInstance != nullptr) return;
  sInstance = new TTextDrawContext;
  RecordStep("TTextDrawContext");
}

void TTextDrawContext::Delete() {
  if (sInstance == nullptr) return;
  delete sInstance;
  sInstance = nullptr;
  RecordStep("~TTextDrawContext");
}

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

TOlvexLib* TOlvexLib::sInstance = nullptr;

void CreateOlvexLib() {
  if (TOlvexLib::sInstance != nullptr) return;
  TOlvexLib::sInstance = new TOlvexLib;
  RecordStep("CreateOlvexLib");
}

void TOlvexLib::Delete() {
  if (sInstance == nullptr) return;
  delete sInstance;
  sInstance = nullptr;
  RecordStep("~TOlvexLib");
}

void InitImageFormats() { RecordStep("InitImageFormats"); }
void ClearImageFormats() { RecordStep("ClearImageFormats"); }


}  // namespace VK50
