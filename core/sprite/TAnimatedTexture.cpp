/*
 * Loads an animation description and its image, turns every frame into a drawable texture and
 * answers frame queries. Get and Create register the texture under its full name and read its "?"
 * options. Process runs LoadDescription and then LoadImage, then fills mFrameTextures either with
 * TImageFrame rectangles over the image or with atlas proxies when no image was loaded. Frame
 * queries call EnsureLoaded first. RegisterAnimatedTextureKind wires these paths into the asset
 * manager, the renderer's frame hook, the playback's access and the atlas build.
 */
#include "core/sprite/TAnimatedTexture.h"

#include <algorithm>
#include <string>

#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/render/AssetKinds.h"
#include "core/render/TAssetManager.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TextureSeams.h"
#include "core/sprite/AnimationFile.h"
#include "core/sprite/T2dAnimationInstance.h"

namespace VK50 {

namespace {

// A frame drawn straight from the animation's image: a rectangle of it. The
// atlas builder's proxies replace these when the frames are packed.
class TImageFrame : public TTexture {
 public:
  // Holds no pixels of its own. Drawing, copying and locking go to mImage, with this frame's
  // rectangle as the offset.
  TImageFrame(std::shared_ptr<TTexture> image, const TRect& rect) : mImage(std::move(image)), mRect(rect) {
    SetLoadState(kLoaded);
  }
  // A caller's source rectangle is taken relative to the frame and shifted by the frame's top-left
  // corner. Without one, the whole frame rectangle becomes the source. Example: a frame at (64,
  // 32) with caller source (0, 0, 10, 10) draws the image rectangle (64, 32, 74, 42).
  void DrawWithParams(const TDrawParams& params) override {
    TDrawParams p = params;
    if (p.flags & kUseSource) {
      p.source = TRect(p.source.left + mRect.left, p.source.top + mRect.top, p.source.right + mRect.left,
                       p.source.bottom + mRect.top);
    } else {
      p.source = mRect;
      p.flags |= kUseSource;
    }
    mImage->DrawWithParams(p);
  }
  // Shifts a given rectangle as DrawWithParams does; with none, the whole frame is copied.
  void CopyTo(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& destination) override {
    TRect r = rect ? TRect(rect->left + mRect.left, rect->top + mRect.top, rect->right + mRect.left,
                           rect->bottom + mRect.top)
                   : mRect;
    mImage->CopyTo(x, y, &r, destination);
  }
  // Locks the whole image, not only this frame's rectangle.
  bool Lock(std::uint32_t*& pixels, int& pitch, int mode) override { return mImage->Lock(pixels, pitch, mode); }
  void Unlock() override { mImage->Unlock(); }
  bool IsLocked() override { return mImage->IsLocked(); }
  int GetWidth() override { return mRect.right - mRect.left; }
  int GetHeight() override { return mRect.bottom - mRect.top; }
  TString GetFileName() override { return mImage->GetFileName(); }
  bool IsSlow() override { return mImage->IsSlow(); }
  bool IsRenderTarget() override { return false; }
  bool HasAlpha() override { return mImage->HasAlpha(); }
  void Clear() override {}
  bool Save(const TString& fileName, float quality) override { return mImage->Save(fileName, quality); }
  bool GetTexCoordTransform(float&, float&, float&, float&, bool&) override { return false; }

 private:
  std::shared_ptr<TTexture> mImage;
  TRect mRect;
};

// Everything after the first '?', or empty when there is none. Example:
// "anim/door?norotate,mask=m.png" gives "norotate,mask=m.png".
std::string OptionsOf(const TString& name) {
  const std::string text = name.Data();
  const std::size_t question = text.find('?');
  return question == std::string::npos ? std::string() : text.substr(question + 1);
}

// The text after key up to the next "," or "?"; false when key is absent.
bool OptionValue(const std::string& options, const char* key, std::string& value) {
  // A plain substring search: a key also matches inside longer text, and only its first occurrence
  // counts. Example: options "mask=a.png,norotate" with key "mask=" give "a.png".
  const std::size_t at = options.find(key);
  if (at == std::string::npos) return false;
  const std::size_t start = at + std::char_traits<char>::length(key);
  const std::size_t end = options.find_first_of(",?", start);
  value = options.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// A substring test, so a word is also found inside any option that contains it.
bool HasOption(const std::string& options, const char* word) { return options.find(word) != std::string::npos; }

// Handed to the renderer as its frame hook. For an animated texture it yields the current frame's
// texture, which may be null, and answers true. For any other texture it clears frame and answers
// false.
bool FrameOf(const std::shared_ptr<TTexture>& texture, std::shared_ptr<TTexture>& frame) {
  const std::shared_ptr<TAnimatedTexture> animated = TAnimatedTexture::CastShared(texture);
  if (!animated) {
    frame.reset();
    return false;
  }
  frame = animated->GetCurrentFrameTexture();
  return true;
}

// The asset-kind factory: reuses a registered animation of that name, or else creates one without
// waiting for its load.
std::shared_ptr<TAsset> MakeAnimatedTexture(const TString& name) {
  if (std::shared_ptr<TAnimatedTexture> found = TAnimatedTexture::FindRegistered(name)) return found;
  return TAnimatedTexture::Create(name, false);
}

}  // namespace

TAnimatedTexture::TAnimatedTexture(const TString& assetName) { mData.assetName = assetName; }

TAnimatedTexture::~TAnimatedTexture() = default;

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::CastShared(const std::shared_ptr<TAsset>& asset) {
  return AssetCast<TAnimatedTexture>(asset);
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::FindRegistered(const TString& name) {
  TAssetManager* manager = GetAssetManager();
  return manager ? CastShared(manager->FindAsset(name)) : nullptr;
}

// The description must exist before anything is reused or made. The name without options gets
// ".xml" unless it already ends so: "anim/door?norotate" is checked as "anim/door.xml". The
// registry lookup uses the full name with options, so the same description under different options
// gives separate textures. A "mask=" naming no findable image fails here rather than at load.
std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const TString& name, bool loadNow) {
  TString base = StripOptions(name);
  const std::string baseText = base.Data();
  if (baseText.size() < 4 || baseText.compare(baseText.size() - 4, 4, ".xml") != 0) base = base + ".xml";
  if (!FileExists(base)) return nullptr;
  if (std::shared_ptr<TAnimatedTexture> found = FindRegistered(name)) return found;
  std::string mask;
  if (OptionValue(OptionsOf(name), "mask=", mask) && !TSurfaceTexture::FindImageFile(mask.c_str()).HasText())
    return nullptr;
  return Create(name, loadNow);
}

// Registers the texture before reading its options, so later lookups of this full name find it.
// Options are read once here. With "proxyload" no load is requested.
std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Create(const TString& name, bool loadNow) {
  auto texture = std::make_shared<TAnimatedTexture>(name);
  if (TAssetManager* manager = GetAssetManager()) manager->RegisterAsset(name, false, texture);
  const std::string options = OptionsOf(name);
  texture->mData.keepSurface = HasOption(options, "keepsurface");
  texture->mData.noRotate = HasOption(options, "norotate");
  std::string value;
  if (OptionValue(options, "image=", value)) texture->mImageOverride = value.c_str();
  if (OptionValue(options, "mask=", value)) texture->mData.maskName = value.c_str();
  if (!HasOption(options, "proxyload")) texture->RequestLoad(loadNow);
  return texture;
}

// Fails when the description or the image fails. With "proxyload" no frame textures are built
// here. An empty mImage after LoadImage succeeded means the atlas already registered frame 0, so
// the proxies are used. Otherwise each frame is a rectangle of the image: x=10, y=0, w=32, h=48
// covers (10, 0, 42, 48).
bool TAnimatedTexture::Process() {
  if (!LoadDescription() || !LoadImage()) return false;
  if (HasOption(OptionsOf(mData.assetName), "proxyload")) return true;
  if (!mImage) {
    // The atlas packed the frames: its proxies are the frame textures.
    ResolveAtlasFrames();
    return true;
  }
  mFrameTextures.clear();
  for (const TAnimatedTextureFrame& frame : mData.frames)
    mFrameTextures.push_back(std::make_shared<TImageFrame>(mImage, TRect(frame.x, frame.y, frame.x + frame.w,
                                                                         frame.y + frame.h)));
  return true;
}

// Reads into a fresh record, so a failed read leaves mData as it was. The flags that Create set
// are carried over, and a "mask=" option saved beforehand still wins over the description's mask.
bool TAnimatedTexture::LoadDescription() {
  const TString maskOverride = mData.maskName;
  TAnimatedTextureData data;
  data.assetName = mData.assetName;
  data.noRotate = mData.noRotate;
  data.keepSurface = mData.keepSurface;
  // The timelines get this texture as a weak owner, so they do not keep it alive.
  const std::weak_ptr<TAnimatedTexture> owner =
      std::static_pointer_cast<TAnimatedTexture>(weak_from_this().lock());
  if (!ReadAnimationDescription(mData.assetName, data, owner)) {
    Log(TString::Printf("TAnimatedTexture: cannot read the description of %s", mData.assetName.Data()));
    return false;
  }
  // The folder is the name without options, cut back to and including its last slash or backslash:
  // "anim/door" gives "anim/". With no slash it is empty.
  std::string folder = StripOptions(mData.assetName).Data();
  while (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder.pop_back();
  data.folder = folder.c_str();
  if (mImageOverride.HasText()) data.imageName = mImageOverride;
  if (maskOverride.HasText()) data.maskName = maskOverride;
  const std::string options = OptionsOf(mData.assetName);
  // All of the texture's options travel on the image name for LoadImage to split off again.
  if (!options.empty()) data.imageName = data.imageName + "?" + TString(options.c_str());
  mData = std::move(data);
  return true;
}

// A registered "<asset name>[0]" means the atlas holds the frames: no image is loaded and mImage
// stays empty, which Process takes as the sign to use proxies. Text after the image name's first
// '?' is joined again with commas: "door.png?a?norotate" gives the image "door.png" and the
// options ",a,norotate".
bool TAnimatedTexture::LoadImage() {
  mImage.reset();
  TAssetManager* manager = GetAssetManager();
  if (manager && manager->FindAsset(mData.assetName + "[0]")) return true;
  std::string image = mData.imageName.Data();
  std::string options;
  const std::size_t question = image.find('?');
  if (question != std::string::npos) {
    std::string rest = image.substr(question + 1);
    image.resize(question);
    std::replace(rest.begin(), rest.end(), '?', ',');
    if (!rest.empty()) options = "," + rest;
  }
  const TString folder = mData.folder;
  std::shared_ptr<TTexture> loaded;
  // With a mask, the image and the mask are first tried under the description's folder, then as
  // given. An existing texture with the same masked name is reused, and a mask image that cannot
  // be found skips that try.
  if (mData.maskName.HasText()) {
    const TString suffix = TString("?alpha,noqueue") + TString(options.c_str());
    auto masked = [&](const TString& prefix) -> std::shared_ptr<TTexture> {
      const TString name = prefix + TString(image.c_str()) + suffix;
      const TString withMask = AddOptions(name, TString("mask=") + prefix + mData.maskName);
      if (std::shared_ptr<TTexture> found = FindTexture(withMask)) return found;
      if (!TSurfaceTexture::FindImageFile(prefix + mData.maskName).HasText()) return nullptr;
      return TSurfaceTexture::Create(withMask, false);
    };
    loaded = masked(folder);
    if (!loaded) loaded = masked(TString());
  } else {
    // Without a mask, the path under the folder is tried first, then the bare image name.
    const TString suffix = TString("?noqueue") + TString(options.c_str());
    loaded = TSurfaceTexture::Create(folder + TString(image.c_str()) + suffix, false);
    if (!loaded) loaded = TSurfaceTexture::Create(TString(image.c_str()) + suffix, false);
  }
  if (!loaded) {
    Log(TString::Printf("TAnimatedTexture: no image %s for %s", image.c_str(), mData.assetName.Data()));
    return false;
  }
  // A "noqueue" image is not queued: it loads here, on whichever thread
  // loads the animation.
  if (loaded->GetLoadState() == kNotLoaded) loaded->SetLoadState(loaded->Process() ? kLoaded : kFailed);
  // Any state but loaded fails the animation's load. mImage was reset at the start, so it stays
  // empty.
  if (loaded->GetLoadState() != kLoaded) return false;
  mImage = loaded;
  return true;
}

// Waits for the load so that frameCount is known, then replaces every frame texture with its atlas
// proxy.
void TAnimatedTexture::BuildFrames() {
  EnsureLoaded();
  ResolveAtlasFrames();
}

// One proxy per frame, named from the base name without options: frame 2 of "anim/door?norotate"
// resolves "anim/door[2]". Copies of the animation with different options therefore share proxies.
void TAnimatedTexture::ResolveAtlasFrames() {
  mFrameTextures.clear();
  const TString base = StripOptions(mData.assetName);
  for (int i = 0; i < mData.frameCount; ++i)
    mFrameTextures.push_back(TProxyTexture::Resolve(TString::Printf("%s[%d]", base.Data(), i)));
}

// Requests an immediate load only when none has started and a shared pointer owns the texture; an
// unowned texture requests nothing.
void TAnimatedTexture::EnsureLoaded() {
  if (GetLoadState() == kNotLoaded && !weak_from_this().expired()) RequestLoad(true);
}

TTexture* TAnimatedTexture::FrameTexture(int index) const {
  if (index < 0 || index >= static_cast<int>(mFrameTextures.size())) return nullptr;
  return mFrameTextures[static_cast<std::size_t>(index)].get();
}

int TAnimatedTexture::GetFrameCount() {
  EnsureLoaded();
  return mData.frameCount;
}

void TAnimatedTexture::SetCurrentFrame(int index) {
  EnsureLoaded();
  if (index >= -1 && index < mData.frameCount) mData.currentFrame = index;
}

int TAnimatedTexture::GetCurrentFrame() {
  EnsureLoaded();
  return mData.currentFrame;
}

const TAnimatedTextureFrame* TAnimatedTexture::GetFrame(int index) {
  EnsureLoaded();
  if (index < 0 || index >= mData.frameCount) return nullptr;
  return &mData.frames[static_cast<std::size_t>(index)];
}

// Null for frame -1 and while no frame textures exist, as under "proxyload" before BuildFrames.
std::shared_ptr<TTexture> TAnimatedTexture::GetCurrentFrameTexture() {
  EnsureLoaded();
  const int index = mData.currentFrame;
  if (index < 0 || index >= static_cast<int>(mFrameTextures.size())) return nullptr;
  return mFrameTextures[static_cast<std::size_t>(index)];
}

TRect TAnimatedTexture::GetFrameSourceRect(int index) {
  const TAnimatedTextureFrame* f = GetFrame(index);
  return f ? TRect(f->x, f->y, f->x + f->w, f->y + f->h) : TRect(0, 0, 0, 0);
}

// Example: a 40x30 frame with its registration point at (10, 5) gives (-10, -5, 30, 25).
TRect TAnimatedTexture::GetFrameRect(int index) {
  const TAnimatedTextureFrame* f = GetFrame(index);
  return f ? TRect(-f->regX, -f->regY, f->w - f->regX, f->h - f->regY) : TRect(0, 0, 0, 0);
}

// The union of all frame rectangles in registration space: (-10, -5, 30, 25) and (-20, 0, 20, 40)
// give (-20, -5, 30, 40). With no frames it is a zero rectangle.
TRect TAnimatedTexture::GetAllFramesRect() {
  EnsureLoaded();
  if (mData.frameCount == 0) return TRect(0, 0, 0, 0);
  TRect all = GetFrameRect(0);
  for (int i = 1; i < mData.frameCount; ++i) {
    const TRect r = GetFrameRect(i);
    all = TRect(std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                std::max(all.bottom, r.bottom));
  }
  return all;
}

void TAnimatedTexture::GetRegPoint(int index, int& x, int& y) {
  const TAnimatedTextureFrame* f = GetFrame(index);
  x = f ? f->regX : 0;
  y = f ? f->regY : 0;
}

std::shared_ptr<TKeyFramedAnimation> TAnimatedTexture::GetTimeline(const TString& name) {
  EnsureLoaded();
  return mData.GetTimeline(name);
}

// The registration point becomes the anchor only when the caller set none. The frame matrix is
// multiplied in front of params.transform, and the frame's alpha scales the caller's: 0.8 times
// 0.5 gives 0.4.
void TAnimatedTexture::ApplyFrame(const TAnimatedTextureFrame& frame, TDrawParams& params) {
  if (!(params.flags & kUseAnchor)) {
    params.flags |= kUseAnchor;
    params.anchorX = static_cast<float>(frame.regX);
    params.anchorY = static_cast<float>(frame.regY);
  }
  if (frame.HasMatrix()) {
    const float* m = frame.matrix;
    params.transform = TMat3::Multiply(TMat3(m[0], m[1], 0, m[2], m[3], 0, m[4], m[5], 1), params.transform);
  }
  params.alpha *= frame.alpha;
}

// Draws nothing for frame -1, for an out-of-range frame or for a frame without a texture. The
// frame's settings go onto a copy, so the caller's params stay untouched.
void TAnimatedTexture::DrawWithParams(const TDrawParams& params) {
  EnsureLoaded();
  const int index = mData.currentFrame;
  TTexture* texture = FrameTexture(index);
  if (index < 0 || index >= mData.frameCount || !texture) return;
  TDrawParams p = params;
  ApplyFrame(mData.frames[static_cast<std::size_t>(index)], p);
  texture->DrawWithParams(p);
}

void TAnimatedTexture::CopyTo(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& destination) {
  EnsureLoaded();
  if (TTexture* texture = FrameTexture(mData.currentFrame)) texture->CopyTo(x, y, rect, destination);
}

// Locks the whole image when one is loaded, otherwise the current frame's texture, and remembers
// which one for Unlock.
bool TAnimatedTexture::Lock(std::uint32_t*& pixels, int& pitch, int mode) {
  EnsureLoaded();
  std::shared_ptr<TTexture> target = mImage ? mImage : GetCurrentFrameTexture();
  if (!target || !target->Lock(pixels, pitch, mode)) return false;
  mLocked = target;
  return true;
}

// Does nothing unless a Lock succeeded.
void TAnimatedTexture::Unlock() {
  if (!mLocked) return;
  mLocked->Unlock();
  mLocked.reset();
}

bool TAnimatedTexture::IsLocked() { return mLocked && mLocked->IsLocked(); }

int TAnimatedTexture::GetWidth() {
  const TAnimatedTextureFrame* f = GetFrame(GetCurrentFrame());
  return f ? f->w : 0;
}

int TAnimatedTexture::GetHeight() {
  const TAnimatedTextureFrame* f = GetFrame(GetCurrentFrame());
  return f ? f->h : 0;
}

bool TAnimatedTexture::IsSlow() { return mImage && mImage->IsSlow(); }
bool TAnimatedTexture::IsRenderTarget() { return mImage && mImage->IsRenderTarget(); }
// Without an image, the answer comes from the description's alpha flag.
bool TAnimatedTexture::HasAlpha() { return mImage ? mImage->HasAlpha() : mData.alpha; }

void TAnimatedTexture::Clear() {}

bool TAnimatedTexture::Save(const TString& fileName, float quality) {
  EnsureLoaded();
  std::shared_ptr<TTexture> target = mImage ? mImage : GetCurrentFrameTexture();
  return target && target->Save(fileName, quality);
}

// Passed only to the source image; the frame textures do not get the call.
void TAnimatedTexture::ReleaseDeviceResources() {
  if (mImage) mImage->ReleaseDeviceResources();
}

void TAnimatedTexture::RestoreDeviceResources() {
  if (mImage) mImage->RestoreDeviceResources();
}

// The access lambdas cast away const so that the table's const signatures can reach non-const
// methods, and GetTimeline among them can wait for a load.
void RegisterAnimatedTextureKind() {
  SetAssetKind("xml", MakeAnimatedTexture);
  SetAssetKind("anm", MakeAnimatedTexture);
  SetAnimatedTextureFrameHook(FrameOf);
  TAnimatedTextureAccess access;
  access.getFileName = [](const TAnimatedTexture& texture) {
    return const_cast<TAnimatedTexture&>(texture).GetFileName();
  };
  access.getTimeline = [](const TAnimatedTexture& texture, const TString& name) {
    return const_cast<TAnimatedTexture&>(texture).GetTimeline(name);
  };
  // Playback gets its textures through Get without waiting for the load, so a missing description
  // answers empty.
  access.getTexture = [](const TString& name) { return TAnimatedTexture::Get(name, false); };
  SetAnimatedTextureAccess(access);

  // The atlas build hands every animation as a TTexture it got from get.
  auto animated = [](TTexture& texture) -> TAnimatedTexture& { return static_cast<TAnimatedTexture&>(texture); };
  TAtlasAnimationAccess atlas;
  atlas.get = [](const TString& name) -> std::shared_ptr<TTexture> { return TAnimatedTexture::Get(name, false); };
  atlas.frames = [animated](TTexture& texture) {
    std::vector<TRect> rects;
    TAnimatedTexture& animation = animated(texture);
    // Source rectangles in image pixels, one per frame, for packing. GetFrameCount first waits for
    // the load.
    for (int i = 0; i < animation.GetFrameCount(); ++i) rects.push_back(animation.GetFrameSourceRect(i));
    return rects;
  };
  atlas.image = [animated](TTexture& texture) { return animated(texture).GetImage(); };
  // dropImage and buildFrames let the atlas build release the image and switch the frames to its
  // registered proxies.
  atlas.dropImage = [animated](TTexture& texture) { animated(texture).DropImage(); };
  atlas.noRotate = [animated](TTexture& texture) { return animated(texture).IsNoRotate(); };
  atlas.keepSurface = [animated](TTexture& texture) { return animated(texture).IsKeepSurface(); };
  atlas.buildFrames = [animated](TTexture& texture) { animated(texture).BuildFrames(); };
  SetAtlasAnimationAccess(atlas);
}

}  // namespace VK50
