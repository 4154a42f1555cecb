-- The room's two puzzles, each a dialog over the room.
--
-- The chest's lock ("ChestWheels"): the whole key opens it; three pegs on
-- a brass plate, the driving wheel on the first and a fixed wheel on the
-- last. The loose wheel in the tray, dropped on the middle peg, meshes
-- both: the chest then opens. Its close button and Escape leave it, solved
-- or not.
--
-- The picture on the wall ("JoinPicture"): four pieces to drag into the
-- frame; the skip button joins them at once. Once joined, the frame in the
-- room shows the picture. The puzzle is a scene of its own: its pieces are
-- built when it opens, from its saved state when it has one, and it is
-- saved as it closes (by its close button or Escape, or as the game is
-- saved while it is open), so that Continue finds it as it was left.

local function Panel(name, image, x, y, w, h)
  return GameItem { name = name, state = 0, x = x, y = y, w = w, h = h, image = image }
end

local function Wheel(n, image, size, centreX, centreY, teeth, state, x, y)
  local x0, y0 = centreX - size / 2, centreY - size / 2
  return GameItem { name = "it_wheel" .. n, state = state, x = x or x0, y = y or y0, x0 = x0, y0 = y0,
                    w = size, h = size, image = image, userdata = teeth }
end

-- A piece's placed look (its HUD image, without the loose piece's edge) is
-- what it blends into once snapped home: the puzzle's image swap keeps the
-- picture's own colours.
local function Piece(n, x0, y0, x, y)
  return string.format(
    'GameItem { name = "piece%d", state = 8, x = %d, y = %d, x0 = %d, y0 = %d, w = 120, h = 80,'
      .. ' image = "images/items/piece%d", hudimage = "images/items/piece%d_set" },',
    n, x, y, x0, y0, n, n)
end

-- Screen places: the lock's plate at (262, 170), its pegs at y = 330.
function ChestWheelsWindow()
  return GameWheels
  {
    name = "ChestWheels", show = false, x = 0, y = 0, w = 1024, h = 768, OnDone = "Room_WheelsDone()",
    Panel("chest_lock_back", "images/lock_plate", 262, 170, 500, 380),
    Wheel(1, "images/items/wheel_big", 120, 400, 330, 20, 0),
    Wheel(2, "images/items/wheel_small", 96, 500, 330, 10, 8, 552, 422),
    Wheel(3, "images/items/wheel_small", 96, 590, 330, 10, 0),
    GameItem { name = "chest_lock_close", state = 0x101, x = 712, y = 180, w = 40, h = 40, image = "images/close",
               OnClick = "Room_CloseWheels()" },
    CloseUpEscape("chest_lock_escape", Room_CloseWheels),
  }
end

-- The board at (262, 150); the picture's place at (392, 230), 240 x 160.
-- The board and the buttons are the puzzle's neighbours in one window, not
-- its items: the puzzle counts and finishes every item it holds.
function JoinPictureWindow()
  return Window
  {
    name = "JoinPictureArea", x = 0, y = 0, w = 1024, h = 768, visible = false,
    Panel("join_board", "images/join_board", 262, 150, 500, 420),
    GameJoinPieces
    {
      name = "JoinPicture", x = 0, y = 0, w = 1024, h = 768, OnDoneGame = "Room_PictureDone()",
      AutoSwapImage = true,
      childrenItems = Piece(1, 392, 230, 282, 470) .. Piece(2, 512, 230, 412, 440)
        .. Piece(3, 392, 310, 542, 470) .. Piece(4, 512, 310, 636, 420),
    },
    GameItem { name = "join_skip", state = 0x101, x = 660, y = 160, w = 40, h = 40, image = "images/skip",
               OnClick = "SkipGame('JoinPicture')" },
    GameItem { name = "join_close", state = 0x101, x = 712, y = 160, w = 40, h = 40, image = "images/close",
               OnClick = "Room_ClosePicture()" },
    CloseUpEscape("join_escape", Room_ClosePicture),
  }
end

-- The whole key turned in the chest's lock, or the chest clicked once it
-- is there: the wheels show.
function Room_OpenWheels()
  ResetItemState("chest_keyed", itHidden)
  CloseUp_Open("ChestWheels")
end

function Room_WheelsDone()
  Room_OpenChest()
end

function Room_CloseWheels()
  CloseUp_Close("ChestWheels")
end

-- Whether the picture puzzle is open: this process's own, never saved.
local gPictureOpen = false

function Room_OpenPicture()
  if not CloseUp_Open("JoinPictureArea") then
    return
  end
  gPictureOpen = true
  ShowWindow("JoinPicture", true)
  -- A puzzle solved before has nothing left to skip.
  if IsMiniGameDone("JoinPicture") then
    SetItemState("join_skip", itHidden)
  end
end

-- Hiding the puzzle saves it; the room's save follows.
function Room_ClosePicture()
  if not gPictureOpen then
    return
  end
  gPictureOpen = false
  ShowWindow("JoinPicture", false)
  CloseUp_Close("JoinPictureArea")
  SaveGameProgress()
end

-- Saves the open puzzle (it closes) and the room; false when none is open.
function Room_SaveOpenPuzzle()
  if not gPictureOpen then
    return false
  end
  Room_ClosePicture()
  return true
end

function Room_PictureDone()
  SetItemState("join_skip", itHidden)
  SetItemState("picture_frame", itHidden)
  ResetItemState("picture_whole", itHidden)
  -- The joined picture sparkles for a moment in the room.
  AnimateFxOpaque("picture_whole", 1)
end
