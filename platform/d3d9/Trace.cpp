/*
 * Turns Direct3D 9 numbers into readable text for the call trace. Each *Name function keeps a
 * static table of value and spelling pairs and hands it to Lookup, which falls back to the decimal
 * number. ClearFlagsText spells out the three clear bits by name and prints any leftover bits in
 * hex through Hex.
 */
#include "platform/d3d9/Trace.h"

#include <cstdio>

namespace d3d9 {
namespace {

struct Name {
  DWORD value;
  const char* name;
};

template <std::size_t N>
std::string Lookup(const Name (&table)[N], DWORD value) {
  for (const Name& n : table)
    if (n.value == value) return n.name;
  return std::to_string(value);
}

}  // namespace

std::string RenderStateName(DWORD state) {
  static constexpr Name kNames[] = {
      {D3DRS_ZENABLE, "D3DRS_ZENABLE"},
      {D3DRS_ZWRITEENABLE, "D3DRS_ZWRITEENABLE"},
      {D3DRS_ALPHATESTENABLE, "D3DRS_ALPHATESTENABLE"},
      {D3DRS_SRCBLEND, "D3DRS_SRCBLEND"},
      {D3DRS_DESTBLEND, "D3DRS_DESTBLEND"},
      {D3DRS_CULLMODE, "D3DRS_CULLMODE"},
      {D3DRS_ZFUNC, "D3DRS_ZFUNC"},
      {D3DRS_ALPHAREF, "D3DRS_ALPHAREF"},
      {D3DRS_ALPHAFUNC, "D3DRS_ALPHAFUNC"},
      {D3DRS_ALPHABLENDENABLE, "D3DRS_ALPHABLENDENABLE"},
      {D3DRS_TEXTUREFACTOR, "D3DRS_TEXTUREFACTOR"},
      {D3DRS_LIGHTING, "D3DRS_LIGHTING"},
      {D3DRS_COLORWRITEENABLE, "D3DRS_COLORWRITEENABLE"},
      {D3DRS_BLENDOP, "D3DRS_BLENDOP"},
      {D3DRS_SCISSORTESTENABLE, "D3DRS_SCISSORTESTENABLE"},
      {D3DRS_SEPARATEALPHABLENDENABLE, "D3DRS_SEPARATEALPHABLENDENABLE"},
      {D3DRS_SRCBLENDALPHA, "D3DRS_SRCBLENDALPHA"},
      {D3DRS_DESTBLENDALPHA, "D3DRS_DESTBLENDALPHA"},
      {D3DRS_BLENDOPALPHA, "D3DRS_BLENDOPALPHA"},
  };
  return Lookup(kNames, state);
}

std::string StageStateName(DWORD type) {
  static constexpr Name kNames[] = {
      {D3DTSS_COLOROP, "D3DTSS_COLOROP"},     {D3DTSS_COLORARG1, "D3DTSS_COLORARG1"},
      {D3DTSS_COLORARG2, "D3DTSS_COLORARG2"}, {D3DTSS_ALPHAOP, "D3DTSS_ALPHAOP"},
      {D3DTSS_ALPHAARG1, "D3DTSS_ALPHAARG1"}, {D3DTSS_ALPHAARG2, "D3DTSS_ALPHAARG2"},
  };
  return Lookup(kNames, type);
}

std::string SamplerStateName(DWORD type) {
  static constexpr Name kNames[] = {
      {D3DSAMP_ADDRESSU, "D3DSAMP_ADDRESSU"},   {D3DSAMP_ADDRESSV, "D3DSAMP_ADDRESSV"},
      {D3DSAMP_MAGFILTER, "D3DSAMP_MAGFILTER"}, {D3DSAMP_MINFILTER, "D3DSAMP_MINFILTER"},
      {D3DSAMP_MIPFILTER, "D3DSAMP_MIPFILTER"},
  };
  return Lookup(kNames, type);
}

std::string TransformName(DWORD state) {
  static constexpr Name kNames[] = {
      {D3DTS_WORLD, "D3DTS_WORLD"},
      {D3DTS_VIEW, "D3DTS_VIEW"},
      {D3DTS_PROJECTION, "D3DTS_PROJECTION"},
  };
  return Lookup(kNames, state);
}

std::string PrimitiveName(DWORD type) {
  static constexpr Name kNames[] = {
      {D3DPT_POINTLIST, "D3DPT_POINTLIST"},         {D3DPT_LINELIST, "D3DPT_LINELIST"},
      {D3DPT_LINESTRIP, "D3DPT_LINESTRIP"},         {D3DPT_TRIANGLELIST, "D3DPT_TRIANGLELIST"},
      {D3DPT_TRIANGLESTRIP, "D3DPT_TRIANGLESTRIP"}, {D3DPT_TRIANGLEFAN, "D3DPT_TRIANGLEFAN"},
  };
  return Lookup(kNames, type);
}

std::string ClearFlagsText(DWORD flags) {
  std::string out;
  // Each named bit is cleared from flags once it is appended, so after the three calls flags holds
  // only unnamed bits.
  auto add = [&](DWORD bit, const char* name) {
    if (!(flags & bit)) return;
    if (!out.empty()) out += "|";
    out += name;
    flags &= ~bit;
  };
  add(D3DCLEAR_TARGET, "TARGET");
  add(D3DCLEAR_ZBUFFER, "ZBUFFER");
  add(D3DCLEAR_STENCIL, "STENCIL");
  // Example: D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER|0x20 gives "TARGET|ZBUFFER|0x00000020".
  if (flags != 0) {
    if (!out.empty()) out += "|";
    out += Hex(flags);
  }
  // Flags of 0 append nothing, so the result prints as "0" rather than an empty string.
  return out.empty() ? "0" : out;
}

std::string Hex(DWORD value) {
  char buf[16];
  // Always ten characters, "0x" followed by eight zero-padded hex digits, which fits the 16-byte
  // buffer with its terminator.
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(value));
  return buf;
}

}  // namespace d3d9
