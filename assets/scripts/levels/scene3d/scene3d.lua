-- The demo's 3D scene, opened over the current screen: the textured cube
-- (written by the build into models/) turned towards the viewer, and a page
-- that swings in from its left edge. Escape (the hidden cancel button)
-- closes the scene again.

if gScene3DDialog ~= nil then
  return
end

local function Leave()
  DoPopModal(gScene3DDialog)
  gScene3DDialog = nil
end

gScene3DDialog = PushModal("scene3d")
MakeDialog
{
  -- The night hides the screen the scene opened over.
  Bitmap { name = "scene3dbackdrop", image = "images/common/night.png", x = 0, y = 0 },
  GameItem3D
  {
    name = "demo_cube", x = 0, y = 0, w = 1024, h = 768,
    model = "models/cube.p3d<cube>",
    projection = { nearPlane = 1, farPlane = 20 }, perspective = true,
    camera = { pos = { z = -6 }, at = {}, up = { y = 1 } },
    modelPos = { x = -2.5 },
    rotation = { { y = 1, angle = 25 }, { x = 1, angle = -20 } },
  },
  Window3D
  {
    name = "demo_page", image = "images/page.png", mode3d = true, own_timer = true, animTime = 1.5,
    startLUX = 600, startLUY = 120, startLUZ = 0, startRUX = 680, startRUY = 120, startRUZ = 150,
    startRDX = 680, startRDY = 520, startRDZ = 150, startLDX = 600, startLDY = 520, startLDZ = 0,
    finishLUX = 600, finishLUY = 120, finishLUZ = 0, finishRUX = 920, finishRUY = 120, finishRUZ = 0,
    finishRDX = 920, finishRDY = 520, finishRDZ = 0, finishLDX = 600, finishLDY = 520, finishLDZ = 0,
  },
  Button { name = "leave3d", cancel = true, x = 0, y = 0, w = 0, h = 0, command = Leave },
}

-- The page swings once the game's quad functions are there.
if StartAniQuad ~= nil then
  StartAniQuad("demo_page")
end
