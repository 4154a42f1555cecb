-- Run by the game when the player closes the window, and by the main
-- menu's Quit: a small question (scripts/base/frontend.lua) asks whether to
-- leave. "Yes" (or Enter) saves a game in progress and ends the program;
-- when that save is the first to fail, the program ends only once the
-- player has closed the notice that says so (savenotices.lua). "No" (or
-- Escape) closes the question and the game goes on. A second close
-- while the question stands changes nothing; once it is gone, however it
-- went, the next close asks again.

if QuestionStands("quit") then
  return
end

OpenQuestion("quit", "quit_question", nil, function()
  if Game_Save ~= nil then
    Game_Save()
  end
  if IsSaveNoticeDue ~= nil and IsSaveNoticeDue() then
    SaveNotices_QuitOnClose()
    return
  end
  PostMessage(CreateNamedMessage(kQuitNow, "quityes"))
end)
