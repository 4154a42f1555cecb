// The two process-wide developer flags: edit mode, read by the game items,
// the inventory, the game window, the 3D quad window and the debug overlay,
// and debug text mode, read by the debug overlay. The game window's
// constructor clears both; the game itself never sets them (tests do).
// Main thread only.
#pragma once

bool IsEditMode();
void SetEditMode(bool on);
bool IsDebugTextMode();
void SetDebugTextMode(bool on);
void ClearDeveloperFlags();
