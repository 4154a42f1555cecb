// TSprite: the drawable 2D node: a texture, a local draw transform and
// children sorted by layer. The tree draws itself, gives its bounding
// rectangle and says whether a point hits it (by box or by the alpha of the
// drawn pixel), each to a depth: 0 the sprite alone, 1 with its children, a
// negative depth the whole tree. Children of negative layer draw behind the
// parent's own image.
//
// Rules for callers:
// - Sprites are held by shared pointers (Create); a parent holds its
//   children, a child knows its parent only by a plain pointer.
// - Main thread. Draw runs inside TRenderer::Begin2d; the pixel hit test
//   runs outside any drawing block (it draws into its own render target).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/TDrawTransform.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TypeIdentity.h"
#include "core/render/TTexture.h"

namespace VK50 {

class TSprite : public std::enable_shared_from_this<TSprite> {
 public:
  VK50_TYPE_IDENTITY(TSprite)

  // The bounds of nothing: a union with it gives the other rectangle.
  static constexpr TRect kEmptyBounds{10000000, 10000000, -10000000, -10000000};
  // Box hit tests widen a rectangle narrower or lower than this.
  static constexpr int kMinHitSize = 42;

  explicit TSprite(std::int32_t layer = 0);
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  virtual const char* GetClassName() const { return "TSprite"; }
  virtual bool IsA(TTypeIdentity identity) const { return identity == TypeIdentity(); }
  virtual bool IsKindOf(TTypeIdentity identity) const { return IsA(identity); }
  virtual void Draw(const TDrawTransform& parent, int depth);
  virtual bool RemoveChild(const std::shared_ptr<TSprite>& child);
  virtual TRect GetBounds(const TDrawTransform& parent, int depth);
  // threshold < 0: box test; else the alpha (0..255) the pixel needs.
  virtual bool HitTest(const TVec2& point, const TDrawTransform& parent, int threshold, int depth);
  virtual void SetTexture(const std::shared_ptr<TTexture>& texture) { mTexture = texture; }
  virtual void SortChildren();
  virtual void DrawSelf(const TDrawTransform& transform);

  static std::shared_ptr<TSprite> Create(const std::shared_ptr<TTexture>& texture = nullptr);

  void AddChild(bool keepOrder, const std::shared_ptr<TSprite>& child);
  void RemoveAllChildren();
  // own·parent, alpha multiplied, the parent's flip bits toggled into the
  // own flags, an unset blend mode taken from the parent.
  static TDrawTransform ComposeTransform(const TDrawTransform& own, const TDrawTransform& parent);
  // The texture draw of a sprite transform.
  static TDrawParams ToDrawParams(const TDrawTransform& transform);
  // The threshold a pixel test uses under the renderer option "16bitmode":
  // above 240 it drops to a multiple of 16 when the option is a non-zero
  // integer.
  static int HitThreshold(int threshold, const TString& sixteenBitMode);
  // Live sprites (the shared hit-test target lives while there are any).
  static int GetLiveCount();

  TSprite* GetParent() const { return mParent; }
  bool IsVisible() const { return mVisible; }
  void SetVisible(bool visible) { mVisible = visible; }
  std::int32_t GetLayer() const { return mLayer; }
  void SetLayer(std::int32_t layer) { mLayer = layer; }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  TDrawTransform& GetTransform() { return mTransform; }
  const std::vector<std::shared_ptr<TSprite>>& GetChildren() const { return mChildren; }

 protected:
  // Draws the children of negative layer (behind) or the others.
  void DrawChildren(const TDrawTransform& composed, int depth, bool behind);
  // Unites the children's bounds into r.
  void AddChildBounds(const TDrawTransform& composed, int depth, TRect& r);
  // The bounds of a quad given by four corners.
  static TRect CornerBounds(const float* corners);

 private:
  TSprite* mParent = nullptr;
  bool mVisible = true;
  std::int32_t mLayer;
  std::shared_ptr<TTexture> mTexture;
  TDrawTransform mTransform;
  std::vector<std::shared_ptr<TSprite>> mChildren;
};

}  // namespace VK50
