/*
 * Builds the atlas pages on the loader thread, plus the asset wrapper that queues that build.
 * AddImage turns each name into an animation or a still texture and adds its weight to the
 * progress total. Process runs under the atlas lock. It first turns still images and animation
 * frames into records (BuildTextures), then makes one page per BuildPage call until every record
 * is placed or dropped. Each page is sized and packed by FitPage and PackPage over TAtlasPackNode,
 * a binary tree of free rectangles; it then gets its records' pixels and one proxy per record
 * name, plus one per duplicate frame.
 */
#include "core/render/TTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/foundation/Log.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/TAssetManager.h"
#include "core/render/TLoader.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TextureSeams.h"
#include "platform/win32.h"

namespace VK50 {

namespace {

// Largest side a page can reach: FitPage stops growing a page here, and DropUnplaceable leaves out
// any image with a side above it.
constexpr int kMaxPageSide = 2048;
// Smallest side FitPage gives a page, however little area its images need.
constexpr int kMinPageSide = 32;
constexpr double kGrowth = 1.0594630943592953;  // 2^(1/12)

// False when there is no loader instance, so the build then runs to its end.
bool LoaderStopping() {
  TLoader* loader = TLoader::GetInstance();
  return loader && loader->IsStopRequested();
}

int Width(const TImageInfo& image) { return image.rect.right - image.rect.left; }
int Height(const TImageInfo& image) { return image.rect.bottom - image.rect.top; }

// Sort keys: a turnable image by its longer then its shorter side, a
// norotate one by its height then its width.
int Major(const TImageInfo& image) {
  return image.norotate ? Height(image) : std::max(Width(image), Height(image));
}
int Minor(const TImageInfo& image) {
  return image.norotate ? Width(image) : std::min(Width(image), Height(image));
}

// A leaf is either free (image null) or holds exactly one record; an inner node has both children,
// made together by Split, and holds no record.
struct TAtlasPackNode {
  TRect rect;
  std::unique_ptr<TAtlasPackNode> first, second;
  TImageInfo* image = nullptr;

  explicit TAtlasPackNode(const TRect& r) : rect(r) {}

  // Cuts the node at offset at into two children, with one unused pixel between them as the gap
  // between packed neighbours. Example: rect (0, 0, 100, 50) and Split(true, 30) give (0, 0, 30,
  // 50) and (31, 0, 100, 50).
  void Split(bool vertical, int at) {
    if (vertical) {
      first = std::make_unique<TAtlasPackNode>(TRect(rect.left, rect.top, rect.left + at, rect.bottom));
      second = std::make_unique<TAtlasPackNode>(TRect(rect.left + at + 1, rect.top, rect.right, rect.bottom));
    } else {
      first = std::make_unique<TAtlasPackNode>(TRect(rect.left, rect.top, rect.right, rect.top + at));
      second = std::make_unique<TAtlasPackNode>(TRect(rect.left, rect.top + at + 1, rect.right, rect.bottom));
    }
  }

  // Returns whether the record was placed in this subtree. It rejects early when the record cannot
  // fit, tries first then second of an inner node, and takes a free leaf of exactly the record's
  // size. Otherwise it splits the leaf so that first is a strip sized for the record, and recurses
  // into first.
  bool Insert(TImageInfo* record) {
    const int w = Width(*record), h = Height(*record);
    const int nw = rect.right - rect.left, nh = rect.bottom - rect.top;
    if (record->norotate) {
      if (w > nw || h > nh) return false;
    } else if (std::max(w, h) > nw && std::max(w, h) > nh) {
      return false;
    }
    if (first) return first->Insert(record) || second->Insert(record);
    // An occupied leaf has no room left.
    if (image) return false;
    if (w == nw && h == nh) {
      Take(record, false);
      return true;
    }
    // Splits along the axis with more room to spare, so first matches the record on that axis and
    // the next level cuts the other axis.
    if (record->norotate) {
      if (nw - w > nh - h)
        Split(true, w);
      else
        Split(false, h);
      return first->Insert(record);
    }
    // Fits only turned by 90 degrees. Take stores the leaf's rectangle, so the record's stored
    // size is now turned as well; TurnBack undoes that before a repack.
    if (w == nh && h == nw) {
      Take(record, true);
      return true;
    }
    // If a node side already equals the longer side, the other axis is cut at the shorter side.
    // Otherwise, when the longer side exceeds 6/10 of a node side, that side is cut at it so the
    // leftover strip stays narrow. Example: nw 100, major 70: 100 * 6 / 10 = 60 < 70, so the cut
    // is vertical at 70, leaving a 29-wide strip. Failing both, the node's longer axis is cut.
    const int major = std::max(w, h), minor = std::min(w, h);
    bool vertical;
    int at;
    if (nw == major) {
      vertical = false, at = minor;
    } else if (nh == major) {
      vertical = true, at = minor;
    } else if (nw > major && nw * 6 / 10 < major) {
      vertical = true, at = major;
    } else if (nh > major && nh * 6 / 10 < major) {
      vertical = false, at = major;
    } else {
      vertical = nw >= nh, at = major;
    }
    // A cut past the node's edge would give a child of negative size, so the record is refused.
    if (at > (vertical ? nw : nh)) return false;
    Split(vertical, at);
    return first->Insert(record);
  }

  // Overwrites the record's upright (0, 0, w, h) size with the node's page rectangle.
  void Take(TImageInfo* record, bool turned) {
    image = record;
    record->rect = rect;
    record->rotated = turned;
  }

  // Depth-first, first before second; this is the order PackPage gives placed records.
  void Collect(std::vector<TImageInfo*>& placed) const {
    if (image) placed.push_back(image);
    if (first) first->Collect(placed);
    if (second) second->Collect(placed);
  }
};

// Turns a record placed turned back to its upright size, so it can be packed
// again.
void TurnBack(TImageInfo& image) {
  if (!image.rotated) return;
  // Swapping left with top and right with bottom exchanges width and height. Width and Height use
  // only the differences, so the page position left in the rect does not matter for repacking.
  std::swap(image.rect.left, image.rect.top);
  std::swap(image.rect.right, image.rect.bottom);
  image.rotated = false;
}

}  // namespace

TTextureAtlasData::~TTextureAtlasData() = default;

// The animation hook is tried first; a name it does not yield falls back to a plain texture. Each
// queued texture weighs 1 in the progress total if already loaded, else 2.
void TTextureAtlasData::AddImage(const TString& name) {
  const TAtlasAnimationAccess& access = GetAtlasAnimationAccess();
  if (access.get) {
    if (std::shared_ptr<TTexture> animation = access.get(TAsset::AddOptions(name, "slow,alpha,proxyload,keepsurface"))) {
      mTotal += animation->GetLoadState() == TAsset::kLoaded ? 1 : 2;
      mAnimations.push_back(std::move(animation));
      return;
    }
  }
  if (std::shared_ptr<TTexture> texture = TTexture::GetTexture(TAsset::AddOptions(name, "slow,proxyload"))) {
    mTotal += texture->GetLoadState() == TAsset::kLoaded ? 1 : 2;
    mStillImages.push_back(std::move(texture));
  }
}

// Returns 0 while nothing is counted, so an empty atlas never divides by zero.
float TTextureAtlasData::GetProgress() const {
  const std::int32_t total = mTotal.load();
  return total == 0 ? 0.0f : static_cast<float>(mDone.load()) / static_cast<float>(total);
}

// Progress advances only while mDone stays more than margin below the total, so the build's steps
// cannot reach 100% early. Process sets mDone to mTotal at the end. Example: total 10, done 7,
// margin 3: 7 < 7 fails, so nothing is added.
void TTextureAtlasData::AddDone(int step, int margin) {
  if (mDone.load() < mTotal.load() - margin) mDone += step;
}

// Each loop pass builds one page, which removes its placed records from mImages; a false from
// BuildPage or a stop request ends the build with failure. Animations are finished afterwards
// through buildFrames. Those reported to have a second texture are unloaded; the rest stay alive
// in mKeptAnimations.
bool TTextureAtlasData::Process() {
  TMutexLock lock(mLock);
  bool ok = BuildTextures();
  while (ok && !mImages.empty()) {
    ok = !LoaderStopping() && BuildPage();
    AddDone(2, 3);
  }
  if (!ok) {
    // A failure while the loader is not stopping can only come from CreatePage, which has already
    // logged it.
    if (LoaderStopping()) Log("TTextureAtlasData::Process: Error! Aborting the build!");
    return false;
  }
  const TAtlasAnimationAccess& access = GetAtlasAnimationAccess();
  while (!mAnimations.empty()) {
    std::shared_ptr<TTexture> animation = std::move(mAnimations.front());
    mAnimations.pop_front();
    if (access.buildFrames) access.buildFrames(*animation);
    if (access.hasSecondTexture && access.hasSecondTexture(*animation)) {
      if (TAssetManager* manager = GetAssetManager()) manager->UnloadAsset(animation);
    } else {
      mKeptAnimations.push_back(std::move(animation));
    }
  }
  // Lifts progress to exactly 1 whatever the margins held back.
  mDone = mTotal.load();
  return true;
}

// A still image becomes one upright record covering its whole texture (source left all zero). Each
// animation frame becomes a record of the animation's size, whose source is that frame's rectangle
// on the frames' image texture. mAnimations is only read here; Process consumes it after the pages
// are built.
bool TTextureAtlasData::BuildTextures() {
  while (!mStillImages.empty()) {
    if (LoaderStopping()) {
      Log("TTextureAtlasData::BuildTextures: Aborting the build!");
      return false;
    }
    std::shared_ptr<TTexture> texture = std::move(mStillImages.front());
    mStillImages.pop_front();
    // On the loader thread a waited load would never be served: load here.
    if (texture->GetLoadState() != TAsset::kLoaded && texture->Process()) texture->SetLoadState(TAsset::kLoaded);
    auto record = std::make_unique<TTextureImageInfo>();
    record->rect = TRect(0, 0, texture->GetWidth(), texture->GetHeight());
    record->norotate = texture->IsNoRotate();
    record->name = texture->GetFileName();
    record->texture = std::move(texture);
    mImages.push_back(std::move(record));
  }
  const TAtlasAnimationAccess& access = GetAtlasAnimationAccess();
  for (const std::shared_ptr<TTexture>& animation : mAnimations) {
    if (LoaderStopping()) {
      Log("TTextureAtlasData::BuildTextures: Aborting the build (second loop)!");
      return false;
    }
    if (animation->GetLoadState() != TAsset::kLoaded && animation->Process()) animation->SetLoadState(TAsset::kLoaded);
    const std::vector<TRect> frames = access.frames ? access.frames(*animation) : std::vector<TRect>();
    std::shared_ptr<TTexture> image = access.image ? access.image(*animation) : nullptr;
    // The animation already weighs one unit, so each frame beyond the first adds one more.
    if (!frames.empty()) mTotal += static_cast<std::int32_t>(frames.size()) - 1;
    const TString base = TAsset::StripOptions(animation->GetFileName());
    const bool norotate = access.noRotate && access.noRotate(*animation);
    const int width = animation->GetWidth(), height = animation->GetHeight();
    // Frames of this animation with the same source rectangle are stored once. The later record
    // goes to mDuplicateFrames, tied to the first, and later gets a proxy on that frame's spot on
    // the page.
    std::vector<TTextureImageInfo*> seen;
    // Without a frames image, the animation yields no records.
    for (std::size_t i = 0; image && i < frames.size(); ++i) {
      auto record = std::make_unique<TTextureImageInfo>();
      record->rect = TRect(0, 0, width, height);
      record->source = frames[i];
      record->texture = image;
      record->norotate = norotate;
      record->name = base + TString::Printf("[%d]", static_cast<int>(i));
      // Clamping before the duplicate check makes frames compare by their clamped rectangles.
      CheckImage(*record);
      auto same = std::find_if(seen.begin(), seen.end(),
                               [&](const TTextureImageInfo* earlier) { return earlier->source == record->source; });
      if (same != seen.end()) {
        mDuplicateFrames.emplace_back(std::move(record), *same);
      } else {
        seen.push_back(record.get());
        mImages.push_back(std::move(record));
      }
    }
    // Unless the animation keeps its surface, its frames image is dropped from the animation and
    // unloaded; the records made above hold their own shared_ptr to it.
    if (!(access.keepSurface && access.keepSurface(*animation)) && image) {
      if (access.dropImage) access.dropImage(*animation);
      if (TAssetManager* manager = GetAssetManager()) manager->UnloadAsset(image);
    }
    AddDone(1, 2);
  }
  return true;
}

// Example: source (-4, 0, 70, 64) on a 64 x 64 texture is logged and cut to (0, 0, 64, 64). A
// record without a texture is left unchanged.
void TTextureAtlasData::CheckImage(TTextureImageInfo& image) {
  if (!image.texture) return;
  const int width = image.texture->GetWidth(), height = image.texture->GetHeight();
  TRect& s = image.source;
  if (s.left >= 0 && s.top >= 0 && s.right <= width && s.bottom <= height) return;
  Log(TString::Printf("Bad TTextureInfo [%s] sourceRect[%d,%d][%d,%d] sourceTexture %d,%d", image.name.Data(), s.left,
                      s.top, s.right, s.bottom, width, height));
  s.left = std::max(s.left, 0);
  s.top = std::max(s.top, 0);
  s.right = std::min(s.right, width);
  s.bottom = std::min(s.bottom, height);
}

int TTextureAtlasData::PackPage(const TRect& rect, std::vector<TImageInfo*>& images) {
  // Sorts ascending and inserts in reverse, so the largest records go in first; the stable sort
  // keeps input order among equal keys.
  std::stable_sort(images.begin(), images.end(), [](const TImageInfo* a, const TImageInfo* b) {
    const int am = Major(*a), bm = Major(*b);
    return am != bm ? am < bm : Minor(*a) < Minor(*b);
  });
  TAtlasPackNode root(rect);
  std::vector<TImageInfo*> rejected;
  for (auto it = images.rbegin(); it != images.rend(); ++it)
    if (!root.Insert(*it)) rejected.push_back(*it);
  std::vector<TImageInfo*> placed;
  placed.reserve(images.size());
  root.Collect(placed);
  const int count = static_cast<int>(placed.size());
  placed.insert(placed.end(), rejected.begin(), rejected.end());
  images = std::move(placed);
  return count;
}

int TTextureAtlasData::FitPage(std::vector<TImageInfo*>& images, int& width, int& height) {
  // The area is summed in 64 bits.
  long long area = 0;
  int longest = 0;
  for (const TImageInfo* image : images) {
    area += static_cast<long long>(Width(*image)) * Height(*image);
    longest = std::max({longest, Width(*image), Height(*image)});
  }
  // Starts from a square of the total area, at least the longest side. A side that is not a power
  // of two widens to the next power of two, and the height shrinks to keep the area. Example: area
  // 100000 and longest 300 give side 316, then width 512 and height 100000 / 512 = 195.
  long long side = std::max<long long>(longest, TruncateToInteger<long long>(std::sqrt(static_cast<double>(area)) + 0.5));
  if (side < 1) side = 1;
  long long w = side, h = area / side;
  if ((side & (side - 1)) != 0) {
    w = 2;
    while (w < side) w *= 2;
    h = area / w;
  }
  // Caps an oversized start at a full 2048 x 2048 page.
  if (w > kMaxPageSide) w = h = kMaxPageSide;
  width = static_cast<int>(std::max<long long>(w, kMinPageSide));
  height = static_cast<int>(std::min<long long>(std::max<long long>(h, kMinPageSide), kMaxPageSide));
  // Each failed pass grows the shorter side (the width on a tie) by the factor, rounded; for
  // example, 195 becomes 207. The loop stops when all records fit or the height has reached 2048.
  // Records are turned back upright first, so the next pass sees their real sizes.
  for (;;) {
    const int placed = PackPage(TRect(0, 0, width, height), images);
    if (placed == static_cast<int>(images.size()) || height >= kMaxPageSide) return placed;
    int& grow = width <= height ? width : height;
    grow = std::min(TruncateToInt32(grow * kGrowth + 0.5), kMaxPageSide);
    for (TImageInfo* image : images) TurnBack(*image);
  }
}

void TTextureAtlasData::DropUnplaceable() {
  for (auto it = mImages.begin(); it != mImages.end();) {
    TTextureImageInfo& image = **it;
    const int w = Width(image), h = Height(image);
    if (w > 0 && h > 0 && w <= kMaxPageSide && h <= kMaxPageSide) {
      ++it;
      continue;
    }
    Log(TString::Printf("TTextureAtlasData::BuildPage: %s (%dx%d) fits no page and is left out of the atlas",
                        image.name.Data(), w, h));
    // Duplicate entries tied to the record are removed before it is erased, so none is left
    // pointing at a freed record.
    mDuplicateFrames.remove_if([&](const auto& entry) { return entry.second == &image; });
    it = mImages.erase(it);
  }
}

// Makes up to kPageCreateTries attempts, 1 ms apart. A stop request ends it early with null and no
// log line.
std::shared_ptr<TSurfaceTexture> TTextureAtlasData::CreatePage(int width, int height) {
  for (int attempt = 0; attempt < kPageCreateTries; ++attempt) {
    if (LoaderStopping()) return nullptr;
    if (std::shared_ptr<TSurfaceTexture> page = TSurfaceTexture::CreateEmpty(width, height, true, 0, false))
      return page;
    Sleep(1);
  }
  Log(TString::Printf("TTextureAtlasData::BuildPage: Error! No %dx%d page after %d tries", width, height,
                      kPageCreateTries));
  return nullptr;
}

// Makes one page per call: drop unfittable records, size and pack, reorder ownership, create the
// page, and copy in each placed record's pixels. Each placed record then gets its proxies, and a
// CPU copy of the page is kept. Placed records are then erased, so the rest wait for the next
// call. With no records left it returns true and makes no page.
bool TTextureAtlasData::BuildPage() {
  DropUnplaceable();
  if (mImages.empty()) return true;
  std::vector<TImageInfo*> order;
  order.reserve(mImages.size());
  for (const auto& image : mImages) order.push_back(image.get());
  int width = 0, height = 0;
  const int placed = FitPage(order, width, height);
  // Ownership follows the packing order: placed records first.
  {
    std::vector<std::unique_ptr<TTextureImageInfo>> sorted;
    sorted.reserve(mImages.size());
    // order holds exactly the pointers in mImages, so releasing them all and rewrapping them in
    // order moves ownership without freeing or doubling any record.
    for (auto& owned : mImages) owned.release();
    for (TImageInfo* image : order) sorted.emplace_back(static_cast<TTextureImageInfo*>(image));
    mImages = std::move(sorted);
  }
  AddDone(1, 2);
  std::shared_ptr<TSurfaceTexture> page = CreatePage(width, height);
  if (!page) return false;
  mPages.push_back(page);
  page->Clear();

  for (int i = 0; i < placed; ++i) {
    TTextureImageInfo& image = *mImages[static_cast<std::size_t>(i)];
    CheckImage(image);
    const TRect& s = image.source;
    // An all-zero source means the whole texture.
    const TRect source = (s.left | s.top | s.right | s.bottom) == 0 && image.texture
                             ? TRect(0, 0, image.texture->GetWidth(), image.texture->GetHeight())
                             : s;
    if (image.texture) {
      if (!image.rotated) {
        image.texture->CopyTo(image.rect.left, image.rect.top, &source, page);
      } else {
        TMutexLock lock(TRenderer::GetInstance()->GetLock());
        CopyPixelsRotated(page, image.rect.left, image.rect.top, source, image.texture);
      }
    }
    mProxies.push_back(
        TProxyTexture::Create(TAsset::AddOptions(image.name, "slow,proxyload"), image.rect, image.rotated, page));
    // Each duplicate of this record gets its own proxy, under its own name, on the same page
    // rectangle.
    for (auto it = mDuplicateFrames.begin(); it != mDuplicateFrames.end();) {
      if (it->second != &image) {
        ++it;
        continue;
      }
      mProxies.push_back(TProxyTexture::Create(TAsset::AddOptions(it->first->name, "slow,proxyload"), image.rect,
                                               image.rotated, page));
      it = mDuplicateFrames.erase(it);
    }
    AddDone(1, 1);
  }

  // The copy's rows are packed tightly at width pixels, while the locked page may have a longer
  // pitch. If the lock fails, the copy stays zeroed.
  std::vector<std::uint32_t> copy(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  if (page->Lock(pixels, pitch, 1)) {
    for (int y = 0; y < height; ++y)
      std::memcpy(&copy[static_cast<std::size_t>(y) * width], pixels + static_cast<std::ptrdiff_t>(y) * pitch,
                  static_cast<std::size_t>(width) * 4);
    page->Unlock();
  }
  mPageCopies.push_back(std::move(copy));
  // Placed records are the first placed entries of mImages after the reorder above.
  mImages.erase(mImages.begin(), mImages.begin() + placed);
  return true;
}

// Source pixel (left + j, top + i) goes to destination (x + i, y + w - 1 - j): source rows become
// destination columns, left to right, and source column 0 lands on the block's bottom row.
// Example: with w 3, source (left, top) goes to (x, y + 2).
void TTextureAtlasData::CopyPixelsRotated(const std::shared_ptr<TTexture>& destination, int x, int y, TRect source,
                                          const std::shared_ptr<TTexture>& texture) {
  std::uint32_t* from = nullptr;
  int fromPitch = 0;
  if (!texture || !destination || !texture->Lock(from, fromPitch, 1)) return;
  const TString name = texture->GetFileName();
  int w = source.right - source.left, h = source.bottom - source.top;
  if (texture->GetWidth() < source.right) {
    Log(TString::Printf("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]", name.Data()));
    w = texture->GetWidth() - source.left;
  }
  if (texture->GetHeight() < source.bottom) {
    Log(TString::Printf("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]", name.Data()));
    h = texture->GetHeight() - source.top;
  }
  // Turned, the source width runs down the destination, so the destination's height limits w and
  // its width limits h.
  if (destination->GetHeight() < y + w) {
    Log(TString::Printf("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]", name.Data()));
    w = destination->GetHeight() - y;
  }
  if (destination->GetWidth() < x + h) {
    Log(TString::Printf("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]", name.Data()));
    h = destination->GetWidth() - x;
  }
  std::uint32_t* to = nullptr;
  int toPitch = 0;
  // Negative origins abort the copy. The source is locked in mode 1 and the destination in mode 3;
  // each lock is released on every path.
  if (source.left < 0 || source.top < 0 || x < 0 || y < 0 || !destination->Lock(to, toPitch, 3)) {
    texture->Unlock();
    return;
  }
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j)
      to[static_cast<std::ptrdiff_t>(y + w - 1 - j) * toPitch + x + i] =
          from[static_cast<std::ptrdiff_t>(source.top + i) * fromPitch + source.left + j];
  destination->Unlock();
  texture->Unlock();
}

TTextureAtlas::TTextureAtlas() : mData(new TTextureAtlasData) {}

TTextureAtlas::~TTextureAtlas() {
  // Unregisters only the address key, whichever key Create registered.
  if (TAssetManager* manager = GetAssetManager()) manager->UnregisterAsset(AddressKey());
  delete mData;
}

TString TTextureAtlas::AddressKey() const {
  // The key is the atlas's address in hex.
  return TString::Printf("atlas:%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
}

std::shared_ptr<TTextureAtlas> TTextureAtlas::Create(const TString& name) {
  // The constructor is private, so the atlas is made with new rather than make_shared.
  std::shared_ptr<TTextureAtlas> atlas(new TTextureAtlas);
  if (TAssetManager* manager = GetAssetManager())
    manager->RegisterAsset(name.HasText() ? name : atlas->AddressKey(), false, atlas);
  return atlas;
}

// The started flag is set before queueing, so any later Start returns at once.
void TTextureAtlas::Start() {
  if (mData->IsStarted()) return;
  mData->SetStarted();
  SetLoadState(kNotLoaded);
  if (TAssetManager* manager = GetAssetManager()) manager->QueueLoad(shared_from_this(), false);
}

}  // namespace VK50
