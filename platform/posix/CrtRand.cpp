#include "platform/win32_system.h"

namespace {

// One state per thread, as in the Windows C runtime; seeded with 1.
thread_local unsigned randState = 1;

}  // namespace

int crt_rand() {
  randState = randState * 214013u + 2531011u;  // unsigned arithmetic wraps mod 2^32 as intended
  return static_cast<int>((randState >> 16) & 0x7fff);
}

void crt_srand(unsigned seed) {
  randState = seed;
}
