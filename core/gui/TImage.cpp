/*
 * Implements the image window: a texture drawn at a scale, optionally flipped or turned a quarter
 * turn, whose window size follows the texture's scaled size. Init builds a texture name with
 * options from the style and may autoscale, and MakeLook builds the images buttons use as their
 * looks. Every change to the texture, scale, rotation or draw flags marks the window manager's
 * layout as changed.
 */
#include "core/gui/TImage.h"

#include <optional>

#include "core/foundation/TScalar.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"

namespace VK50 {

namespace {

// The logical screen autoscale fits an image to.
constexpr float kDeviceWidth = 1024.0f;
constexpr float kDeviceHeight = 768.0f;
constexpr float kQuarterTurn = kPi / 2;

// Scales come from scripts: a size beyond the integer range stays at its end.
std::int32_t RoundHalfUp(float value) { return TruncateToInt32(value + 0.5f); }

void MarkLayoutChanged() {
  if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
}

}  // namespace

TWindow* Bitmap() { return new TImage; }

// Images count as covering their area until alpha is asked for or found.
TImage::TImage() { mFlags |= kWindowCovers; }

TImage::~TImage() = default;

TImage* TImage::MakeLook(float scale, const std::shared_ptr<TTexture>& texture, std::uint32_t drawFlags,
                         bool rotated) {
  auto* image = new TImage;
  image->mFlags |= 0x4 | kWindowCovers;
  image->mDrawFlags = drawFlags;
  image->mRotated = rotated;
  image->SetImage(scale, texture);
  return image;
}

bool TImage::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&Bitmap) || TWindow::IsA(identity);
}

void TImage::Init(TWindowStyle& style) {
  const TString name = style.GetString("image", TString());
  TString image = name;
  const TString mask = style.GetString("mask", TString());
  float scale = static_cast<float>(style.GetNumber("scale", 1.0));
  if (style.GetBool("alpha", false)) {
    // Option text follows a '?'; "mipmap" only adds the '?' when "alpha" has not, giving for
    // example "name?alpha,mipmap,".
    image = image + "?alpha,";
    SetFlag(kWindowCovers, false);
  }
  if (style.GetBool("mipmap", false)) {
    if (image.FindChar('?') < 0) image = image + "?";
    image = image + "mipmap,";
  }
  if (style.GetBool("hflip", false)) mDrawFlags |= kFlipHorizontal;
  if (style.GetBool("vflip", false)) mDrawFlags |= kFlipVertical;
  if (style.GetBool("rotate", false)) mRotated = true;

  std::shared_ptr<TTexture> texture;
  // The mask is paired with the name carrying options; with no image name the texture stays null.
  if (name.HasText() && mask.HasText()) {
    texture = TTexture::GetMaskedTexture(image, mask);
  } else if (name.HasText()) {
    texture = TTexture::GetTexture(image);
    if (texture != nullptr && texture->HasAlpha()) SetFlag(kWindowCovers, false);
  }
  // Autoscale applies only at scale 1. Example: 512×384 gives sy 2, so 2; 2048×1536 gives sy 0.5,
  // so sx 0.5; 1024×256 gives 3, because a height fit that enlarges always wins.
  if (texture != nullptr && scale == 1.0f && style.GetBool("autoscale", false)) {
    const int width = texture->GetWidth(), height = texture->GetHeight();
    const float sx = width != 0 ? kDeviceWidth / static_cast<float>(width) : 1.0f;
    const float sy = height != 0 ? kDeviceHeight / static_cast<float>(height) : 1.0f;
    scale = sy > 1.0f ? sy : sx;
  }
  SetImage(scale, texture);
  TWindow::Init(style);
}

void TImage::SizeToImage() {
  if (mTexture == nullptr) return;
  const float width = static_cast<float>(mTexture->GetWidth()) * mScale;
  const float height = static_cast<float>(mTexture->GetHeight()) * mScale;
  // A quarter turn swaps the window's width and height.
  if (mRotated) {
    SetSize(RoundHalfUp(height), RoundHalfUp(width));
  } else {
    SetSize(RoundHalfUp(width), RoundHalfUp(height));
  }
}

void TImage::SetImage(float scale, const std::shared_ptr<TTexture>& texture) {
  mScale = scale;
  mTexture = texture;
  SizeToImage();
  MarkLayoutChanged();
}

void TImage::SetRotated(bool rotated) {
  if (rotated == mRotated) return;
  mRotated = rotated;
  SizeToImage();
  MarkLayoutChanged();
}

void TImage::SetDrawFlags(std::uint32_t flags) {
  mDrawFlags = flags;
  MarkLayoutChanged();
}

void TImage::Draw() {
  if (mTexture == nullptr) return;
  // A draw inside an open 2D block leaves the block to its opener.
  std::optional<T2dDrawScope> scope;
  // The scope opens a 2D block only when none is open, so a nested draw neither opens nor closes
  // one.
  if (!TRenderer::GetInstance()->IsIn2d()) scope.emplace();
  TDrawParams params;
  params.transform.Scale(mScale);
  params.alpha = mAlpha;
  params.flags = mDrawFlags | TTexture::kUseAnchor;
  if (mRotated) {
    params.anchorY = static_cast<float>(mTexture->GetHeight());
    params.transform.Rotate(kQuarterTurn);
  }
  mTexture->DrawWithParams(params);
}

}  // namespace VK50
