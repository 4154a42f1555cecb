/*
 * Keeps a tree of sprites, each with a texture, a local transform and its children, and draws it,
 * measures it and hit-tests it. Each operation first composes the sprite's own transform with its
 * parent's, then recurses with depth minus one. Drawing goes in this order: children behind, the
 * sprite's own image, then the other children. A pixel hit test redraws the tree, moved so the
 * point lands on one pixel of a shared 4×4 render target, and reads that pixel's alpha. A count of
 * live sprites decides when that target is released.
 */
#include "core/sprite/TSprite.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/TruncateToInt32.h"
#include "core/render/TRenderer.h"

namespace VK50 {

namespace {
// Raised by each constructor and lowered by each destructor; the shared hit target is dropped when
// it returns to zero.
int sLiveSprites = 0;
// The render target of pixel hit tests; made on the first test, released
// with the last sprite.
std::shared_ptr<TTexture> sHitTarget;
}  // namespace

TSprite::TSprite(std::int32_t layer) : mLayer(layer) { ++sLiveSprites; }

TSprite::~TSprite() {
  // Clears each child's parent pointer, so children kept alive elsewhere do not point at this
  // destroyed sprite.
  RemoveAllChildren();
  if (--sLiveSprites == 0) sHitTarget.reset();
}

int TSprite::GetLiveCount() { return sLiveSprites; }

std::shared_ptr<TSprite> TSprite::Create(const std::shared_ptr<TTexture>& texture) {
  // Made through make_shared so that weak_from_this in Draw can lock a real owner.
  auto sprite = std::make_shared<TSprite>(0);
  if (texture) sprite->SetTexture(texture);
  return sprite;
}

void TSprite::AddChild(bool keepOrder, const std::shared_ptr<TSprite>& child) {
  // Adding a null child, or a child already under this parent, does nothing, so a child never
  // appears twice in the list.
  if (!child || child->mParent == this) return;
  // The caller's shared pointer keeps the child alive while it leaves its old parent.
  if (child->mParent) child->mParent->RemoveChild(child);
  mChildren.push_back(child);
  // With keepOrder the child stays at the end whatever its layer. Otherwise the whole list is
  // re-sorted.
  if (!keepOrder) SortChildren();
  child->mParent = this;
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child) {
  auto found = std::find(mChildren.begin(), mChildren.end(), child);
  if (found == mChildren.end()) return false;
  // The erase may drop the last owner; the parent pointer goes first.
  (*found)->mParent = nullptr;
  // This copy keeps the child alive until the function returns, so its destructor cannot run in
  // the middle of the erase.
  const std::shared_ptr<TSprite> keep = *found;
  mChildren.erase(found);
  return true;
}

void TSprite::RemoveAllChildren() {
  for (const std::shared_ptr<TSprite>& child : mChildren) child->mParent = nullptr;
  mChildren.clear();
}

void TSprite::SortChildren() {
  // A stable sort keeps insertion order within a layer. For example, layers [1a, -1, 1b] become
  // [-1, 1a, 1b].
  std::stable_sort(mChildren.begin(), mChildren.end(),
                   [](const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) {
                     return a->mLayer < b->mLayer;
                   });
}

TDrawTransform TSprite::ComposeTransform(const TDrawTransform& own, const TDrawTransform& parent) {
  TDrawTransform result = own;
  result.CombineWithParent(parent);
  return result;
}

TDrawParams TSprite::ToDrawParams(const TDrawTransform& t) {
  // Maps the transform fields onto the texture draw: aux gives the anchor, factor the alpha, words
  // the source rectangle (left, top, right, bottom) and mode the blend mode.
  TDrawParams params;
  params.transform = t.transform;
  params.anchorX = t.aux[0];
  params.anchorY = t.aux[1];
  params.color = t.color;
  params.alpha = t.factor;
  params.source = TRect(t.words[0], t.words[1], t.words[2], t.words[3]);
  params.flags = static_cast<std::uint32_t>(t.flags);
  params.blendMode = t.mode;
  return params;
}

void TSprite::DrawChildren(const TDrawTransform& composed, int depth, bool behind) {
  // Depth 1 draws the children with depth 0, so they skip their own children. A negative depth
  // only gets more negative and never reaches 0, so the whole tree is drawn.
  if (depth == 0 || mChildren.empty()) return;
  // A child's draw may run Lua that changes this list; walk a copy.
  const std::vector<std::shared_ptr<TSprite>> children = mChildren;
  // Behind: the leading children of negative layer; else every child after
  // them (a list kept unsorted by AddChild's keepOrder draws as it stands).
  std::size_t front = 0;
  while (front < children.size() && children[front]->mLayer < 0) ++front;
  // Only the leading negative layers count as behind. In a list left unsorted, a negative-layer
  // child that comes after a non-negative one draws in front.
  const std::size_t begin = behind ? 0 : front, end = behind ? front : children.size();
  for (std::size_t i = begin; i < end; ++i) children[i]->Draw(composed, depth - 1);
}

void TSprite::Draw(const TDrawTransform& parent, int depth) {
  // An invisible sprite hides its whole subtree.
  if (!mVisible) return;
  const TDrawTransform composed = ComposeTransform(mTransform, parent);
  // Drawing may drop the last outside owner of this sprite.
  const std::shared_ptr<TSprite> self = weak_from_this().lock();
  DrawChildren(composed, depth, true);
  DrawSelf(composed);
  DrawChildren(composed, depth, false);
}

void TSprite::DrawSelf(const TDrawTransform& transform) {
  if (mTexture) mTexture->DrawWithParams(ToDrawParams(transform));
}

TRect TSprite::CornerBounds(const float* c) {
  // c holds four (x, y) corner pairs. Each extreme is truncated to an int separately.
  float minX = c[0], maxX = c[0], minY = c[1], maxY = c[1];
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, c[2 * i]);
    maxX = std::max(maxX, c[2 * i]);
    minY = std::min(minY, c[2 * i + 1]);
    maxY = std::max(maxY, c[2 * i + 1]);
  }
  return TRect(TruncateToInt32(minX), TruncateToInt32(minY), TruncateToInt32(maxX),
               TruncateToInt32(maxY));
}

void TSprite::AddChildBounds(const TDrawTransform& composed, int depth, TRect& r) {
  if (depth == 0) return;
  for (const std::shared_ptr<TSprite>& child : mChildren) {
    // Each child is measured under this sprite's composed transform. A child with nothing to draw
    // returns kEmptyBounds, which leaves r unchanged.
    const TRect c = child->GetBounds(composed, depth - 1);
    r = TRect(std::min(r.left, c.left), std::min(r.top, c.top), std::max(r.right, c.right),
              std::max(r.bottom, c.bottom));
  }
}

TRect TSprite::GetBounds(const TDrawTransform& parent, int depth) {
  const TDrawTransform composed = ComposeTransform(mTransform, parent);
  // A sprite with no texture and no children returns this inverted rectangle (left greater than
  // right).
  TRect r = kEmptyBounds;
  if (mTexture) {
    float corners[8];
    mTexture->BuildQuad(ToDrawParams(composed), corners, nullptr);
    r = CornerBounds(corners);
  }
  AddChildBounds(composed, depth, r);
  return r;
}

int TSprite::HitThreshold(int threshold, const TString& sixteenBitMode) {
  // For example, threshold 250 with the option "1" gives 250 & ~15 = 240. Threshold 240, or option
  // "0", passes through unchanged.
  if (sixteenBitMode.ToInt() != 0 && threshold > 240) return threshold & ~15;
  return threshold;
}

bool TSprite::HitTest(const TVec2& point, const TDrawTransform& parent, int threshold, int depth) {
  if (!mVisible) return false;
  const TRect r = GetBounds(parent, depth);
  if (threshold < 0) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Inverted counts as empty: the bounds of nothing would otherwise widen
    // into a box around the origin.
    if (width <= 0 || height <= 0) return false;
    // Example: width 10 gives mx = (42 - 10) / 2 = 16, so the box spans 42. Width 41 gives (1) / 2
    // = 0, so it is not widened. Right and bottom edges are exclusive.
    const int mx = width < kMinHitSize ? (kMinHitSize - width) / 2 : 0;
    const int my = height < kMinHitSize ? (kMinHitSize - height) / 2 : 0;
    return point.x >= static_cast<float>(r.left - mx) && point.x < static_cast<float>(r.right + mx) &&
           point.y >= static_cast<float>(r.top - my) && point.y < static_cast<float>(r.bottom + my);
  }
  // The pixel test is only run for points inside the bounds, which spares a render pass.
  if (!r.Contains(point)) return false;
  TRenderer* renderer = TRenderer::GetInstance();
  // Created lazily on the first pixel test and shared by all sprites. A failed creation makes the
  // test answer false.
  if (!sHitTarget) sHitTarget = TTexture::CreateTexture(4, 4, true, 1);
  if (!sHitTarget || !renderer->BeginRenderTarget(sHitTarget)) return false;
  // Clears pixel (1,1) so that only the sprite's own drawing can give it alpha.
  renderer->FillRect(TRect(1, 1, 2, 2), TColor(0, 0, 0, 0), nullptr);
  {
    T2dDrawScope scope;
    TDrawTransform moved = parent;
    // Moves the translation so the tested point lands on pixel (1,1). For example, point (100, 50)
    // shifts the drawing by (-99, -49).
    moved.transform[6] -= point.x - 1;
    moved.transform[7] -= point.y - 1;
    // Sprites with no blend mode of their own take this one from the parent during composition.
    moved.mode = 6;
    Draw(moved, depth);
  }
  renderer->EndRenderTarget();
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!sHitTarget->Lock(pixels, pitch, 1)) return false;
  // Reads row 1, column 1 (pitch is counted in 32-bit pixels) and takes the top byte as the alpha.
  const int alpha = static_cast<int>(pixels[pitch + 1] >> 24);
  sHitTarget->Unlock();
  // The target is unlocked before the comparison, so every path after a successful Lock unlocks
  // it.
  return alpha >= HitThreshold(threshold, renderer->GetOption("16bitmode"));
}

}  // namespace VK50
