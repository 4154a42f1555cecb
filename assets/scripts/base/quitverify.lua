-- Run by the game when the player closes the window, and by the main
-- menu's Quit: a small dialog asks whether to leave. "Yes" (or Enter) saves
-- a game in progress and ends the program; "No" (or Escape) closes the
-- dialog and the game goes on. A second close while the dialog is open
-- changes nothing.

if gQuitVerifyDialog ~= nil then
  return
end

local kFont = "fonts/default.ttf"

local function Answer(leave)
  if leave then
    if Game_Save ~= nil then
      Game_Save()
    end
    PostMessage(CreateNamedMessage(kQuitNow, "quityes"))
  end
  DoPopModal(gQuitVerifyDialog)
  gQuitVerifyDialog = nil
end

gQuitVerifyDialog = PushModal("quitverify")
MakeDialog
{
  -- The veil dims what is below; the question stands on its own panel.
  Bitmap { name = "quitveil", image = "images/ui/veil.png", x = 0, y = 0 },
  Bitmap { name = "quitpanel", image = "images/ui/panel_small.png", x = 272, y = 270 },
  Bitmap { name = "quityesimage", image = "images/ui/button_small.png", x = 312, y = 380 },
  Bitmap { name = "quitnoimage", image = "images/ui/button_small.png", x = 552, y = 380 },
  Text
  {
    name = "quitquestion", label = "quit_question",
    x = kCenter, y = 300, w = 600, h = 60,
    font = { kFont, 36, Color(250, 228, 168) },
    flags = kHAlignCenter + kVAlignCenter,
  },
  Text
  {
    name = "quityeslabel", label = "quit_yes",
    x = 312, y = 380, w = 160, h = 50,
    font = { kFont, 30, Color(214, 206, 232) },
    flags = kHAlignCenter + kVAlignCenter,
  },
  Text
  {
    name = "quitnolabel", label = "quit_no",
    x = 552, y = 380, w = 160, h = 50,
    font = { kFont, 30, Color(214, 206, 232) },
    flags = kHAlignCenter + kVAlignCenter,
  },
  Button { name = "quityes", default = true, x = 312, y = 380, w = 160, h = 50, command = function() Answer(true) end },
  Button { name = "quitno", cancel = true, x = 552, y = 380, w = 160, h = 50, command = function() Answer(false) end },
}
