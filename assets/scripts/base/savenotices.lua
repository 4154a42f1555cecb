-- What the player is told about saves: a notice over the screen when saving
-- starts to fail, and a line on the main menu when a Continue is refused or
-- when the stored profiles or achievements were found damaged. The log says
-- what exactly failed; these say what it means for the player.

local kFont = "fonts/default.ttf"

-- The line under the main menu's entries, made after the menu so that it
-- lies on top of it. Empty until there is something to say.
function SaveNotices_MakeMenuLine()
  MakeDialog
  {
    Text
    {
      name = "menunote", label = "#", x = kCenter, y = 724, w = 900, h = 40,
      font = { kFont, 22, Color(255, 190, 150) }, flags = kHAlignCenter + kVAlignCenter,
    },
  }
end

-- The menu line shows the text of a string key, or nothing for nil.
local function SetMenuLine(key)
  SetLabel("menunote", key ~= nil and GetString(key) or "")
end

-- Each time the menu is refreshed: what was found damaged in the player's
-- stored data since the last refresh, else nothing.
function SaveNotices_RefreshMenuLine()
  local key = TakePlayerNotice ~= nil and TakePlayerNotice() or ""
  SetMenuLine(key ~= "" and key or nil)
end

-- Continue met a saved game that cannot be read whole: back to the menu,
-- the save left as it is, and the reason on the menu.
function Game_RefuseContinue()
  Game_LeaveWithoutSaving()
  SetMenuLine("menu_continue_refused")
end

-- Called by the game, on the frame after a saved scene failed to load in a
-- continued game: the game has stopped saving, and is left as a refused
-- Continue is.
function OnSavedGameDamaged()
  Game_RefuseContinue()
end

-- Whether closing the notice ends the program: this process's own.
local quitOnClose = false

-- The quit question's Yes (quitverify.lua) made the save whose notice is
-- due: the program ends once the player has closed it.
function SaveNotices_QuitOnClose()
  quitOnClose = true
end

-- Called by the game, on the frame after a save that did not reach the
-- disk, when the saves before it did: one notice until the player closes it.
function OnSaveFailed()
  local notice = PushModal("savenotice")
  local function Close()
    DoPopModal(notice)
    if quitOnClose then
      PostMessage(CreateNamedMessage(kQuitNow, "quityes"))
    end
  end
  MakeDialog
  {
    Bitmap { name = "savenoticeveil", image = "images/ui/veil.png", x = 0, y = 0 },
    Bitmap { name = "savenoticepanel", image = "images/ui/panel_small.png", x = 272, y = 284 },
    Bitmap { name = "savenoticeokimage", image = "images/ui/button_small.png", x = 432, y = 414 },
    Text
    {
      name = "savenoticetext", label = "save_failed",
      x = 292, y = 294, w = 440, h = 110,
      font = { kFont, 22, Color(250, 228, 168) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    Text
    {
      name = "savenoticeoklabel", label = "save_failed_ok",
      x = 432, y = 414, w = 160, h = 50,
      font = { kFont, 30, Color(214, 206, 232) },
      flags = kHAlignCenter + kVAlignCenter,
    },
    Button { name = "savenoticeok", default = true, cancel = true, x = 432, y = 414, w = 160, h = 50, command = Close },
  }
end
