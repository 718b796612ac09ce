-- The options' script: started when its interface is shown, it draws the
-- interface every frame, shows the settings and changes them by a tenth a
-- click, or switches them. The settings reach config.cfg when the game
-- ends.

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil

local function percent(value)
  return tostring(math.floor(value * 100 + 0.5)) .. "%"
end

-- In tenths, so that steps land on round values, kept within low to high.
local function step(value, delta, low, high)
  local stepped = math.floor((value + delta) * 10 + 0.5) / 10
  if stepped < low then
    stepped = low
  elseif stepped > high then
    stepped = high
  end
  return stepped
end

local function show()
  SetText(face, "sound_value", percent(GetSoundVolume()))
  SetText(face, "music_value", percent(GetMusicVolume()))
  SetText(face, "mouse_value", string.format("%.1f", GetMouse()))
  SetText(face, "bright_value", percent(GetBrightness()))
  if GetDifficulty() then
    SetTextString(face, "difficulty_value", "difficulty_hard")
  else
    SetTextString(face, "difficulty_value", "difficulty_normal")
  end
  SetTextString(face, "bloom_value", GetBloom() and "bloom_on" or "bloom_off")
end

-- Each setting's two buttons: its getter, its setter and its range.
local settings = {
  sound = {GetSoundVolume, SetSoundVolume, 0, 1},
  music = {GetMusicVolume, SetMusicVolume, 0, 1},
  mouse = {GetMouse, SetMouse, -0.5, 2},
  -- Set to 0, brightness stays at its least, 5%.
  bright = {GetBrightness, SetBrightness, 0, 1},
}

local buttons = {
  difficulty = function()
    if GetDifficulty() then
      SetDifficulty(0)
    else
      SetDifficulty(1)
    end
  end,
  -- The glow around bright things; the scene behind the menus shows it at
  -- once.
  bloom = function()
    SetBloom(not GetBloom())
  end,
  keys = function()
    SendCommandByName("main", "menu_keys", "")
  end,
  back = function()
    SendCommandByName("main", "menu_back", "")
  end,
}
for name, setting in pairs(settings) do
  local get, set, low, high = setting[1], setting[2], setting[3], setting[4]
  buttons[name .. "_down"] = function()
    set(step(get(), -0.1, low, high))
  end
  buttons[name .. "_up"] = function()
    set(step(get(), 0.1, low, high))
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
    if face then
      Release(StringToPointer(handle))
      face = nil
    end
  end,
  button = function(name)
    local action = buttons[name]
    if action and face then
      action()
      PlaySpecialSound("click")
      show()
    end
  end,
  -- Shutting down while shown: the interface's hold goes back.
  release_all = function()
    running = false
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
