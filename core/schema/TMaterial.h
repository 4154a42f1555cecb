// The engine's lighting material block in the Direct3D 9 material layout:
// diffuse, ambient, specular and emissive colours, then the specular power.
// A plain record; the renderer hands it to the device as it is, so the
// member order and size must stay as they are.
#pragma once

#include "core/foundation/TColor.h"

namespace VK50 {

struct TMaterial {
  TColor diffuse;
  TColor ambient;
  TColor specular;
  TColor emissive;
  float power = 0;

  constexpr bool operator==(const TMaterial& o) const {
    return diffuse == o.diffuse && ambient == o.ambient && specular == o.specular &&
           emissive == o.emissive && power == o.power;
  }
  constexpr bool operator!=(const TMaterial& o) const { return !(*this == o); }
};

static_assert(sizeof(TMaterial) == 17 * sizeof(float), "TMaterial must match the device's layout");

}  // namespace VK50
