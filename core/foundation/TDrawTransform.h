// The record handed to 2D draw calls: a 2D transform, a colour, a factor,
// flags and a blend mode. The sprite tree combines each child's record with
// its parent's before drawing. Its 22 words are also the motion record that
// saved games store word by word, so the layout is fixed (see the
// static_assert below).
#pragma once

#include <cstdint>

#include "core/foundation/TColor.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TVec.h"

namespace VK50 {

struct TDrawTransform {
  TMat3 transform;
  float aux[2] = {0, 0};
  TColor color{1, 1, 1, 1};
  float factor;
  std::int32_t words[4] = {0, 0, 0, 0};
  std::int32_t flags;
  // Blend mode; -1 takes the parent's.
  std::int32_t mode = -1;

  // Identity scaled uniformly by scale (when not 1), placed at position.
  explicit TDrawTransform(const TVec2& position = TVec2(), float factor = 1, float scale = 1,
                          std::int32_t flags = 0)
      : factor(factor), flags(flags) {
    if (scale != 1) transform.Scale(scale);
    transform[6] = position.x;
    transform[7] = position.y;
    transform[8] = 1;
  }

  // Combines this child record with its parent's: transform = child·parent,
  // factor multiplied, the low two flag bits toggled by the parent's, and a
  // mode of -1 replaced by the parent's.
  void CombineWithParent(const TDrawTransform& parent) {
    transform = TMat3::Multiply(transform, parent.transform);
    factor *= parent.factor;
    flags ^= parent.flags & 3;
    if (mode == -1) mode = parent.mode;
  }
};

static_assert(sizeof(TDrawTransform) == 22 * 4, "the motion record is 22 32-bit words");

}  // namespace VK50
