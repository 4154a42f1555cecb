#include "core/render/TRenderer.h"

namespace VK50 {

namespace {
TRenderer* sInstance = nullptr;
}  // namespace

TRenderer* TRenderer::GetInstance() {
  if (!sInstance) sInstance = new TRenderer;
  return sInstance;
}

void TRenderer::DestroyInstance() {
  delete sInstance;
  sInstance = nullptr;
}

bool TRenderer::HasInstance() { return sInstance != nullptr; }

void TRenderer::SetOption(const TString& name, const TString& value) {
  TMutexLock lock(mOptionsLock);
  mOptions[name.Data()] = value.Data();
}

TString TRenderer::GetOption(const TString& name) const {
  TMutexLock lock(mOptionsLock);
  const auto found = mOptions.find(name.Data());
  return found == mOptions.end() ? TString() : TString(found->second.c_str());
}

}  // namespace VK50
