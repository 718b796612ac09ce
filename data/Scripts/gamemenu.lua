-- The in-game display's script: started when its interface is shown for a
-- level, it refreshes the display every frame and shows what the game tells
-- it (the money, the mission's word, what a pickup or an upgrade brought,
-- the engine's heat).

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil
-- Seconds the mission's word and the pickup's line stay up.
local missionLeft = 0
local pickupLeft = 0
local kMissionSeconds = 4

-- The display's own refresh hides the icons of three weapon families; the
-- demo has more weapons, so every icon goes first and the refresh shows the
-- one selected.
local icons = {
  "lgun", "mgun", "shotgun", "mgun2x", "lgun2x", "hmgun", "autoshotgun", "firethrower", "rlauncher",
  "ssrlauncher", "gauss", "plasma", "hmgun2", "hmgun3", "firethrower2", "firethrower3", "ssrlauncher2",
  "ssrlauncher3",
}
-- Shown by the refresh for the car of a level; hidden when the next starts.
local mines = {"mine1", "mine2", "mine3"}
local engines = {"engine1", "engine2", "engine3", "engine4"}

local function Hide(names)
  for _, name in ipairs(names) do
    SetWindowVisible(face, name, false)
  end
end

local function Refresh()
  Hide(icons)
  UpdateGameInterface(face)
  UpdateTime(face)
  UpdateScore(face, GetScore())
  -- Enemies alive.
  UpdateScore2(face, GetAICount())
end

local function ShowMoney(value)
  SetText(face, "money", "$" .. GetInt(tonumber(value) or 0))
end

local handlers = {
  add_object = function(handle)
    face = StringToPointer(handle)
  end,
  delete_object = function(handle)
    if face then
      Release(StringToPointer(handle))
      face = nil
    end
  end,
  -- A level has started.
  init_game_interface = function()
    InitGameInterface(face)
    Hide(mines)
    Hide(engines)
    missionLeft = 0
    pickupLeft = 0
    SetText(face, "mission", "")
    SetText(face, "mission2", "")
    SetText(face, "score2_label", GetString("enemies"))
    Refresh()
  end,
  set_money = ShowMoney,
  change_money = ShowMoney,
  -- The mission's word; a comma in it arrives as a second parameter.
  mission_text = function(...)
    SetText(face, "mission", table.concat({...}, ","))
    missionLeft = kMissionSeconds
  end,
  -- What a bonus or an upgrade brought, on its own line under the
  -- mission's word, so that neither hides the other.
  mission_text2 = function(...)
    SetText(face, "mission2", table.concat({...}, ","))
    pickupLeft = kMissionSeconds
  end,
  -- "1" while the engine runs hot.
  engine_temp = function(hot)
    EngineState(face, hot == "1")
  end,
  update_game_interface = Refresh,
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
    -- Without the interface the display's functions do nothing.
    if handler then
      handler(GetCurrentParams(globalObject))
    end
  end
  if face then
    Refresh()
    if missionLeft > 0 then
      missionLeft = missionLeft - GetDeltaTime()
      if missionLeft <= 0 then
        SetText(face, "mission", "")
      end
    end
    if pickupLeft > 0 then
      pickupLeft = pickupLeft - GetDeltaTime()
      if pickupLeft <= 0 then
        SetText(face, "mission2", "")
      end
    end
    UpdateInterface(face)
  end
  if running then
    Update()
  end
end
