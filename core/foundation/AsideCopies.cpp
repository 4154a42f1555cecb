/*
 * Picks a new aside copy's name: the first free one, or else it shifts every copy down one name
 * and answers kAsideCopies.
 */
#include "core/foundation/AsideCopies.h"

namespace VK50 {

TAsideName TakeAsideName(const std::function<bool(int)>& taken, const std::function<bool(int, int)>& move) {
  for (int n = 1; n <= kAsideCopies; ++n)
    if (!taken(n)) return {n, false};
  // A failed move stops the shift at once; copies that already moved stay at their new names.
  for (int n = 1; n < kAsideCopies; ++n)
    if (!move(n + 1, n)) return {0, true};
  return {kAsideCopies, true};
}

}  // namespace VK50
