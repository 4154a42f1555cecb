/*
 * Keeps the textures the draw path binds in a least-recently-used list with each surface's byte
 * size, evicting from the front while the total passes a budget re-read from settings each frame;
 * a changed budget empties the list. GetTextureTracker hands out a function-static null tracker.
 */
#include "core/render/TTextureTracker.h"

#include "core/foundation/Settings.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TextureSeams.h"

namespace VK50 {

TTextureTracker* GetTextureTracker() {
  static TNullTextureTracker tracker;
  return &tracker;
}

void TTextureTracker::BeginFrame() {
  const int capacity = GetSetting("virtualvram", "").ToInt();
  if (capacity != mCapacityBytes) {
    mCapacityBytes = capacity;
    Clear();
  }
  mFrameBytes = 0;
}

void TTextureTracker::Clear() {
  mResidents.clear();
  mIndex.clear();
  mResidentBytes = 0;
}

void TTextureTracker::Use(const std::shared_ptr<TTexture>& texture) {
  std::shared_ptr<TTexture> holder;
  std::shared_ptr<TTexture> frame;
  // An animated texture counts as its current frame and a proxy as its source page; a texture of
  // none of these kinds, or an animation with no current frame, is not counted.
  if (AnimatedTextureFrame(texture, frame))
    holder = frame;
  else if (std::shared_ptr<TTexture> page = TProxyTexture::SourceOf(texture))
    holder = page;
  else if (TSurfaceTexture::FromAsset(texture))
    holder = texture;
  if (!holder) return;
  std::shared_ptr<TSurfaceTexture> surface = TSurfaceTexture::FromAsset(holder);
  const TTextureData* data = surface ? surface->GetData() : nullptr;
  const int size = data ? data->GetSurfaceWidth() * data->GetSurfaceHeight() * 4 : 0;
  auto found = mIndex.find(holder);
  if (found == mIndex.end()) {
    mResidents.emplace_back(holder, size);
    mIndex[holder] = std::prev(mResidents.end());
    mResidentBytes += size;
    mFrameBytes += size;
    // Eviction can take the new entry itself: a 512×512 surface (1048576 bytes) under a 1000000
    // budget empties the list, though the frame total still counts it.
    while (mResidentBytes > mCapacityBytes && !mResidents.empty()) {
      mResidentBytes -= mResidents.front().second;
      mIndex.erase(mResidents.front().first);
      mResidents.pop_front();
    }
    return;
  }
  if (found->second != std::prev(mResidents.end())) {
    mResidents.splice(mResidents.end(), mResidents, found->second);
    found->second->second = size;
  }
}

}  // namespace VK50
