-- The particle library: the vocabulary of particle effect scripts.
--
-- An effect script allocates registers (Allocate, or RequireVelocity),
-- sets the particle count and texture, and states what every register
-- starts with and how it changes, as expressions:
--
--   pPosition:Init(dLocus)                              -- start at a data source
--   pVelocity:Init(f2dRotation(fOpenCycle(0, 6.28, 32))) -- spread over a circle
--   pPosition:Anim(pPosition + fTimeScale(pVelocity))   -- move by velocity per second
--
-- Arithmetic on values and particle members builds expression trees, not
-- numbers; Init and Anim compile a tree into the node list run once on every
-- new particle or on every live particle at every update. The node functions
-- (fAge, fFade, ...) are made by the system, one per registered node class.
-- The script's own Update(seconds) runs at every step and requests particles
-- with CreateParticles or Spawn.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3        -- shadows, special effects
kBlendMultiplicative = 4     -- shadows, special effects
kBlendMode = "blendmode"

ValueMT = {}

-- A command node: the registry name of a node class and its parameters.
function CreateValue(name, args)
  return setmetatable({cmd = name, params = args}, ValueMT)
end

function Value(x) return setmetatable({x}, ValueMT) end
function Vec2(x, y) return setmetatable({x, y}, ValueMT) end
function Vec3(x, y, z) return setmetatable({x, y, z}, ValueMT) end
-- Components from 0 to 1.
function Color(r, g, b, a) return setmetatable({r, g, b, a}, ValueMT) end

local function Binary(name)
  return function(a, b) return CreateValue(name, {a, b}) end
end

-- The operators shared by values and members. Lua hands unary minus its
-- operand twice; the node takes it once.
local function AddOperators(mt)
  mt.__lt = Binary("lt")
  mt.__le = Binary("le")
  mt.__add = Binary("add")
  mt.__sub = Binary("sub")
  mt.__div = Binary("div")
  mt.__mul = Binary("mul")
  mt.__unm = function(a) return CreateValue("unm", {a}) end
end

AddOperators(ValueMT)

-- value[k]: component k (from 1) of a computed value.
ValueMT.__index = function(value, key)
  if type(key) == "number" then
    return CreateValue("vindex", {value, key})
  end
  return ValueMT[key]
end

AddOperators(ParticleMemberMT)

-- member[k]: float k (from 1) of a register or data source.
ParticleMemberMT.__index = function(member, key)
  if type(key) == "number" then
    local base, size = GetParticleMemberParts(member)
    return CreateValue("index", {base, key})
  end
  return ParticleMemberMT[key]
end

-- member:Init(value): every new particle gets the value in the register.
function ParticleMemberMT.Init(member, value)
  local base, size = GetParticleMemberParts(member)
  CompileParameters({CreateValue("assign", {value, base, size})})
  AccumulateInitStream()
end

-- member:Anim(value): every live particle gets the value at every update.
function ParticleMemberMT.Anim(member, value)
  local base, size = GetParticleMemberParts(member)
  CompileParameters({CreateValue("assign", {value, base, size})})
  AccumulateAnimStream()
end

function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end

-- A statement tree for the init list.
function Init(statement)
  CompileParameters({statement})
  AccumulateInitStream()
end

-- A statement tree for the anim list.
function Anim(statement)
  CompileParameters({statement})
  AccumulateAnimStream()
end

-- Compiles every tree of the list in order; answers their widths.
function CompileParameters(list)
  local widths = {}
  for i = 1, #list do
    widths[i] = CompileParam(list[i])
  end
  return widths
end

-- Requests num particles, then calls the effect's own Create.
function Spawn(num)
  CreateParticles(num)
  Create()
end

function SetBlendMode(mode)
  SetRendererOption1(kBlendMode, mode)
end

function SetTexture(name)
  _SetTexture(name)
end

-- A function of (particles per second, elapsed ms) answering how many whole
-- particles are due; the remainder carries over to the next call.
function NewParticleGenerator()
  local accumulator = 0
  return function(pps, ms)
    accumulator = accumulator + ms
    local n = math.floor(accumulator / 1000 * pps)
    -- Nothing due takes nothing away (and a rate of 0 divides nothing).
    if n ~= 0 then
      accumulator = accumulator - math.floor(n * 1000 / pps)
    end
    return n
  end
end

-- A function of (step) that answers true once seconds have run out.
function NewTimeout(seconds)
  local remaining = seconds
  return function(step)
    if remaining < 0 then
      return true
    end
    remaining = remaining - step
    return false
  end
end

function RequireVelocity()
  if not pVelocity then
    pVelocity = Allocate(2)
  end
end

-- accel is added to the velocity's y every second.
function SetUpGravity(accel)
  RequireVelocity()
  pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

-- The effect script defines its own.
function Update(...)
end

-- Tunable parameters of an effect; in the game they are the script's values.
function GUI_Slider(default) return default end
function GUI_Texture(default) return default end
function GUI_Select(default) return default end
function GUI_PickTexture(default) return default end
function GUI_ColorPick(r, g, b, a) return r, g, b, a end
function GUI_Graph(t) return t end
