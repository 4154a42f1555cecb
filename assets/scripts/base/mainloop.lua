-- The game's flow, run in the GUI script at start-up. For now it shows the
-- title screen: the night picture, the game's title and a line under it,
-- all from the string table. Escape presses the hidden cancel button, which
-- ends the program; the close box asks first (scripts/base/quitverify.lua).
-- The title screen is the main menu: it greets the current player, and its
-- keys open the player choice, the options, the credits and the intro movie
-- (scripts/base/frontend.lua).

dofile("scripts/base/frontend.lua")

local function Leave()
  PostMessage(CreateNamedMessage(kQuitNow, "leave"))
end

local kTitleFont = "fonts/default.ttf"

-- The engine's own checks run this flow without the game's window types; the
-- title is then a plain window.
local TitleWindow = MainMenu or Window

MakeDialog
{
  TitleWindow
  {
    name = "mainmenu", x = 0, y = 0, w = kMax, h = kMax,
    Bitmap { name = "background", image = "images/title.png", x = 0, y = 0 },
    Text
    {
      name = "title", label = "title",
      x = kCenter, y = 250, w = 800, h = 110,
      font = { kTitleFont, 84, Color(250, 228, 168) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    Text
    {
      name = "subtitle", label = "title_subtitle",
      x = kCenter, y = 380, w = 800, h = 40,
      font = { kTitleFont, 24, Color(214, 206, 232) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    Button { name = "leave", cancel = true, x = 0, y = 0, w = 0, h = 0, command = Leave },
    -- The greeting and the player change show once a player exists.
    Text
    {
      name = "welcome", label = "#",
      x = kCenter, y = 440, w = 800, h = 40,
      font = { kTitleFont, 26, Color(250, 228, 168) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    Button
    {
      name = "changeplayer", x = kCenter, y = 490, w = 300, h = 40, visible = false,
      command = function() OpenPlayerChoice() end,
      Text
      {
        name = "changeplayerlabel", label = "change_player", x = 0, y = 0, w = 300, h = 40,
        font = { kTitleFont, 22, Color(214, 206, 232) },
        flags = kHAlignCenter + kVAlignCenter,
      },
    },
    Button { name = "players", x = 0, y = 0, w = 0, h = 0, command = function() OpenPlayerChoice() end },
    Button { name = "options", x = 0, y = 0, w = 0, h = 0, command = function() OpenOptions() end },
    Button { name = "creditsentry", x = 0, y = 0, w = 0, h = 0, command = function() OpenCredits() end },
    Button { name = "intro", x = 0, y = 0, w = 0, h = 0, command = function() OpenIntro() end },
  },
}
RegisterFrontEndKeys()
RefreshGreeting()

-- The flow waits here for the window system's messages and button commands.
return function()
  while true do
    WaitForMessage()
  end
end
