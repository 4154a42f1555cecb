// The fetch window (script type "GameFetchWindow"): a plain image window
// that takes the item the player carries. A press on it with a held item
// hands the item to the game's drop-to-window road, where the script's
// "PutItemToWindow" decides whether the window keeps it (it becomes the
// window's child) or the item goes back into the inventory. Without an image
// (or with one that does not load) it shows the red placeholder.
// Main thread only.
#pragma once

#include <memory>

#include "core/foundation/TColor.h"
#include "core/gui/TWindow.h"

namespace VK50 {
class TTexture;
}

VK50::TWindow* GameFetchWindow();

class TGameFetchWindow : public VK50::TWindow {
 public:
  static constexpr const char* kPlaceholderImage = "images/common/red.png";

  VK50_WINDOW_KIND("TGameFetchWindow")
  // "image", or the placeholder.
  void PostChildrenInit(VK50::TWindowStyle& style) override;
  // The image over the window, unmodulated.
  void Draw() override;
  bool Update() override { return true; }
  // With a held item: the drop road's answer; otherwise consumed.
  bool OnMouseDown(const VK50::TPoint& point) override;
  bool OnMouseUp(const VK50::TPoint&) override { return true; }
  bool OnMouseMove(const VK50::TPoint&) override { return false; }

  const VK50::TString& GetImageName() const { return mImageName; }
  const std::shared_ptr<VK50::TTexture>& GetImage() const { return mImage; }

 private:
  VK50::TString mImageName;
  std::shared_ptr<VK50::TTexture> mImage;
  VK50::TColor mTint{1, 1, 1, 1};
};
