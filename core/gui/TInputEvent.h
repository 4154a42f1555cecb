// The window system's input event record: every mouse, keyboard, character,
// gesture and platform event reaches the window manager as one of these.
// Copies share the text and the gesture record.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/TString.h"

namespace VK50 {

// The payload of a gesture event (type 16): kind 0 pinch, 1 pan; phase 0
// begin, 1 change, 2 end; the pinch scale in value1, or the two pan deltas.
struct TGesture {
  std::int32_t kind = 0;
  std::int32_t phase = 0;
  float value1 = 0.0f;
  float value2 = 0.0f;
};

struct TInputEvent {
  int type = 0;
  int code = 0;
  int x = 0;
  int y = 0;
  int modifiers = 0;  // shift 1, control 2, alt 4
  TString text;
  std::shared_ptr<TGesture> gesture;
};

}  // namespace VK50
