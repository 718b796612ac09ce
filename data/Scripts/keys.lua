-- The key bindings' script: started when its interface is shown, it draws
-- the interface every frame and lists the actions with their keys. A click
-- on a key waits for the next key or mouse button, binds it to that action
-- (the action that had it is left without one) and writes Actions.cfg.

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil
-- The rows of the layout; actions beyond them are not shown.
local rows = 18
-- The actions in binding order: the keys shown and the names SetAction takes.
local count, keys, names = 0, {}, {}
-- The row waiting for its new key, or nil.
local waiting = nil

local function show()
  count, keys, names = GetActionNames()
  for i = 1, rows do
    local used = i <= count
    SetWindowVisible(face, "key" .. i, used)
    SetText(face, "label" .. i, used and names[i] or "")
    SetText(face, "key" .. i, used and keys[i] or "")
  end
  UpdateInterfaceBuffers(face)
  SetTextString(face, "hint", "keys_hint")
end

-- While a key is awaited no action fires: Esc is bound, not obeyed.
local function stop_waiting()
  if waiting then
    waiting = nil
    SetActions(true)
  end
end

local buttons = {
  back = function()
    SendCommandByName("main", "menu_options", "")
  end,
}
for i = 1, rows do
  buttons["key" .. i] = function()
    if i > count or waiting then
      return
    end
    waiting = i
    SetText(face, "key" .. i, GetString("keys_press"))
    SetActions(false)
    SetAssignKey()
  end
end

local handlers = {
  add_object = function(handle)
    face = StringToPointer(handle)
    -- The backdrop takes no mouse: the buttons over it do.
    LockButton(face, "panel")
    show()
  end,
  delete_object = function(handle)
    stop_waiting()
    if face then
      Release(StringToPointer(handle))
      face = nil
    end
  end,
  button = function(name)
    local action = buttons[name]
    if action and face then
      PlaySpecialSound("click")
      action()
    end
  end,
  key_assign = function(key)
    if face and waiting then
      SetAction(names[waiting], key)
      SaveActions()
      stop_waiting()
      show()
    end
  end,
  -- Shutting down while shown: the interface's hold goes back.
  release_all = function()
    running = false
    stop_waiting()
    if face then
      Release(face)
      face = nil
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
  if face then
    UpdateInterface(face)
  end
  if running then
    Update()
  end
end
