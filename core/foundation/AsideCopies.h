// Copies of damaged saved data kept aside for inspection, under numbered
// names (the preferences file's ".bad" copies, the achievements blob's
// "_damaged" copies): name 1 is the oldest, kAsideCopies the last. A new
// copy takes the first free name; with every name taken the oldest copy
// goes and each other moves down one name, so that the newest damage is
// always kept and the copies never pile up.
#pragma once

#include <functional>

namespace VK50 {

inline constexpr int kAsideCopies = 9;

struct TAsideName {
  // The name (1 .. kAsideCopies) the new copy takes; 0 when the older
  // copies could not move down.
  int name = 0;
  // Every name was taken: the oldest copy went.
  bool droppedOldest = false;
};

// taken(n): whether name n holds a copy. move(from, to): the copy at name
// from takes name to, replacing the copy there; false when it could not.
TAsideName TakeAsideName(const std::function<bool(int)>& taken, const std::function<bool(int, int)>& move);

}  // namespace VK50
