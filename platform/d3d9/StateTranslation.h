// The one place where Direct3D 9 state values become rasterizer state:
// render states, stage-0 and sampler-0 states, vertex formats, primitive
// types, matrices, viewports and scissor rectangles, and the Direct3D 9
// defaults a new or reset device starts from. Pure functions, no locking.
#pragma once

#include <span>

#include "platform/d3d9.h"
#include "platform/swr/swr.h"

namespace d3d9 {

// Each Apply* stores the value into the rasterizer state and answers true,
// or answers false (changing nothing) for a state or value the device does
// not support.
bool ApplyRenderState(D3DRENDERSTATETYPE state, DWORD value, swr::RenderState& out);
bool ApplyStageState(D3DTEXTURESTAGESTATETYPE type, DWORD value, swr::StageState& out);
bool ApplySamplerState(D3DSAMPLERSTATETYPE type, DWORD value, swr::SamplerState& out);

bool FvfToVertexFormat(DWORD fvf, swr::VertexFormat* out);
bool PrimitiveToSwr(D3DPRIMITIVETYPE type, swr::Primitive* out);
bool TransformToSwr(D3DTRANSFORMSTATETYPE state, swr::TransformKind* out);

swr::Matrix MatrixToSwr(const D3DMATRIX& m);
swr::Viewport ViewportToSwr(const D3DVIEWPORT9& vp);
// The rectangle clamped to a target of the given size.
swr::Rect ScissorToSwr(const RECT& r, int targetWidth, int targetHeight);

template <typename State>
struct StateDefault {
  State state;
  DWORD value;
};

// Every supported state with its Direct3D 9 default. ZENABLE's default
// depends on whether the device has an automatic depth buffer.
std::span<const StateDefault<D3DRENDERSTATETYPE>> RenderStateDefaults(bool depthBuffer);
std::span<const StateDefault<D3DTEXTURESTAGESTATETYPE>> StageStateDefaults();
std::span<const StateDefault<D3DSAMPLERSTATETYPE>> SamplerStateDefaults();

// Highest render-state number the device keeps (array size - 1).
constexpr DWORD kMaxRenderState = D3DRS_BLENDOPALPHA;

}  // namespace d3d9
