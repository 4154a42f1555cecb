// Names of Direct3D 9 values for the call trace ("D3DRS_BLENDOP",
// "D3DPT_TRIANGLELIST", ...). Unknown values print as their number.
#pragma once

#include <string>

#include "platform/d3d9.h"

namespace d3d9 {

std::string RenderStateName(DWORD state);
std::string StageStateName(DWORD type);
std::string SamplerStateName(DWORD type);
std::string TransformName(DWORD state);
std::string PrimitiveName(DWORD type);
std::string ClearFlagsText(DWORD flags);
std::string Hex(DWORD value);

}  // namespace d3d9
