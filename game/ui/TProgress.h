// The image progress bar (script type "Progress"): an optional background
// image over the whole window and, on top, the part of the bar image that
// matches the progress, growing from the left, the right ("reversed"), the
// top ("vertical") or the bottom (both). The bar shows the image's part on
// its side, not a squeezed image. The dialog base's skip button sets the
// value every frame.
//
// Description keys, after those of TModifyWindow ("image" is the bar):
// "backNeed" (default true: whether "backImage" is read), "backImage",
// "reversed", "vertical", "progress" (initial value, stored as given; drawn
// clamped to 0..1). The saved state is the TWindowRGBA data followed by the
// progress as a 4-byte float. Main thread only.
#pragma once

#include <memory>

#include "game/base/TModifyWindow.h"

namespace VK50 {
class TTexture;
}

VK50::TWindow* Progress();

class TProgress : public TModifyWindow {
 public:
  TProgress();
  ~TProgress() override;

  static VK50::TTypeIdentity TypeIdentity() { return VK50::TypeIdentityOf(&Progress); }
  static TProgress* Cast(VK50::TWindow* window);

  VK50_WINDOW_KIND("TProgress")
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  void Draw() override;
  void Serialize(VK50::TBuffer& buffer) override;
  bool Deserialize(VK50::TBuffer& buffer) override;

  // Clamped to 0..1.
  void SetProgress(float value);
  // A dialog's skip progress bar shows the share of the delay counted.
  void ShowSkipProgress(float fraction) override { SetProgress(fraction); }
  float GetProgress() const { return mProgress; }
  bool IsReversed() const { return mReversed; }
  bool IsVertical() const { return mVertical; }
  const std::shared_ptr<VK50::TTexture>& GetBackTexture() const { return mBackTexture; }

 private:
  std::shared_ptr<VK50::TTexture> mBackTexture;
  float mProgress = 0;
  bool mReversed = false;
  bool mVertical = false;
};
