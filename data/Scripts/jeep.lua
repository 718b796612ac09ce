-- The player's car (named by jeep.rdf): the driving keys become throttle
-- and steering, and the weapon turns toward the view's aim every frame.

local running = true
-- The car, held from its activation to its deactivation.
local vehicle = nil
-- The engine's pull: the first value of "set_car_params"; without an
-- engine the car still crawls.
local power = 0.9
local keys = {forward = false, backward = false, left = false, right = false}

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
  local steering = 0
  if keys.left then
    steering = steering + 0.5
  end
  if keys.right then
    steering = steering - 0.5
  end
  SetCarParams(vehicle, throttle, steering)
end

local handlers = {
  add_object = function(handle)
    vehicle = StringToPointer(handle)
    keys = {forward = false, backward = false, left = false, right = false}
    drive()
  end,
  delete_object = function(handle)
    if vehicle then
      Release(StringToPointer(handle))
      vehicle = nil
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
    if action and keys[action] ~= nil then
      keys[action] = state == "1"
      drive()
    elseif action == "mine" and vehicle and SetMineShot then
      SetMineShot(vehicle, state == "1")
    elseif action == "superweapon" and state == "1" and SmartBomb then
      SmartBomb()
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
  while SetNextCommand(globalObject) do
    local handler = handlers[GetCurrentCommand(globalObject)]
    if handler then
      handler(GetCurrentParams(globalObject))
    end
  end
  if vehicle then
    -- The weapon follows what lies under the middle of the view.
    local hit, object, x, y, z = CrossInterfaceRay(0.5, 0.5)
    if x then
      SetWeaponPos(x, y, z, object)
    end
  end
  if running then
    Update()
  end
end
