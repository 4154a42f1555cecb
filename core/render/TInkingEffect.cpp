/*
 * Implements the inking pass on top of T3dEffect. Apply sets the inherited 3D state to draw unlit
 * in the outline colour and turns culling off; Draw then builds the mesh's silhouette through
 * TSilhouette and queues it in the draw cache under a pixel projection, restoring the transforms
 * afterwards. Serialize and Deserialize add the ink width and colour after the T3dEffect layers
 * and read them back in the same order.
 */
#include "core/render/TInkingEffect.h"

#include "core/render/TDrawCache.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSilhouette.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/effect.pb.h"

namespace VK50 {

std::shared_ptr<TInkingEffect> TInkingEffect::Create() { return Own(new TInkingEffect); }

void TInkingEffect::FreeEdgeBuffers() { TSilhouette::FreeScratch(); }

std::shared_ptr<TEffect> TInkingEffect::Clone() const { return Own(new TInkingEffect(*this)); }

bool TInkingEffect::Apply(TRendererImpl* impl, TRendererState* state) {
  TMaterial ink;
  // All four material colours become the outline colour, so the band has one flat colour whatever
  // the lighting state.
  ink.diffuse = ink.ambient = ink.specular = ink.emissive = mOutlineColor;
  Assign(mMaterial, ink);
  Assign(mColor, mOutlineColor);
  Assign(mLightingOff, true);
  T3dEffect::Apply(impl, state);
  // The band's two triangles wind either way.
  impl->GetHandler()->SetCullMode(1);
  return false;
}

void TInkingEffect::Draw(TRendererState* state, int, const TVertexList& list, const std::uint16_t* indices,
                         int indexCount) {
  // Only format-0 lists are turned into an outline; any other format draws nothing here.
  if (list.format != 0) return;
  TRenderer* renderer = TRenderer::GetInstance();
  TDx9DisplayHandler* handler = renderer->GetDisplayHandler();
  const TMat4 world = handler->GetWorldMatrix();
  const TMat4 view = handler->GetViewMatrix();
  const TMat4 base = state->mBaseProjection;
  const TRect viewport = handler->GetViewport();
  const float width = static_cast<float>(viewport.right - viewport.left);
  const float height = static_cast<float>(viewport.bottom - viewport.top);
  // World and view are combined into one matrix and the viewport size is passed in pixels, so the
  // outline width is measured in screen pixels.
  TSilhouette silhouette(mOutlineColor, mOutlineWidth, TMat4::Multiply(world, view), base, width, height);
  // count is the number of band vertices; they stay in TSilhouette's shared scratch storage, which
  // FreeEdgeBuffers releases.
  const int count = silhouette.Build(list.data, indices, list.count, indexCount);

  renderer->SetWorldMatrix(TMat4());
  renderer->SetViewMatrix(TMat4());
  TMat4 pixels;
  // The projection spans the viewport's pixel size (0..width by 0..height), matching the pixel
  // coordinates of the silhouette's vertices.
  pixels.SetOrtho(0, width, height, 0, 0, 1);
  // Each of these flushes the cache before it changes what its vertices mean.
  renderer->SetBaseProjection(pixels);
  // An empty silhouette queues nothing, but the transforms are still restored below.
  if (count > 0) renderer->GetDrawCache()->AddVertices(4, TVertexList(2, TSilhouette::GetVertices(), count));
  renderer->SetWorldMatrix(world);
  renderer->SetViewMatrix(view);
  renderer->SetBaseProjection(base);
}

// The ink fields are written after every T3dEffect layer, so the message also carries the effect3d
// part that CreateFromProto tests after inking_effect.
void TInkingEffect::Serialize(VkProtoBuf::Effect* message) const {
  T3dEffect::Serialize(message);
  VkProtoBuf::InkingEffect* inking = message->mutable_inking_effect();
  inking->set_ink_width(mOutlineWidth);
  ColorToProto(mOutlineColor, inking->mutable_ink_color());
}

// The layers are read in the same order as they are written: T3dEffect's state first, then the ink
// width and colour.
void TInkingEffect::Deserialize(const TString& fileName, const VkProtoBuf::Effect& message) {
  T3dEffect::Deserialize(fileName, message);
  const VkProtoBuf::InkingEffect& inking = message.inking_effect();
  mOutlineWidth = inking.ink_width();
  mOutlineColor = ProtoToColor(inking.ink_color());
}

}  // namespace VK50
