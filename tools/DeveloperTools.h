// The developer tools plug into the game from above: the debug overlay, the
// level switch and the spline editor as window types, the string, list and
// table generators as global Lua functions, and the overlay as the sink of
// the game's debug lines. The game never includes tools/; the executable
// (and a test that needs the tools) makes this call before the game starts.
// Calling it again changes nothing. Main thread only.
#pragma once

void RegisterDeveloperTools();
