/*
 * Converts Direct3D 9 state numbers and structures into the rasterizer's swr types, and supplies
 * the default tables a device starts from. Each private To* helper maps one Direct3D enumeration
 * by exact match and writes its output only when it returns true. The Apply* functions therefore
 * keep the rule that a rejected state or value leaves the target structure untouched.
 * ApplyRenderState, ApplyStageState and ApplySamplerState each dispatch on the state kind to one
 * helper and one field, while the remaining functions convert single values or whole structures.
 * Every entry in the three default tables names a state its Apply* function handles, with a value
 * that function accepts.
 */
#include "platform/d3d9/StateTranslation.h"

#include <algorithm>
#include <array>

namespace d3d9 {
namespace {

// Exact match over the eight Direct3D comparison values; anything else, such as 0 or 9, yields
// false without touching *out.
bool ToCompare(DWORD v, swr::Compare* out) {
  switch (v) {
    case D3DCMP_NEVER: *out = swr::Compare::Never; return true;
    case D3DCMP_LESS: *out = swr::Compare::Less; return true;
    case D3DCMP_EQUAL: *out = swr::Compare::Equal; return true;
    case D3DCMP_LESSEQUAL: *out = swr::Compare::LessEqual; return true;
    case D3DCMP_GREATER: *out = swr::Compare::Greater; return true;
    case D3DCMP_NOTEQUAL: *out = swr::Compare::NotEqual; return true;
    case D3DCMP_GREATEREQUAL: *out = swr::Compare::GreaterEqual; return true;
    case D3DCMP_ALWAYS: *out = swr::Compare::Always; return true;
    default: return false;
  }
}

// Ten basic factors map one to one; any other factor value falls to default and is refused,
// leaving *out unchanged.
bool ToBlend(DWORD v, swr::Blend* out) {
  switch (v) {
    case D3DBLEND_ZERO: *out = swr::Blend::Zero; return true;
    case D3DBLEND_ONE: *out = swr::Blend::One; return true;
    case D3DBLEND_SRCCOLOR: *out = swr::Blend::SrcColor; return true;
    case D3DBLEND_INVSRCCOLOR: *out = swr::Blend::InvSrcColor; return true;
    case D3DBLEND_SRCALPHA: *out = swr::Blend::SrcAlpha; return true;
    case D3DBLEND_INVSRCALPHA: *out = swr::Blend::InvSrcAlpha; return true;
    case D3DBLEND_DESTALPHA: *out = swr::Blend::DestAlpha; return true;
    case D3DBLEND_INVDESTALPHA: *out = swr::Blend::InvDestAlpha; return true;
    case D3DBLEND_DESTCOLOR: *out = swr::Blend::DestColor; return true;
    case D3DBLEND_INVDESTCOLOR: *out = swr::Blend::InvDestColor; return true;
    default: return false;
  }
}

bool ToBlendOp(DWORD v, swr::BlendOp* out) {
  switch (v) {
    case D3DBLENDOP_ADD: *out = swr::BlendOp::Add; return true;
    case D3DBLENDOP_SUBTRACT: *out = swr::BlendOp::Subtract; return true;
    case D3DBLENDOP_REVSUBTRACT: *out = swr::BlendOp::RevSubtract; return true;
    case D3DBLENDOP_MIN: *out = swr::BlendOp::Min; return true;
    case D3DBLENDOP_MAX: *out = swr::BlendOp::Max; return true;
    default: return false;
  }
}

// Accepts exactly 0 and 1: a value such as 2 or 0xffffffff is refused rather than read as true,
// which is how ZENABLE's W-buffer value 2 gets rejected.
bool ToBool(DWORD v, bool* out) {
  if (v > 1) return false;
  *out = v != 0;
  return true;
}

// Four operations are mapped; any other texture-stage operation is refused.
bool ToStageOp(DWORD v, swr::StageOp* out) {
  switch (v) {
    case D3DTOP_DISABLE: *out = swr::StageOp::Disable; return true;
    case D3DTOP_SELECTARG1: *out = swr::StageOp::SelectArg1; return true;
    case D3DTOP_SELECTARG2: *out = swr::StageOp::SelectArg2; return true;
    case D3DTOP_MODULATE: *out = swr::StageOp::Modulate; return true;
    default: return false;
  }
}

// Argument modifiers (complement, alpha replicate) are not supported.
bool ToStageArg(DWORD v, swr::StageArg* out) {
  // A modifier is a flag bit OR'd into the argument value, so an argument carrying one matches no
  // case and is refused.
  switch (v) {
    case D3DTA_DIFFUSE: *out = swr::StageArg::Diffuse; return true;
    case D3DTA_CURRENT: *out = swr::StageArg::Current; return true;
    case D3DTA_TEXTURE: *out = swr::StageArg::Texture; return true;
    case D3DTA_TFACTOR: *out = swr::StageArg::Factor; return true;
    default: return false;
  }
}

// Only wrap, mirror and clamp are mapped; any other addressing mode falls to default and is
// refused.
bool ToAddress(DWORD v, swr::Address* out) {
  switch (v) {
    case D3DTADDRESS_WRAP: *out = swr::Address::Wrap; return true;
    case D3DTADDRESS_MIRROR: *out = swr::Address::Mirror; return true;
    case D3DTADDRESS_CLAMP: *out = swr::Address::Clamp; return true;
    default: return false;
  }
}

// NONE magnification/minification behaves as POINT.
bool ToFilter(DWORD v, swr::Filter* out) {
  switch (v) {
    case D3DTEXF_NONE:
    case D3DTEXF_POINT: *out = swr::Filter::Point; return true;
    case D3DTEXF_LINEAR: *out = swr::Filter::Linear; return true;
    default: return false;
  }
}

}  // namespace

// Dispatches on the state; a state with no case here drops to the final return false.
// D3DRS_ALPHAREF and D3DRS_TEXTUREFACTOR accept every value, the others only what their helper or
// inline check allows.
bool ApplyRenderState(D3DRENDERSTATETYPE state, DWORD value, swr::RenderState& out) {
  switch (state) {
    case D3DRS_ZENABLE:
      // W-buffering (2) is not supported.
      return ToBool(value, &out.zEnable);
    case D3DRS_ZWRITEENABLE: return ToBool(value, &out.zWrite);
    case D3DRS_ZFUNC: return ToCompare(value, &out.zFunc);
    case D3DRS_ALPHATESTENABLE: return ToBool(value, &out.alphaTest);
    case D3DRS_ALPHAREF:
      // Only the low byte counts, as on hardware.
      out.alphaRef = static_cast<std::uint8_t>(value & 0xff);
      return true;
    case D3DRS_ALPHAFUNC: return ToCompare(value, &out.alphaFunc);
    case D3DRS_ALPHABLENDENABLE: return ToBool(value, &out.alphaBlend);
    case D3DRS_SRCBLEND: return ToBlend(value, &out.srcBlend);
    case D3DRS_DESTBLEND: return ToBlend(value, &out.dstBlend);
    case D3DRS_BLENDOP: return ToBlendOp(value, &out.blendOp);
    case D3DRS_SEPARATEALPHABLENDENABLE: return ToBool(value, &out.separateAlpha);
    case D3DRS_SRCBLENDALPHA: return ToBlend(value, &out.srcBlendAlpha);
    case D3DRS_DESTBLENDALPHA: return ToBlend(value, &out.dstBlendAlpha);
    case D3DRS_BLENDOPALPHA: return ToBlendOp(value, &out.blendOpAlpha);
    case D3DRS_CULLMODE:
      // Cull values are checked inline; every path of this nested switch returns, so nothing falls
      // through into the next case.
      switch (value) {
        case D3DCULL_NONE: out.cull = swr::Cull::None; return true;
        case D3DCULL_CW: out.cull = swr::Cull::Cw; return true;
        case D3DCULL_CCW: out.cull = swr::Cull::Ccw; return true;
        default: return false;
      }
    case D3DRS_COLORWRITEENABLE:
      // Four write-mask bits, 0 to 15; 16 or more is refused rather than truncated, so 0x1f fails
      // while 0x7 stores 7.
      if (value > 15) return false;
      out.colorWriteMask = static_cast<std::uint8_t>(value);
      return true;
    case D3DRS_SCISSORTESTENABLE: return ToBool(value, &out.scissorTest);
    case D3DRS_TEXTUREFACTOR:
      // The whole 32-bit colour is stored as given, with no range check.
      out.textureFactor = value;
      return true;
    case D3DRS_LIGHTING: {
      // The device draws unlit whatever this says; the value is only kept.
      bool unused = false;
      // Only the 0-or-1 check decides the result; the parsed flag lands in a local and out is not
      // written.
      return ToBool(value, &unused);
    }
  }
  return false;
}

// Unlisted stage states return false. The stage number is not a parameter, so the caller chooses
// which StageState to pass.
bool ApplyStageState(D3DTEXTURESTAGESTATETYPE type, DWORD value, swr::StageState& out) {
  switch (type) {
    case D3DTSS_COLOROP: return ToStageOp(value, &out.colorOp);
    case D3DTSS_COLORARG1: return ToStageArg(value, &out.colorArg1);
    case D3DTSS_COLORARG2: return ToStageArg(value, &out.colorArg2);
    case D3DTSS_ALPHAOP: return ToStageOp(value, &out.alphaOp);
    case D3DTSS_ALPHAARG1: return ToStageArg(value, &out.alphaArg1);
    case D3DTSS_ALPHAARG2: return ToStageArg(value, &out.alphaArg2);
  }
  return false;
}

bool ApplySamplerState(D3DSAMPLERSTATETYPE type, DWORD value, swr::SamplerState& out) {
  switch (type) {
    case D3DSAMP_ADDRESSU: return ToAddress(value, &out.addressU);
    case D3DSAMP_ADDRESSV: return ToAddress(value, &out.addressV);
    case D3DSAMP_MAGFILTER: return ToFilter(value, &out.magFilter);
    case D3DSAMP_MINFILTER: return ToFilter(value, &out.minFilter);
    case D3DSAMP_MIPFILTER:
      // Textures have one level, so the mip filter has nothing to choose from.
      return value <= D3DTEXF_LINEAR;
  }
  return false;
}

// Whole-FVF exact match: an FVF with any extra or missing flag, such as a second
// texture-coordinate set or no diffuse colour, matches no case and is refused.
bool FvfToVertexFormat(DWORD fvf, swr::VertexFormat* out) {
  switch (fvf) {
    case D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1: *out = swr::VertexFormat::PosNormalTex; return true;
    case D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1: *out = swr::VertexFormat::PosColorTex; return true;
    case D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1: *out = swr::VertexFormat::PosRhwColorTex; return true;
    default: return false;
  }
}

bool PrimitiveToSwr(D3DPRIMITIVETYPE type, swr::Primitive* out) {
  switch (type) {
    case D3DPT_POINTLIST: *out = swr::Primitive::PointList; return true;
    case D3DPT_LINELIST: *out = swr::Primitive::LineList; return true;
    case D3DPT_LINESTRIP: *out = swr::Primitive::LineStrip; return true;
    case D3DPT_TRIANGLELIST: *out = swr::Primitive::TriangleList; return true;
    case D3DPT_TRIANGLESTRIP: *out = swr::Primitive::TriangleStrip; return true;
    case D3DPT_TRIANGLEFAN: *out = swr::Primitive::TriangleFan; return true;
  }
  return false;
}

bool TransformToSwr(D3DTRANSFORMSTATETYPE state, swr::TransformKind* out) {
  switch (state) {
    case D3DTS_WORLD: *out = swr::TransformKind::World; return true;
    case D3DTS_VIEW: *out = swr::TransformKind::View; return true;
    case D3DTS_PROJECTION: *out = swr::TransformKind::Projection; return true;
  }
  return false;
}

// Copies all 16 elements index for index, so rows stay rows and no transpose happens.
swr::Matrix MatrixToSwr(const D3DMATRIX& m) {
  swr::Matrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[r][c];
  return out;
}

// The unsigned origin and size are cast to int; the depth range is copied unchanged.
swr::Viewport ViewportToSwr(const D3DVIEWPORT9& vp) {
  swr::Viewport out;
  out.x = static_cast<int>(vp.X);
  out.y = static_cast<int>(vp.Y);
  out.width = static_cast<int>(vp.Width);
  out.height = static_cast<int>(vp.Height);
  out.minZ = vp.MinZ;
  out.maxZ = vp.MaxZ;
  return out;
}

swr::Rect ScissorToSwr(const RECT& r, int targetWidth, int targetHeight) {
  swr::Rect out;
  // Left and top are clamped to [0, target size] first, then right and bottom to [left or top,
  // target size], so width and height are never negative. Example: {-5, 10, 700, 5} on 640x480
  // gives left 0, top 10, right 640, bottom 10, an empty rectangle.
  out.left = std::clamp<int>(r.left, 0, targetWidth);
  out.top = std::clamp<int>(r.top, 0, targetHeight);
  out.right = std::clamp<int>(r.right, out.left, targetWidth);
  out.bottom = std::clamp<int>(r.bottom, out.top, targetHeight);
  return out;
}

std::span<const StateDefault<D3DRENDERSTATETYPE>> RenderStateDefaults(bool depthBuffer) {
  static constexpr StateDefault<D3DRENDERSTATETYPE> kWithDepth[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},
      {D3DRS_ZWRITEENABLE, 1},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHATESTENABLE, 0},
      {D3DRS_ALPHAREF, 0},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_ALPHABLENDENABLE, 0},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_SEPARATEALPHABLENDENABLE, 0},
      {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
      {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
      {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_COLORWRITEENABLE, 15},
      {D3DRS_SCISSORTESTENABLE, 0},
      {D3DRS_LIGHTING, 1},
      {D3DRS_TEXTUREFACTOR, 0xffffffffu},
  };
  // Built at compile time by overwriting element 0 of a copy, so D3DRS_ZENABLE must stay the first
  // entry of kWithDepth; both tables share the same length and order.
  static constexpr auto kWithoutDepth = [] {
    auto copy = std::to_array(kWithDepth);
    copy[0].value = D3DZB_FALSE;
    return copy;
  }();
  // Both arrays are static, so the returned span stays valid for the life of the program.
  if (depthBuffer) return kWithDepth;
  return kWithoutDepth;
}

std::span<const StateDefault<D3DTEXTURESTAGESTATETYPE>> StageStateDefaults() {
  static constexpr StateDefault<D3DTEXTURESTAGESTATETYPE> kDefaults[] = {
      {D3DTSS_COLOROP, D3DTOP_MODULATE},      {D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {D3DTSS_COLORARG2, D3DTA_CURRENT},      {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
      {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},      {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
  };
  return kDefaults;
}

std::span<const StateDefault<D3DSAMPLERSTATETYPE>> SamplerStateDefaults() {
  static constexpr StateDefault<D3DSAMPLERSTATETYPE> kDefaults[] = {
      {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
      {D3DSAMP_MAGFILTER, D3DTEXF_POINT},   {D3DSAMP_MINFILTER, D3DTEXF_POINT},
      {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
  };
  return kDefaults;
}

}  // namespace d3d9
