// The motion record of a moving window (an item on a path, an effect
// emitter): its TDrawTransform as 22 words in a fixed order, 88 bytes.
#pragma once

namespace VK50 {
class TBuffer;
struct TDrawTransform;
}  // namespace VK50

// Words 15, 21, 9, 10, 20, 0-8, 16, 18, 17, 19, 14, 11, 12, 13.
void WriteMotionState(const VK50::TDrawTransform& record, VK50::TBuffer& buffer);
// False, with the record unchanged, when the buffer is short or a float word
// is outside its range (saved_range: the position and aux in pixels, the
// colour a unit, the rest factors).
bool ReadMotionState(VK50::TBuffer& buffer, VK50::TDrawTransform& record);
