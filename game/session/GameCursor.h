// Cursor names and the Windows cursors behind the game's cursor ids. The
// game's cursor state and its tip are TGame's (GameCursor.cpp); the drawn
// cursor is TCustomCursor. Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"
#include "platform/win32.h"

// The cursor id of a cursor asset name (exact names); 0 for any other name.
std::int32_t CursorIdFromName(const VK50::TString& name);

// Loads the Windows cursor of the id into the process-wide handle (ids above
// 6, and below 0, load nothing and keep the handle); whether a handle is
// held.
bool LoadSystemCursor(std::int32_t id);
HCURSOR GetLoadedSystemCursor();
