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

TString TRenderer::GetOption(const TString&) const { return TString(); }

}  // namespace VK50
