-- The missions' script: started when its interface is shown, it draws the
-- interface every frame and lists the missions open to the player: every
-- one up to the current mission (the first of those not yet won). A click
-- plays one; Back goes to the shop.

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil

-- The missions in order: the level each plays on, its mission file (its
-- stages, Data\Levels), its world (a text key) and the keys of its title
-- and line. Each world has its own level.
local missions = {
  {level = "level1", file = "moon1.mis", world = "moon"},
  {level = "level2", file = "mars1.mis", world = "mars"},
  {level = "level2", file = "mars2.mis", world = "mars"},
  {level = "level3", file = "jupiter1.mis", world = "jupiter"},
  {level = "level3", file = "jupiter2.mis", world = "jupiter"},
  {level = "level4", file = "neptune1.mis", world = "neptune"},
  {level = "level4", file = "neptune2.mis", world = "neptune"},
  {level = "level5", file = "saturn1.mis", world = "saturn"},
  {level = "level5", file = "saturn2.mis", world = "saturn"},
  {level = "level6", file = "venus1.mis", world = "venus"},
  {level = "level6", file = "venus2.mis", world = "venus"},
}
for i, mission in ipairs(missions) do
  mission.title = "mission" .. i .. "_title"
  mission.text = "mission" .. i .. "_text"
end

local function show()
  local current = GetCurrentMission()
  local newest = nil
  for i, mission in ipairs(missions) do
    local open = i - 1 <= current
    SetWindowVisible(face, "mission" .. i, open)
    SetText(face, "title" .. i, open and string.format("%s %d, %s: %s", GetString("mission"), i,
      GetString(mission.world), GetString(mission.title)) or "")
    if open then
      newest = mission
    end
  end
  UpdateInterfaceBuffers(face)
  SetText(face, "line", newest and GetString(newest.text) or "")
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
