#include "core/foundation/ThreadNumber.h"

#include <atomic>

namespace VK50 {

int CurrentThreadNumber() {
  static std::atomic<int> next{0};
  thread_local int number = next.fetch_add(1);
  return number;
}

}  // namespace VK50
