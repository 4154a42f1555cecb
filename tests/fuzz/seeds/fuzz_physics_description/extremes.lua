{ scale = 1e-3, world = { gravity = { x = 1e38, y = -1e38 }, bodies = {
  { name = "far", type = 2, position = { x = 3e38, y = -3e38 }, linearVelocity = { x = 1e38 }, angularVelocity = 1e38,
    fixedRotation = true, shapes = { { type = 0, radius = 0.0001, center = { x = 1e9, y = 1e9 } } },
    fixtures = { { density = 1e-30, friction = -5, restitution = 1e30, shape = { type = 2, hx = 1e-9, hy = 1e9 } } } },
  { name = "tiny", type = 2, shapes = { { type = 0, radius = 1e-20 }, { type = 2, { x = 0, y = 0 }, { x = 1, y = 0 }, { x = 0, y = 1 } } } },
  { name = "wall", shapes = { { type = 3, loop = true, { x = -1e38, y = 0 }, { x = 1e38, y = 0 }, { x = 0, y = 1e38 } } } } } },
  joints = { { type = 9, bodyA = "far", bodyB = "tiny", maxForce = 1e38, maxTorque = 1e38, localAnchorA = { x = 1e38 } } },
  onBeginContact = { { call = function() end } }, preUpdateCallback = function() end }
