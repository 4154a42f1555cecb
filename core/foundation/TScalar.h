// Scalar helpers shared by the math types and the drawing code.
#pragma once

#include <cmath>

namespace VK50 {

// Pi: the double nearest to it, and the float nearest to it (3.1415927f).
inline constexpr double kPiDouble = 3.14159265358979323846;
inline constexpr float kPi = 3.14159265358979323846f;

// Limits x to [0, 1]; NaN stays NaN.
inline float Clamp01(float x) { return x < 0 ? 0.0f : (x > 1 ? 1.0f : x); }
// -1 for a negative value, 1 otherwise (also for 0).
inline float Sign(float x) { return x < 0 ? -1.0f : 1.0f; }
inline float FAbs(float x) { return std::fabs(x); }
inline float Sin(float x) { return std::sin(x); }
inline float Cos(float x) { return std::cos(x); }

}  // namespace VK50
