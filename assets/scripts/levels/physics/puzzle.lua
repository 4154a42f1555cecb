-- The physics puzzle: a ball dropped on a ramp of chain walls rolls off,
-- meets the back wall and falls into the cup. The world is drawn by the
-- field's debug drawing. When the ball first touches the cup's floor,
-- gPhysicsPuzzleSolved becomes true. Escape closes the puzzle.

gPhysicsPuzzleSolved = false

local function Solved(ball, floor)
  gPhysicsPuzzleSolved = true
end

local function Close()
  PostMessage(CreateCloseMessage())
end

MakeDialog
{
  PhysicsField
  {
    name = "physicspuzzle",
    x = 0, y = 0, w = 1024, h = 768,
    scale = 100,
    debugDraw = true,
    world =
    {
      gravity = { x = 0, y = 1000 },
      bodies =
      {
        box2d.createStaticBody
        {
          name = "ramp",
          shapes =
          {
            box2d.createChainShape { { x = 150, y = 200 }, { x = 300, y = 290 }, { x = 480, y = 380 } },
          },
        },
        box2d.createStaticBody
        {
          name = "cup",
          fixtures =
          {
            box2d.createFixture { name = "walls", shape = box2d.createChainShape
              { { x = 440, y = 480 }, { x = 450, y = 640 }, { x = 600, y = 640 }, { x = 600, y = 250 } } },
            box2d.createFixture { name = "floor", shape = box2d.createEdgeShape
              { { x = 452, y = 639 }, { x = 598, y = 639 } } },
          },
        },
        box2d.createDynamicBody
        {
          name = "ball",
          position = { x = 200, y = 120 },
          fixtures =
          {
            box2d.createFixture { name = "ball", density = 1, friction = 0.5, restitution = 0.1,
              shape = box2d.createCircleShape { radius = 15 } },
          },
        },
      },
    },
    onBeginContact = { { call = Solved, { body = "ball" }, { body = "cup", fixture = "floor" } } },
  },
  Button { name = "closepuzzle", cancel = true, x = 0, y = 0, w = 0, h = 0, command = Close },
}
