#include "game/base/MotionState.h"

#include <cstdint>
#include <cstring>

#include "core/foundation/TBuffer.h"
#include "core/foundation/TDrawTransform.h"

namespace {

constexpr int kMotionOrder[22] = {15, 21, 9, 10, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 18, 17, 19, 14, 11, 12, 13};

static_assert(sizeof(VK50::TDrawTransform) >= sizeof(std::uint32_t[22]), "the motion record reads 22 words");

}  // namespace

void WriteMotionState(const VK50::TDrawTransform& record, VK50::TBuffer& buffer) {
  std::uint32_t words[22];
  std::memcpy(words, &record, sizeof words);
  for (int index : kMotionOrder) buffer.AppendInt(static_cast<std::int32_t>(words[index]));
}

bool ReadMotionState(VK50::TBuffer& buffer, VK50::TDrawTransform& record) {
  std::uint32_t words[22];
  std::memcpy(words, &record, sizeof words);
  for (int index : kMotionOrder) words[index] = static_cast<std::uint32_t>(buffer.ReadInt());
  if (buffer.Failed()) return false;
  std::memcpy(&record, words, sizeof words);
  return true;
}
