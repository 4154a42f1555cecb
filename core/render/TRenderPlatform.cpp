/*
 * Supplies the renderer's default platform answers: a fixed 1024x768 view without letterbox, the
 * platform clock, and the asset manager's restore pass after a device reset. GetRenderPlatform
 * answers the installed object, else the built-in default instance.
 */
#include "core/render/TRenderPlatform.h"

#include "core/foundation/PlatformTime.h"
#include "core/render/TAssetManager.h"

namespace VK50 {

namespace {
TRenderPlatform sDefaultPlatform;
TRenderPlatform* sPlatform = nullptr;
}  // namespace

void TRenderPlatform::GetViewSize(int& width, int& height) const {
  width = 1024;
  height = 768;
}

void TRenderPlatform::GetLetterboxOffset(int& x, int& y) const {
  x = 0;
  y = 0;
}

std::uint32_t TRenderPlatform::GetTime() const { return GetPlatformTime(); }

void TRenderPlatform::OnDeviceRestored() {
  if (TAssetManager* manager = GetAssetManager()) manager->RestoreDeviceResources();
}

TRenderPlatform& GetRenderPlatform() { return sPlatform ? *sPlatform : sDefaultPlatform; }

void SetRenderPlatform(TRenderPlatform* platform) { sPlatform = platform; }

}  // namespace VK50
