// The file half of surface textures: image names with their options, masks
// and scale variants read into texture data through the image readers, and
// textures saved through the image writers.
#include <algorithm>
#include <memory>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TMutex.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/ImageFiles.h"
#include "core/render/TAssetManager.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

namespace VK50 {

namespace {

// Pixels from a reader; every reader makes them with new[].
struct TImagePixels {
  // Owned buffer of width*height packed pixels in rows of exactly width, since MergeMask indexes
  // rows that way. The destructor frees it unless Release has handed it on.
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  bool hasAlpha = false;

  ~TImagePixels() { delete[] pixels; }
  // Gives ownership to the caller and leaves this object empty, so the destructor frees nothing;
  // LoadImageFile uses it to pass kept pixels to the texture data.
  std::uint32_t* Release() {
    std::uint32_t* taken = pixels;
    pixels = nullptr;
    return taken;
  }
};

// Substring test anywhere in the text, not a suffix or whole-word match. Callers order their
// checks where one word contains another, as "noalpha" before "alpha".
bool Contains(const TString& text, const char* word) { return text.Find(word) >= 0; }

// A mask is a PNG or a JPEG.
bool ReadMask(const TString& mask, TImagePixels& image, int maxSide) {
  // PNG is tried before JPEG, so a name containing both reads as PNG. The mask's own alpha flag is
  // filled in but MergeMask takes only red.
  if (Contains(mask, ".png"))
    return ReadPngImage(mask, image.pixels, image.width, image.height, image.hasAlpha, maxSide);
  if (Contains(mask, ".jpg")) return ReadJpegImage(mask, image.pixels, image.width, image.height, maxSide);
  Log(FormatString("TSurfaceTexture: mask %s is neither a PNG nor a JPEG file", mask));
  return false;
}

// Every pixel's alpha becomes the mask pixel's red, over the rectangle both
// images cover.
void MergeMask(TImagePixels& image, const TImagePixels& mask, const TString& imageName, const TString& maskName) {
  // Mismatched sizes are logged but not refused; the merge goes on over the overlap. A 256x128
  // image with a 128x128 mask gets mask alpha in its left 128 columns and keeps its own alpha
  // elsewhere.
  if (image.width != mask.width || image.height != mask.height) {
    Log(FormatString("ERROR: Attempting to merge two textures that don't have identical dimensions! [%s][%s]",
                     imageName, maskName));
  }
  const int width = std::min(image.width, mask.width);
  const int height = std::min(image.height, mask.height);
  for (int y = 0; y < height; ++y) {
    std::uint32_t* to = image.pixels + std::size_t(y) * image.width;
    const std::uint32_t* from = mask.pixels + std::size_t(y) * mask.width;
    // Shifting by 8 moves the mask's red byte into the alpha byte. Mask 0x00FF8040 becomes
    // 0xFF804000, keeping 0xFF000000, so image 0x80112233 becomes 0xFF112233.
    for (int x = 0; x < width; ++x) to[x] = (to[x] & 0x00FFFFFFu) | ((from[x] << 8) & 0xFF000000u);
  }
}

}  // namespace

// A fixed limit. LoadImageFile checks both decoded sides against it.
int GetMaxTextureSize() { return 2048; }

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateMasked(const TString& image, const TString& mask,
                                                                bool loadNow) {
  // Both files must exist before the registry is searched, so a missing file answers null even
  // when the combined name is registered.
  if (!FindImageFile(image).HasText() || !FindImageFile(mask).HasText()) return nullptr;
  const TString name = image + "?mask=" + mask;
  if (std::shared_ptr<TTexture> found = FindTexture(name)) return FromAsset(found);
  std::shared_ptr<TSurfaceTexture> texture = NewSurfaceTexture(name, false);
  // The data keeps the bare image and mask names, while the registry key carries both.
  texture->mData->SetFlag(TTextureData::kAlpha, true);
  texture->mData->SetFileName(image);
  texture->mData->SetMaskName(mask);
  if (loadNow) {
    // Without loadNow the texture is returned unloaded, and a failure shows only later in its load
    // state.
    texture->EnsureLoaded();
    if (texture->GetLoadState() == kFailed) return nullptr;
  }
  return texture;
}

bool TSurfaceTexture::LoadImageFile(TTextureData* data, const TString& requested, const TString& requestedMask) {
  TString name = requested;
  TString mask = requestedMask;
  bool hasMask = mask.HasText();
  bool noAlpha = false;
  TString options;
  // Options run from the first '?' to the end: "a.png?slow?mask=m.png" gives name "a.png" and
  // options "?slow?mask=m.png".
  const int question = name.FindChar('?');
  if (question >= 0) {
    options = name.Substring(question);
    if (Contains(options, "slow") || Contains(options, "simple")) data->SetFlag(TTextureData::kSlow, true);
    if (Contains(options, "norotate")) data->SetState(TTextureData::kStateNoRotate, true);
    // Either explicit alpha choice clears kAlphaFromFile, so a PNG's own alpha channel no longer
    // decides.
    if (Contains(options, "noalpha")) {
      data->SetFlag(TTextureData::kAlpha, false);
      data->SetFlag(TTextureData::kAlphaFromFile, false);
      noAlpha = true;
    } else if (Contains(options, "alpha")) {
      data->SetFlag(TTextureData::kAlpha, true);
      data->SetFlag(TTextureData::kAlphaFromFile, false);
    }
    if (Contains(options, "mipmap")) data->SetFlag(TTextureData::kMipmap, true);
    // The mask name runs up to the next ',' or '?' and is cut out of the options.
    // "?slow?mask=m.png" becomes "?slow?" with mask "m.png", while "?mask=m.png" leaves "?", which
    // is cleared. mask= turns alpha on even after noalpha.
    const int at = options.Find("mask=");
    if (at >= 0) {
      data->SetFlag(TTextureData::kAlpha, true);
      data->SetFlag(TTextureData::kAlphaFromFile, false);
      hasMask = true;
      const int start = at + 5;
      int end = options.FindFirstOf(",?", start);
      if (end < 0) end = options.Length();
      mask = options.Substring(start, end - start);
      options.Erase(at, end - at);
      if (options == TString("?")) options = TString();
    }
    name = name.Substring(0, question);
  }

  // The file is looked up by the name without options; the options are added back only when the
  // file name is stored after a successful read.
  const TString image = FindImageFile(name);
  if (!image.HasText()) {
    Log(FormatString("TSurfaceTexture: no image file for %s", name));
    return false;
  }
  if (hasMask) {
    mask = FindImageFile(mask);
    if (!mask.HasText()) {
      Log(FormatString("TSurfaceTexture: no mask file for %s", requested));
      return false;
    }
  }

  // The scale comes from the resolved path, not the requested name.
  const TString path = ResolvePath(image, true);
  if (Contains(path, "~x05")) {
    data->SetScale(0.5f);
  } else if (Contains(path, "~x2")) {
    data->SetScale(2.0f);
  }

  // An image only a slow texture may hold is refused from its header
  // otherwise, before its pixels are decoded.
  const int maxSide =
      data->HasFlag(TTextureData::kSlow) || GetSettingBool("autoslow") ? kMaxImageSide : GetMaxTextureSize();
  TImagePixels pixels;
  bool read = false;
  // The pvr loader returns at once, so the mask merge, the side limit and the logical-size step
  // below do not run here.
  if (Contains(image, ".pvr")) {
    return data->LoadPvr(image, mask);
  } else if (Contains(image, ".png")) {
    read = ReadPngImage(image, pixels.pixels, pixels.width, pixels.height, pixels.hasAlpha, maxSide);
    // When no alpha option was given, the PNG's own alpha channel decides HasAlpha.
    if (data->HasFlag(TTextureData::kAlphaFromFile)) data->SetFlag(TTextureData::kAlpha, pixels.hasAlpha);
  } else if (Contains(image, ".jpg")) {
    if (!hasMask) {
      // Only when no mask was named: for "x.jpg", "x.mask.png" is used if it exists. With noalpha
      // the mask is still merged but alpha stays off.
      const TString beside = image.Substring(0, image.Find(".jpg")) + ".mask.png";
      if (FileExists(beside)) {
        mask = beside;
        hasMask = true;
        if (!noAlpha) data->SetFlag(TTextureData::kAlpha, true);
      }
    }
    read = ReadJpegImage(image, pixels.pixels, pixels.width, pixels.height, maxSide);
  } else if (Contains(image, ".jp2")) {
    // JPEG 2000 is read without the side limit and always keeps its pixels.
    read = ReadJp2Image(image, pixels.pixels, pixels.width, pixels.height, pixels.hasAlpha);
    if (data->HasFlag(TTextureData::kAlphaFromFile)) data->SetFlag(TTextureData::kAlpha, pixels.hasAlpha);
    data->SetFlag(TTextureData::kKeepPixels, true);
  } else {
    Log(FormatString("TSurfaceTexture: %s is not an image file", image));
    return false;
  }
  if (!read) return false;

  if (hasMask) {
    TImagePixels maskPixels;
    // A mask that cannot be read fails the whole load.
    if (!ReadMask(mask, maskPixels, maxSide)) return false;
    MergeMask(pixels, maskPixels, image, mask);
  }

  // For example, a 4096x1024 image fails here unless "slow" was asked for, or "autoslow" is set,
  // which marks it slow instead.
  if (pixels.width > GetMaxTextureSize() || pixels.height > GetMaxTextureSize()) {
    if (!data->HasFlag(TTextureData::kSlow)) {
      if (!GetSettingBool("autoslow")) {
        Log(FormatString("TSurfaceTexture: %s is %d x %d, larger than %d", image, pixels.width, pixels.height,
                         GetMaxTextureSize()));
        return false;
      }
      data->SetFlag(TTextureData::kSlow, true);
    }
  }

  // The stored name keeps the options without mask=, which is stored separately.
  data->SetFileName(name + options);
  data->SetMaskName(mask);
  // Device texture creation and upload run under the renderer lock, as every access to device
  // pixels does.
  TMutexLock lock(TRenderer::GetInstance()->GetLock());
  // A texture without its device texture or pixels is a failed load, not a
  // loaded texture that draws nothing.
  if (!data->Create(pixels.width, pixels.height, false) || !data->Upload(pixels.width, pixels.height, pixels.pixels)) {
    Log(FormatString("TSurfaceTexture: no device texture for %s (%d x %d)", image, pixels.width, pixels.height));
    return false;
  }
  const float scale = data->GetScale();
  // Logical size is pixel size divided by scale: a 512x256 "~x2" image becomes 256x128, and a
  // "~x05" one becomes 1024x512.
  data->SetSize(TruncateToInt32(pixels.width / scale), TruncateToInt32(pixels.height / scale));
  // Without kKeepPixels the TImagePixels destructor frees the buffer on return.
  if (data->HasFlag(TTextureData::kKeepPixels)) data->SetKeptPixels(pixels.Release());
  return true;
}

bool TSurfaceTexture::Save(const TString& fileName, float quality) {
  // The lock is recursive, so Lock can take it again; holding it here keeps the pixels fixed from
  // loading through to Unlock.
  TMutexLock lock(TRenderer::GetInstance()->GetLock());
  EnsureLoaded();
  // Only the extension substring picks the writer; ".jpg" wins when both appear.
  if (!Contains(fileName, ".jpg") && !Contains(fileName, ".png")) {
    Log("TSurfaceTexture::Save only supports .jpg and .png files");
    return false;
  }
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // Read mode (1), which render targets allow. Pitch is in pixels, so the writers receive pitch*4
  // bytes per row.
  if (!Lock(pixels, pitch, 1)) return false;
  const int width = mData->GetWidth(), height = mData->GetHeight();
  const bool saved = Contains(fileName, ".jpg") ? WriteJpegImage(fileName, pixels, pitch * 4, width, height, quality)
                                                : WritePngImage(fileName, pixels, width, height, pitch * 4);
  Unlock();
  return saved;
}

}  // namespace VK50
