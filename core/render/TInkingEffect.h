// The inking pass: instead of drawing the mesh it draws the mesh's
// silhouette for the current view as a band of the outline width (in
// pixels) in the outline colour, in screen space (TSilhouette.h). A model
// uses it after a pass that draws the mesh (a toon-shading pass), so the
// outline lies over the shaded mesh.
//
// Apply makes the 3D part draw in the outline colour (unlit, the material's
// colours all the outline colour), sets the 3D states, turns culling off on
// the device and answers false, so the renderer calls Draw. Draw needs
// format-0 vertices (position and normal); it hands the outline to the
// draw cache under identity world and view and a pixel projection of the
// viewport, then puts world, view and base projection back as they were.
//
// Rules: as every effect (TEffect.h); Draw runs inside a 3D block.
#pragma once

#include "core/render/TEffect.h"

namespace VK50 {

class TInkingEffect : public T3dEffect {
 public:
  VK50_TYPE_IDENTITY(TInkingEffect)

  static std::shared_ptr<TInkingEffect> Create();
  // Releases the silhouette builder's shared scratch storage (the
  // application's teardown).
  static void FreeEdgeBuffers();

  VK50_ASSET_KIND("TInkingEffect", T3dEffect)
  std::shared_ptr<TEffect> Clone() const override;
  bool Apply(TRendererImpl* impl, TRendererState* state) override;
  void Draw(TRendererState* state, int type, const TVertexList& list, const std::uint16_t* indices,
            int indexCount) override;
  void Serialize(VkProtoBuf::Effect* message) const override;
  void Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) override;

  TColor GetOutlineColor() const { return mOutlineColor; }
  void SetOutlineColor(const TColor& c) { mOutlineColor = c; }
  float GetOutlineWidth() const { return mOutlineWidth; }
  void SetOutlineWidth(float width) { mOutlineWidth = width; }

 protected:
  // The 3D defaults (wrap, counter-clockwise culling, depth test and
  // writes) come with T3dEffect's construction.
  TInkingEffect() = default;
  TInkingEffect(const TInkingEffect&) = default;

  TColor mOutlineColor{0, 0, 0, 1};
  float mOutlineWidth = 3.0f;
};

}  // namespace VK50
