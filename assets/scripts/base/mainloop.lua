-- The game's flow, run in the GUI script at start-up. For now it shows the
-- title screen: the night picture, the game's title and a line under it,
-- all from the string table. Escape presses the hidden cancel button, which
-- ends the program; the close box asks first (scripts/base/quitverify.lua).

local function Leave()
  PostMessage(CreateNamedMessage(kQuitNow, "leave"))
end

local kTitleFont = "fonts/default.ttf"

MakeDialog
{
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
}

-- The flow waits here for the window system's messages and button commands.
return function()
  while true do
    WaitForMessage()
  end
end
