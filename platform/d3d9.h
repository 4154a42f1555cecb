// The engine's one door to the Direct3D 9 layer: the subset of Direct3D 9
// that the renderer, the render view and the texture data call, with the
// same names and values, implemented over the software rasterizer. Engine
// code includes this header, never the layer's internals. Threading and
// ownership rules are in platform/d3d9/interfaces.h.
#pragma once

#include "platform/d3d9/types.h"
#include "platform/d3d9/interfaces.h"
