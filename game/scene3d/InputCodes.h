// Key codes, modifier bits and mouse-button codes the 3D windows read from
// the window system's input events (Win32 virtual keys).
#pragma once

#include <cstdint>

namespace scene3d_input {

inline constexpr std::uint8_t kKeyTab = 0x09;
inline constexpr std::uint8_t kKeyEnter = 0x0D;
inline constexpr std::uint8_t kKeyShift = 0x10;
inline constexpr std::uint8_t kKeyControl = 0x11;
inline constexpr std::uint8_t kKeyAlt = 0x12;
inline constexpr std::uint8_t kKeyLeft = 0x25;
inline constexpr std::uint8_t kKeyUp = 0x26;
inline constexpr std::uint8_t kKeyRight = 0x27;
inline constexpr std::uint8_t kKeyDown = 0x28;

inline constexpr int kModShift = 1;
inline constexpr int kModAlt = 4;

inline constexpr int kWheelUp = 6;
inline constexpr int kWheelDown = 7;

}  // namespace scene3d_input
