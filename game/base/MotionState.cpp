/*
 * Turns a TDrawTransform into 22 32-bit words in a fixed order and back. Float words go through
 * the buffer with a range, and int words are copied as raw bits. Both directions copy the record's
 * first 88 bytes into a word array and walk kMotionOrder. FloatWordRange gives each float word its
 * range.
 */
#include "game/base/MotionState.h"

#include <cstdint>
#include <cstring>

#include "core/foundation/TBuffer.h"
#include "core/foundation/TDrawTransform.h"
#include "game/base/SavedRanges.h"

namespace {

// Both functions walk this same order, so any change alters the byte layout of every written
// record.
constexpr int kMotionOrder[22] = {15, 21, 9, 10, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 18, 17, 19, 14, 11, 12, 13};

static_assert(sizeof(VK50::TDrawTransform) >= sizeof(std::uint32_t[22]), "the motion record reads 22 words");

// Words 0-15 are floats: the matrix (0-8, its position 6 and 7), aux (9,
// 10), the colour (11-14) and the factor (15); 16-21 are the int words,
// the flags and the blend mode, read as they are.
constexpr int kFirstIntWord = 16;

// For example, index 7 (a position) gets kPixels, index 12 (a colour channel) gets kUnit, and
// index 15 or 0 gets kFactor.
VK50::TFloatRange FloatWordRange(int index) {
  if (index == 6 || index == 7 || index == 9 || index == 10) return saved_range::kPixels;
  if (index >= 11 && index <= 14) return saved_range::kUnit;
  return saved_range::kFactor;
}

std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

void WriteMotionState(const VK50::TDrawTransform& record, VK50::TBuffer& buffer) {
  std::uint32_t words[22];
  std::memcpy(words, &record, sizeof words);
  for (int index : kMotionOrder) {
    if (index < kFirstIntWord) {
      buffer.AppendFloat(BitsFloat(words[index]), FloatWordRange(index));
    } else {
      buffer.AppendInt(static_cast<std::int32_t>(words[index]));
    }
  }
}

bool ReadMotionState(VK50::TBuffer& buffer, VK50::TDrawTransform& record) {
  std::uint32_t words[22];
  std::memcpy(words, &record, sizeof words);
  for (int index : kMotionOrder) {
    words[index] = index < kFirstIntWord ? FloatBits(buffer.ReadFloat(FloatWordRange(index)))
                                         : static_cast<std::uint32_t>(buffer.ReadInt());
  }
  // Failure is checked once, after all 22 reads, so the record is overwritten only when every word
  // came back, and is left unchanged otherwise.
  if (buffer.Failed()) return false;
  std::memcpy(&record, words, sizeof words);
  return true;
}
