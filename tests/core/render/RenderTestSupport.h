// Shared fixture of the renderer tests: a Direct3D 9 view of a chosen size
// (headless, no window), an asset manager, and the renderer facade made on
// top, all torn down in reverse order. Tests read the device trace and the
// back buffer through the Direct3D 9 layer's test API.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/render/TAssetManager.h"
#include "core/render/TRenderPlatform.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "platform/d3d9/test_api.h"

namespace VK50::testing {

// A platform whose view geometry and activity a test sets.
class TTestPlatform : public TRenderPlatform {
 public:
  void GetViewSize(int& width, int& height) const override {
    width = mViewWidth;
    height = mViewHeight;
  }
  void GetLetterboxOffset(int& x, int& y) const override {
    x = mOffsetX;
    y = mOffsetY;
  }
  bool IsActive() const override { return mActive; }
  void OnDeviceLost() override { ++mLostCalls; }
  void OnDeviceRestored() override {
    ++mRestoredCalls;
    TRenderPlatform::OnDeviceRestored();
  }

  int mViewWidth = 1024, mViewHeight = 768;
  int mOffsetX = 0, mOffsetY = 0;
  bool mActive = true;
  int mLostCalls = 0, mRestoredCalls = 0;
};

// Engine log lines written between the two calls, without their line ends.
void BeginLogCapture();
std::vector<std::string> EndLogCapture();

class RenderTest : public ::testing::Test {
 protected:
  // Makes the view (width x height back buffer), the asset manager and,
  // unless withRenderer is false, the renderer with its cache allocated.
  void Start(int width = 1024, int height = 768, bool withRenderer = true);
  void TearDown() override;

  IDirect3DDevice9* Device() const { return TDx9View::GetInstance()->GetDevice(); }
  std::vector<std::string> TakeTrace() { return d3d9test::TakeTraceText(Device()); }
  void Trace(bool on) { d3d9test::SetTraceEnabled(Device(), on); }
  // Only the entries whose text starts with the prefix.
  static std::vector<std::string> Only(const std::vector<std::string>& trace, const std::string& prefix);
  d3d9test::Pixels BackBuffer() { return d3d9test::ReadBackBuffer(Device()); }

  TTestPlatform mPlatform;
  std::unique_ptr<TAssetManager> mAssets;
  TRenderer* mRenderer = nullptr;
};

}  // namespace VK50::testing
