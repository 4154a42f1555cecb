// The ranges of the game's saved numbers: what play can give each kind of
// field. Records write a value held in its range (TBuffer::AppendFloat with
// the range) and read it back only within it (TBuffer::ReadFloat), so that
// a damaged or crafted save is refused as damage instead of reaching a
// draw's integer conversion or a sum over the game clock.
//
// Script setters take any finite number and the game clock's step has no
// bound of its own (a machine that slept gives one step of hours), so the
// bounds are set where play still means something, with the writers holding
// a live value that went further.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/foundation/TBuffer.h"

namespace saved_range {

// Seconds on the game clock: ages, elapsed times, durations, times of path
// points and of achievement events. 1e7 s is 115 days of one effect; an age
// in milliseconds (1e10) is still a whole number in a 64-bit integer and a
// float still tells its seconds apart below 2^24. Negative durations mean
// "without end" or "at a speed" (rotations, zooms, fades).
inline constexpr VK50::TFloatRange kSeconds{-1.0e7f, 1.0e7f};

// A part of a whole: an animation's progress, a colour channel, an alpha, a
// swap or HUD blend factor.
inline constexpr VK50::TFloatRange kUnit{0.0f, 1.0f};

// Positions, offsets and path points in pixels: 2^24 is where a float stops
// holding whole pixels, 16384 screens of 1024 away from the scene.
inline constexpr VK50::TFloatRange kPixels{-16777216.0f, 16777216.0f};

// Angles in radians and turn speeds in radians a second: at 2^16 a float
// still resolves a hundredth of a radian.
inline constexpr VK50::TFloatRange kRadians{-65536.0f, 65536.0f};

// An item's angle as saved: one that an endless turn carried past the range
// (about three hours at a turn a second) is reduced into one turn, which
// draws the same, rather than held at the bound.
inline float SavedAngle(float radians) {
  return kRadians.Holds(radians) ? radians : std::remainder(radians, 6.28318530718f);
}

// Scales, zooms and other factors: an image of 1024 pixels at 65536 times
// is 2^26 pixels wide, inside a 32-bit size with room for sums.
inline constexpr VK50::TFloatRange kFactor{-65536.0f, 65536.0f};

// Integer positions of windows and origins: the pixel range.
inline constexpr VK50::TIntRange kIntPixels{-16777216, 16777216};

// Frame numbers and frame times in milliseconds (-1 for none).
inline constexpr VK50::TIntRange kFrames{-1, 0x7fffffff};

}  // namespace saved_range
