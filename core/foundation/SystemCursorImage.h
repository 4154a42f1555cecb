// The built-in image of the system cursor, a 32x32 palette PNG, offered to
// the asset layer as the memory file "__systemcursor__.png" unless the game
// data brings its own file of that name.
#pragma once

namespace VK50 {

void InstallSystemCursorImage();

}  // namespace VK50
