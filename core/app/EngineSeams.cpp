#include "core/app/EngineSeams.h"

#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"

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
  if (TPlatform* platform = TApplication::GetPlatform()) platform->GetTaskList().Run(1);
  // The renderer's end of drawing presents the frame.
  if (TDx9View::Exists()) TDx9View::GetInstance()->Present();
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

TDx9View* TDx9View::sInstance = nullptr;
bool TDx9View::sFailNextInit = false;

TDx9View* TDx9View::GetInstance() {
  if (sInstance == nullptr) sInstance = new TDx9View;
  return sInstance;
}

void TDx9View::DeleteInstance() {
  if (sInstance == nullptr) return;
  delete sInstance;
  sInstance = nullptr;
  RecordStep("~TDx9View");
}

TDx9View::~TDx9View() {
  if (mDevice != nullptr) mDevice->Release();
  if (mD3d != nullptr) mD3d->Release();
}

bool TDx9View::Init(HWND hwnd) {
  RecordStep("TDx9View::Init");
  if (sFailNextInit) {
    sFailNextInit = false;
    Log("[TDx9View::Init] Unable to create Direct3D!");
    return false;
  }
  mD3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (mD3d == nullptr) {
    Log("[TDx9View::Init] Unable to create Direct3D!");
    return false;
  }
  mParams = D3DPRESENT_PARAMETERS{};
  mParams.BackBufferWidth = static_cast<UINT>(GetWidth());
  mParams.BackBufferHeight = static_cast<UINT>(GetHeight());
  mParams.BackBufferFormat = D3DFMT_A8R8G8B8;
  mParams.BackBufferCount = 1;
  mParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  mParams.hDeviceWindow = hwnd;
  mParams.Windowed = TRUE;
  mParams.EnableAutoDepthStencil = TRUE;
  mParams.AutoDepthStencilFormat = D3DFMT_D24S8;
  mParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  const DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
  if (mD3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, flags, &mParams, &mDevice) != D3D_OK) {
    Log("[TDx9View::Init] Unable to create the Direct3D device!");
    mDevice = nullptr;
    return false;
  }
  return true;
}

void TDx9View::Reset() {
  if (mDevice == nullptr) return;
  mParams.BackBufferWidth = static_cast<UINT>(GetWidth());
  mParams.BackBufferHeight = static_cast<UINT>(GetHeight());
  // The software device cannot stay lost; a refused reset (resources still
  // alive) is logged and the old buffer kept.
  if (mDevice->Reset(&mParams) != D3D_OK) Log("[TDx9View::Reset] Reset failed");
}

void TDx9View::SetSize(int width, int height) {
  if (width == GetWidth() && height == GetHeight()) return;
  mWidth.store(width, std::memory_order_relaxed);
  mHeight.store(height, std::memory_order_relaxed);
  RecordStep("TDx9View::SetSize " + std::to_string(width) + "x" + std::to_string(height));
  Reset();
}

void TDx9View::CheckDevice() {
  if (mDevice == nullptr) return;
  if (mDevice->TestCooperativeLevel() != D3D_OK) Reset();
  mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
}

void TDx9View::Present() {
  if (mDevice == nullptr) return;
  if (mDevice->Present(nullptr, nullptr, nullptr, nullptr) != D3D_OK) Reset();
}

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

void TInkingEffect::FreeEdgeBuffers() { RecordStep("TInkingEffect::FreeEdgeBuffers"); }

void SetNoFlipCenter(bool on) {
  if (on) RecordStep("SetNoFlipCenter");
}

}  // namespace VK50
