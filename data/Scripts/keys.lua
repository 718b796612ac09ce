-- The key bindings' script: started when its interface is shown, it draws
-- the interface every frame and lists the actions with their keys. A click
-- on a key waits for the next key or mouse button and binds it to that
-- action, then writes Actions.cfg. A key another action had is moved: that
-- action is left without one, and the hint line says so. Esc while a key is
-- awaited cancels and keeps the old key: Esc is the menu's, which goes back
-- from every screen, and stays so (a click on the menu's key puts it back
-- on Esc if Actions.cfg had moved it).

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil
-- The rows of the layout; actions beyond them are not shown.
local rows = 18
-- The actions in binding order: the keys shown, the names SetAction takes
-- and the actions' own names.
local count, keys, names, actions = 0, {}, {}, {}
-- The row waiting for its new key, or nil.
local waiting = nil

local function show()
  count, keys, names, actions = GetActionNames()
  actions = actions or {}
  for i = 1, rows do
    local used = i <= count
    SetWindowVisible(face, "key" .. i, used)
    SetText(face, "label" .. i, used and names[i] or "")
    SetText(face, "key" .. i, used and keys[i] or "")
  end
  UpdateInterfaceBuffers(face)
end

local function hint(key)
  SetTextString(face, "hint", key)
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
    if actions[i] == "menu" then
      if keys[i] ~= "Esc" then
        SetAction(names[i], "Esc")
        SaveActions()
        show()
      end
      hint("keys_menu_esc")
      return
    end
    waiting = i
    SetText(face, "key" .. i, GetString("keys_press"))
    hint("keys_waiting")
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
    hint("keys_hint")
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
    if not (face and waiting) then
      return
    end
    local row = waiting
    stop_waiting()
    if key == "Esc" then
      SetText(face, "key" .. row, keys[row])
      hint("keys_cancelled")
      return
    end
    if key == "undefined" then
      SetText(face, "key" .. row, keys[row])
      hint("keys_unknown")
      return
    end
    local before = keys
    SetAction(names[row], key)
    SaveActions()
    show()
    -- The action that had the key, if another had it, is now without one.
    for i = 1, count do
      if i ~= row and before[i] ~= keys[i] then
        SetText(face, "hint", (string.gsub(GetString("keys_moved"), "<action>", function()
          return names[i]
        end)))
        return
      end
    end
    hint("keys_hint")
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
