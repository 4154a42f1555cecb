/*
 * Keeps two process-wide flags as bytes, each true when nonzero; setters store 1 or 0, and
 * clearing zeroes both.
 */
#include "game/base/DeveloperFlags.h"

#include <cstdint>

namespace {

std::uint8_t sEditMode = 0;
std::uint8_t sDebugTextMode = 0;

}  // namespace

bool IsEditMode() { return sEditMode != 0; }
void SetEditMode(bool on) { sEditMode = on ? 1 : 0; }
bool IsDebugTextMode() { return sDebugTextMode != 0; }
void SetDebugTextMode(bool on) { sDebugTextMode = on ? 1 : 0; }

void ClearDeveloperFlags() {
  sEditMode = 0;
  sDebugTextMode = 0;
}
