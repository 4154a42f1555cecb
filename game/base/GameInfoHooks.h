// The game script's click hooks around a click on an item or a dialog:
// "GameInfo.gameItemPreClick" and "GameInfo.gameItemPostClick". A game may
// leave them out, and "GameInfo" with them: the Lua text reads the table raw,
// so a metatable on the globals (strict globals) takes no part.
#pragma once

inline constexpr const char kGameInfoPreClickText[] =
    "local info = rawget(_G, 'GameInfo') if info then info.gameItemPreClick() end";
inline constexpr const char kGameInfoPostClickText[] =
    "local info = rawget(_G, 'GameInfo') if info then info.gameItemPostClick() end";
