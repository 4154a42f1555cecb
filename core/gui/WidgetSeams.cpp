#include "core/gui/WidgetSeams.h"

#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"

namespace VK50 {

namespace {

std::int32_t RoundSize(float value) { return static_cast<std::int32_t>(value + 0.5f); }

class TPlainImageWindow : public TWindow {
 public:
  TPlainImageWindow(float scale, std::shared_ptr<TTexture> texture, std::uint32_t drawFlags, bool rotated)
      : mScale(scale), mTexture(std::move(texture)), mDrawFlags(drawFlags), mRotated(rotated) {
    // 0x4 is outside what SetFlags may change.
    mFlags |= 0x4 | kWindowCovers;
    if (!mTexture) return;
    std::int32_t w = RoundSize(static_cast<float>(mTexture->GetWidth()) * scale);
    std::int32_t h = RoundSize(static_cast<float>(mTexture->GetHeight()) * scale);
    if (rotated) std::swap(w, h);
    SetSize(w, h);
  }
  TString GetClassName() const override { return "TImage"; }

  void Draw() override {
    if (!mTexture) return;
    T2dDrawScope scope;
    TDrawParams params;
    params.flags = mDrawFlags | TTexture::kUseAnchor;
    params.transform.Scale(mScale);
    if (mRotated) {
      params.transform.Rotate(1.5707964f);
      params.transform[7] = static_cast<float>(mTexture->GetHeight());
    }
    mTexture->DrawWithParams(params);
  }

 private:
  float mScale;
  std::shared_ptr<TTexture> mTexture;
  std::uint32_t mDrawFlags;
  bool mRotated;
};

TTextWindowAccess& TextAccess() {
  static TTextWindowAccess access;
  return access;
}

}  // namespace

TWindow* MakeImageWindow(float scale, const std::shared_ptr<TTexture>& texture, std::uint32_t drawFlags,
                         bool rotated) {
  return new TPlainImageWindow(scale, texture, drawFlags, rotated);
}

void SetTextWindowAccess(const TTextWindowAccess& access) { TextAccess() = access; }

bool SetWindowText(TWindow* window, const TString& text) {
  return window != nullptr && TextAccess().set && TextAccess().set(window, text);
}

bool GetWindowText(TWindow* window, TString& text) {
  return window != nullptr && TextAccess().get && TextAccess().get(window, text);
}

}  // namespace VK50
