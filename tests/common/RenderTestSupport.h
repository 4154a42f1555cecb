// Shared fixture of the renderer tests: a Direct3D 9 view of a chosen size
// (headless, no window), an asset manager, and the renderer facade made on
// top, all torn down in reverse order. Tests read the device trace and the
// back buffer through the Direct3D 9 layer's test API.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/render/TAssetManager.h"
#include "core/render/TRenderPlatform.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/render/TTextGraphic.h"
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

// A text that counts its layouts and records its last draw; tests install
// it with TRecordingText::Install so that callers of TTextGraphic::Create get
// one, and uninstall it with TTextGraphic::SetFactory(nullptr).
class TRecordingText : public TTextGraphic {
 public:
  static void Install() {
    TTextGraphic::SetFactory([]() -> std::shared_ptr<TTextGraphic> { return std::make_shared<TRecordingText>(); });
  }
  void Layout() override { ++mLayouts; }
  void Draw(float x, float y, int limit, float scale, float alpha, bool absolute) override {
    ++mDraws;
    mLastX = x;
    mLastY = y;
    mLastLimit = limit;
    mLastScale = scale;
    mLastAlpha = alpha;
    mLastAbsolute = absolute;
  }

  int mLayouts = 0, mDraws = 0;
  float mLastX = 0, mLastY = 0;
  int mLastLimit = 0;
  float mLastScale = 0, mLastAlpha = 0;
  bool mLastAbsolute = true;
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
  // One 1024 x 768 frame: black, then what draw draws, read back before it
  // is presented.
  d3d9test::Pixels DrawFrame(const std::function<void()>& draw);

  TTestPlatform mPlatform;
  std::unique_ptr<TAssetManager> mAssets;
  TRenderer* mRenderer = nullptr;
};

}  // namespace VK50::testing
