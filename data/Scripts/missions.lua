-- The missions' script: started when its interface is shown, it draws the
-- interface every frame and lists the missions open to the player: every
-- one up to the current mission (the first of those not yet won). A click
-- plays one; Back goes to the shop.

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil

-- The missions in order: the level each plays on, its mission file (the
-- enemies' waves, Data\Levels) and the keys of its title and line.
local missions = {
  {level = "level1", file = "level1.mis", title = "mission1_title", text = "mission1_text"},
  {level = "level1", file = "level2.mis", title = "mission2_title", text = "mission2_text"},
}

local function show()
  local current = GetCurrentMission()
  for i, mission in ipairs(missions) do
    local open = i - 1 <= current
    SetWindowVisible(face, "mission" .. i, open)
    SetText(face, "title" .. i, open and string.format("%s %d: %s", GetString("mission"), i, GetString(mission.title)) or "")
    SetText(face, "text" .. i, open and GetString(mission.text) or "")
  end
  UpdateInterfaceBuffers(face)
  if current >= #missions then
    SetTextString(face, "hint", "missions_all_won")
  else
    SetTextString(face, "hint", "missions_choose")
  end
end

local buttons = {
  back = function()
    SendCommandByName("main", "menu_back", "")
  end,
}
for i, mission in ipairs(missions) do
  buttons["mission" .. i] = function()
    if i - 1 <= GetCurrentMission() then
      local last = i == #missions and "1" or "0"
      SendCommandByName("main", "play_mission", table.concat({i - 1, mission.level, mission.file, last}, ","))
    end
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
      PlaySpecialSound("click")
      action()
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
