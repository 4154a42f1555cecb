// TTextureAtlas: many images (still images and the frames of animated
// textures) gathered into a few large page textures while a loading screen
// runs. Every placed image is replaced by a TProxyTexture registered under
// the image's name that names its rectangle on a page, so drawing binds one
// page for many images. The atlas is an asset whose load, on the loader
// thread, builds the pages: images are packed into a binary tree of free
// rectangles, largest first, turned by 90 degrees where that fits better
// (unless the image says "norotate"), with one empty pixel between
// neighbours; a page is sized from the images' total area and grows in
// steps of 2^(1/12) until everything fits or it reaches 2048 x 2048.
//
// Rules:
// - Create, AddImage and Start on the main thread; Start queues the build
//   once. The build runs on the loader thread under the atlas's lock;
//   GetProgress reads the two progress weights without the lock.
// - Load state: 0 until the build ends, then 1, or 2 when it failed (the
//   loader was asked to stop, or a page texture could not be made after a
//   bounded number of tries). Images not packed by then get no proxy.
// - An image larger than a page (a side over 2048) is left out of the atlas
//   with a log line and gets no proxy; so is an image of no size.
// - Pages live as long as the atlas and the proxies that point at them.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "core/foundation/TMutex.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TString.h"
#include "core/render/TAsset.h"

namespace VK50 {

class TProxyTexture;
class TSurfaceTexture;
class TTexture;

// One image to place: its size before packing, (0, 0, w, h); its place on
// the page after.
struct TImageInfo {
  virtual ~TImageInfo() = default;
  TRect rect;
  bool rotated = false;   // placed turned by 90 degrees
  bool norotate = false;  // may not be turned
};

// An image whose pixels are a rectangle of a texture.
struct TTextureImageInfo : TImageInfo {
  std::shared_ptr<TTexture> texture;
  TRect source;  // all 0: the whole texture
  TString name;  // the name its proxy carries
};

class TTextureAtlasData {
 public:
  // Tries at making a page texture, a millisecond apart, before the build
  // gives up.
  static constexpr int kPageCreateTries = 100;

  TTextureAtlasData() = default;
  ~TTextureAtlasData();
  TTextureAtlasData(const TTextureAtlasData&) = delete;
  TTextureAtlasData& operator=(const TTextureAtlasData&) = delete;

  // Queues the animated texture or, failing that, the texture of the name.
  void AddImage(const TString& name);
  // The build; true on success.
  bool Process();

  float GetProgress() const;
  bool IsStarted() const { return mStarted; }
  void SetStarted() { mStarted = true; }

  // Packs images into rect and reorders them: the placed ones first, in the
  // order of a depth-first walk of the packing tree, then those that did not
  // fit. Answers the number placed.
  static int PackPage(const TRect& rect, std::vector<TImageInfo*>& images);
  // The page size for the images (from their total area and longest side),
  // grown until all fit or the page is 2048 x 2048; packs them as PackPage
  // does and answers the number placed.
  static int FitPage(std::vector<TImageInfo*>& images, int& width, int& height);
  // Copies source of texture turned 90 degrees counter-clockwise to point of
  // destination; bad rectangles are logged and cut.
  static void CopyPixelsRotated(const std::shared_ptr<TTexture>& destination, int x, int y, TRect source,
                                const std::shared_ptr<TTexture>& texture);
  // Logs and clamps a source rectangle that leaves its texture.
  static void CheckImage(TTextureImageInfo& image);

  const std::vector<std::shared_ptr<TSurfaceTexture>>& GetPages() const { return mPages; }
  const std::vector<std::shared_ptr<TProxyTexture>>& GetProxies() const { return mProxies; }
  // One copy of each finished page, width x height pixels, rows top down.
  const std::vector<std::vector<std::uint32_t>>& GetPageCopies() const { return mPageCopies; }

 private:
  bool BuildTextures();
  bool BuildPage();
  // Leaves out, with a log line, images no page can hold.
  void DropUnplaceable();
  void AddDone(int step, int margin);
  std::shared_ptr<TSurfaceTexture> CreatePage(int width, int height);

  std::deque<std::shared_ptr<TTexture>> mStillImages;
  std::deque<std::shared_ptr<TTexture>> mAnimations;
  std::vector<std::unique_ptr<TTextureImageInfo>> mImages;
  // Frames whose rectangle equals an earlier frame's, with that frame.
  std::list<std::pair<std::unique_ptr<TTextureImageInfo>, TTextureImageInfo*>> mDuplicateFrames;
  std::vector<std::shared_ptr<TTexture>> mKeptAnimations;
  std::vector<std::shared_ptr<TSurfaceTexture>> mPages;
  std::vector<std::vector<std::uint32_t>> mPageCopies;
  std::vector<std::shared_ptr<TProxyTexture>> mProxies;
  TMutex mLock;
  std::atomic<std::int32_t> mTotal{0};
  std::atomic<std::int32_t> mDone{0};
  bool mStarted = false;
};

class TTextureAtlas : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TTextureAtlas)

  ~TTextureAtlas() override;

  VK50_ASSET_KIND("TTextureAtlas", TAsset)
  bool Process() override { return mData->Process(); }

  // A new atlas registered under the name, or "atlas:%x" of its address
  // when the name is empty.
  static std::shared_ptr<TTextureAtlas> Create(const TString& name);
  void AddImage(const TString& name) { mData->AddImage(name); }
  // Queues the build once; later calls do nothing.
  void Start();
  // done / total once started, else 0.
  float GetProgress() const { return mData->IsStarted() ? mData->GetProgress() : 0.0f; }
  TTextureAtlasData& GetData() { return *mData; }

 private:
  TTextureAtlas();
  TString AddressKey() const;

  TTextureAtlasData* mData;
};

}  // namespace VK50
