/*
 * Builds the image progress bar from its description, draws the background and then the shown part
 * of the bar image each frame, and saves or restores the progress after the base window's state.
 * PostChildrenInit must run first: Draw only reads the progress, the orientation flags and the
 * background texture that it set up. Serialize and Deserialize must keep the same order, with the
 * base data first and then one float.
 */
#include "game/ui/TProgress.h"

#include <algorithm>

#include "core/foundation/TBuffer.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TTexture.h"
#include "game/base/SavedRanges.h"
#include "game/ui/UiDraw.h"

using VK50::TRect;
using VK50::TString;

// Its address is what TProgress::TypeIdentity returns, so it names this window kind.
VK50_NO_ICF VK50::TWindow* Progress() { return new TProgress; }

TProgress::TProgress() = default;

TProgress::~TProgress() = default;

// A TProgress answers true for its own identity and for every identity the modify-window base
// accepts.
bool TProgress::IsA(VK50::TTypeIdentity identity) const {
  return identity == TypeIdentity() || TModifyWindow::IsA(identity);
}

TProgress* TProgress::Cast(VK50::TWindow* window) { return VK50::CastByIdentity<TProgress>(window, TypeIdentity()); }

// For example, 1.3 is stored as 1 and -0.2 as 0.
void TProgress::SetProgress(float value) { mProgress = std::clamp(value, 0.0f, 1.0f); }

void TProgress::PostChildrenInit(VK50::TWindowStyle& style) {
  TModifyWindow::PostChildrenInit(style);
  // When "backNeed" is false, "backImage" is never read and no background is drawn. An empty
  // "backImage" has the same result.
  if (style.GetBool("backNeed", true)) {
    const TString back = style.GetString("backImage", TString());
    if (back.HasText()) mBackTexture = VK50::TTexture::GetTexture(back);
  }
  mReversed = style.GetBool("reversed", false);
  mVertical = style.GetBool("vertical", false);
  // Stored as given, with no clamping.
  mProgress = static_cast<float>(style.GetNumber("progress", 0));
  LoadImage();
  // Sizing from the image uses the background, not the bar, and only when a background was loaded.
  if (GetSizeFromImage() && mBackTexture != nullptr) SetSize(mBackTexture->GetWidth(), mBackTexture->GetHeight());
}

void TProgress::Draw() {
  const TRect r = GetScreenRect();
  const float alpha = GetEffectiveAlpha();
  if (mBackTexture != nullptr) DrawImageInWindow(r, r, mBackTexture, VK50::TColor(1, 1, 1, alpha), 0, 0, 1, 1);
  const std::shared_ptr<VK50::TTexture>& bar = GetTexture();
  // A stored "progress" outside 0..1 is drawn clamped: a bar never reaches
  // beyond its window.
  const float p = std::clamp(mProgress, 0.0f, 1.0f);
  // !(p > 0) also stops a NaN progress, which std::clamp passes through unchanged.
  if (bar == nullptr || !(p > 0)) return;
  // Only one of w and h is used, depending on orientation. For example, a 200-wide window at p =
  // 0.25 gives w = 50. The plain bar then covers left..left+50 with u from 0 to 0.25, so the left
  // quarter of the image shows unsqueezed.
  const int w = VK50::TruncateToInt32(static_cast<float>(r.right - r.left) * p);
  const int h = VK50::TruncateToInt32(static_cast<float>(r.bottom - r.top) * p);
  TRect d = r;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (!mVertical && !mReversed) {
    d.right = r.left + w;
    u1 = p;
  } else if (!mVertical) {
    d.left = r.right - w;
    u0 = 1 - p;
  } else if (!mReversed) {
    d.bottom = r.top + h;
    v1 = p;
  } else {
    d.top = r.bottom - h;
    v0 = 1 - p;
  }
  VK50::TColor colour = GetColor();
  // The bar keeps the window's tint but takes its alpha from the effective alpha, as the
  // background does.
  colour.a = alpha;
  DrawImageInWindow(r, d, bar, colour, u0, v0, u1, v1);
}

void TProgress::Serialize(VK50::TBuffer& buffer) {
  TModifyWindow::Serialize(buffer);
  buffer.AppendFloat(mProgress, saved_range::kUnit);
}

bool TProgress::Deserialize(VK50::TBuffer& buffer) {
  if (!TModifyWindow::Deserialize(buffer)) return false;
  // The value is read into a local first, so a failed read leaves mProgress as it was. A value
  // read successfully is stored without clamping.
  const float progress = buffer.ReadFloat(saved_range::kUnit);
  if (buffer.Failed()) return false;
  mProgress = progress;
  return true;
}
