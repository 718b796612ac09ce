-- The player's car (named by jeep.rdf): the driving keys become throttle
-- and steering, the chase camera looks on from its one fixed side, the
-- weapon aims where the mouse's cross hair points from the car's first
-- frame on and fires while a fire button is held; the mine button drops
-- mines, the weapon keys and the wheel switch weapons, the super weapon
-- key sets off the smart bomb, and every hit on the car costs it health,
-- the last one the car itself.

local running = true
-- The car, held from its activation to its deactivation.
local vehicle = nil
-- The engine's pull: the first value of "set_car_params"; without an
-- engine the car still crawls.
local power = 0.9
local keys = {forward = false, backward = false, left = false, right = false}
-- The fire and mine actions held down (fire has a mouse button and a key).
local held = {}
-- Where the cross hair stands, in fractions of the screen from the top
-- left: where the cursor is as the car comes into play (the mouse need not
-- move for the first shots to go there), then each "mouse_move".
local aim = nil

local function aim_at_cursor()
  local x, y = GetCursorPosition()
  aim = x and y and {x, y} or nil
end

-- The chase camera's yaw: the camera looks on from the north-west, so
-- that south-east (+x +y) is up the screen, east up to the left and south
-- up to the right, as on the minimap and for the arrows at the screen's
-- edge. It does not turn with the car.
local kCameraYaw = math.pi / 2

-- The car's weapon slots as the car carries them, and the one selected:
-- the car starts on its first filled slot and steps over empty ones.
local filled = {false, false, false}
local slot = nil

local function read_slots()
  local w1, w2, w3 = GetRealCarInfo()
  filled = {(w1 or "") ~= "", (w2 or "") ~= "", (w3 or "") ~= ""}
  slot = nil
  for i = 1, 3 do
    if filled[i] then
      slot = i
      break
    end
  end
end

-- One step to the next (1) or previous (-1) filled slot.
local function step_weapon(direction)
  if not vehicle then
    return
  end
  if direction > 0 then
    SetNextWeapon(vehicle)
  else
    SetPrevWeapon(vehicle)
  end
  if not (filled[1] or filled[2] or filled[3]) then
    slot = nil
    return
  end
  local s = slot or (direction > 0 and 0 or 4)
  repeat
    s = (s - 1 + direction) % 3 + 1
  until filled[s]
  slot = s
end

-- Only with a car in play: the script lives on between missions and hears
-- the keys pressed in the menus too. Three steps at most reach any slot.
local function select_weapon(n)
  if vehicle and slot and filled[n] then
    for _ = 1, 3 do
      if slot == n then
        break
      end
      step_weapon(1)
    end
  end
end

-- The steering builds up while A or D is held and settles back when let
-- go, so that a tap corrects the line and a held key turns the car: the
-- value moves toward the keys' lock by kSteerRise a second (and back by
-- kSteerFall), and the lock shrinks from kLockStill at a standstill to
-- kLockFast at top speed, where the car turns wider.
local kLockStill = 0.5
local kLockFast = 0.36
local kTopSpeed = 13.5
local kSteerRise = 1.2
local kSteerFall = 3.0
local steering = 0
-- The car's speed, from its moves between frames, and where it last was.
local speed = 0
local last = nil

local function drive()
  if not vehicle then
    return
  end
  local throttle = 0
  if keys.forward then
    throttle = power
  elseif keys.backward then
    throttle = -0.6
  end
  SetCarParams(vehicle, throttle, steering)
end

-- One frame of the steering: the speed measured, the value stepped toward
-- the lock of the keys held, and handed to the car with the throttle.
local function steer(dt)
  if not vehicle or not dt or dt <= 0 then
    return
  end
  local x, y = GetPlayerPosition()
  if x and last then
    local moved = math.sqrt((x - last[1]) ^ 2 + (y - last[2]) ^ 2) / dt
    if moved < 100 then
      speed = speed + (moved - speed) * math.min(1, dt * 10)
    end
  end
  last = x and {x, y} or nil
  local fast = math.min(1, speed / kTopSpeed)
  local lock = kLockStill + (kLockFast - kLockStill) * fast
  local target = 0
  if keys.left then
    target = target + lock
  end
  if keys.right then
    target = target - lock
  end
  local rising = target ~= 0 and target * steering >= 0 and math.abs(target) > math.abs(steering)
  local step = (rising and kSteerRise or kSteerFall) * dt
  if math.abs(target - steering) <= step then
    steering = target
  elseif target > steering then
    steering = steering + step
  else
    steering = steering - step
  end
  drive()
end

-- Actions that act once per press. A wheel notch sends only a release;
-- a key sends a press and a release, and only its press acts.
local presses = {
  next_weapon = function() step_weapon(1) end,
  next_weapon_key = function() step_weapon(1) end,
  prev_weapon = function() step_weapon(-1) end,
  prev_weapon_key = function() step_weapon(-1) end,
  weapon1 = function() select_weapon(1) end,
  weapon2 = function() select_weapon(2) end,
  weapon3 = function() select_weapon(3) end,
  superweapon = function() SmartBomb() end,
}
local pressed = {}

local handlers = {
  add_object = function(handle)
    vehicle = StringToPointer(handle)
    keys = {forward = false, backward = false, left = false, right = false}
    steering, speed, last = 0, 0, nil
    held = {}
    pressed = {}
    aim_at_cursor()
    SetCameraZAngle(kCameraYaw)
    read_slots()
    drive()
  end,
  delete_object = function(handle)
    if vehicle then
      SetShot(vehicle, false)
      SetMineShot(vehicle, false)
      Release(StringToPointer(handle))
      vehicle = nil
      slot = nil
    end
  end,
  -- The engine's three values; the first is its pull.
  set_car_params = function(pull)
    local first = tonumber(pull)
    if first then
      power = first
    end
    drive()
  end,
  -- An action and its state, "1" when pressed. The mine launcher drops
  -- while its key is held; the smart bomb goes off at the press.
  key_action = function(action, state)
    if not action then
      return
    end
    local down = state == "1"
    if keys[action] ~= nil then
      keys[action] = down
      drive()
    elseif action == "fire" or action == "fire_key" or action == "mine" then
      held[action] = down
    elseif presses[action] then
      if down then
        pressed[action] = true
        presses[action]()
      elseif pressed[action] then
        pressed[action] = nil
      else
        presses[action]()
      end
    end
  end,
  mouse_move = function(x, y)
    x, y = tonumber(x), tonumber(y)
    if x and y then
      aim = {x, y}
    end
  end,
  -- A hit on the car: its amount comes off the car's health; the hit that
  -- takes the last of it makes the car a wreck.
  damage = function(amount)
    if vehicle and not DamagePlayer(vehicle, tonumber(amount) or 0) then
      KillPlayer(vehicle)
    end
  end,
  release_all = function()
    running = false
    if vehicle then
      Release(vehicle)
      vehicle = nil
    end
  end,
}

while running do
  steer(GetDeltaTime())
  while SetNextCommand(globalObject) do
    local handler = handlers[GetCurrentCommand(globalObject)]
    if handler then
      handler(GetCurrentParams(globalObject))
    end
  end
  if vehicle then
    -- Set every frame, before the aim fires: the car stops firing while
    -- it reloads, and fires on once it has, for as long as one is held.
    SetShot(vehicle, held.fire or held.fire_key or false)
    SetMineShot(vehicle, held.mine or false)
    -- The weapon turns toward what lies under the cross hair: the ground
    -- where the view's ray through it meets it, and the object it meets
    -- first. A ray that meets no ground ahead (above the horizon), or no
    -- cursor (a game without the input task), leaves the weapon looking 40
    -- units ahead of the car.
    local hit, object, x, y, z = false, nil, nil, nil, 0
    if aim then
      hit, object, x, y, z = CrossInterfaceRay(aim[1], aim[2])
    end
    local px, py = GetPlayerPosition()
    if px and not (x and math.abs(x - px) < 500 and math.abs(y - py) < 500) then
      local heading = GetPlayerDirection()
      x, y, z, object = px + 40 * math.cos(heading), py + 40 * math.sin(heading), 0, nil
    end
    if x then
      SetWeaponPos(x, y, z, object)
    end
  end
  if running then
    Update()
  end
end
