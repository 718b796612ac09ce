-- The first level's script (named by level1.rdf): a second after each
-- checkpoint the next one shows; after the last one the mission is won,
-- and it is lost when the car is wrecked or the time runs out. Meanwhile
-- the mission (its file, Data\Levels\level1.mis or level2.mis, loaded
-- with the level) sends its enemies in waves, one per stretch of road, and
-- an enemy that dies may leave a bonus where it fell.

local running = true
local level = nil
-- The level's checkpoints, in the order they are reached.
local checkpoints = 3
-- Seconds until the next checkpoint shows; nil while none is due.
local due = nil
local finished = false

-- The stretch of road being driven: the mission record (from 1) whose
-- wave comes now; the enemies it has sent, and the seconds until it may
-- send the next.
local stretch = 1
local sent = 0
local wait = 0

-- The missions played on this level (the main script says which, from 0):
-- the seconds each allows, and where its checkpoints stand when not where
-- the level put them (each moved there as it shows).
local missions = {
  [0] = {time = 300},
  [1] = {time = 240, route = {{-45, 45}, {50, -25}, {-20, -75}}},
}
local route = nil
-- The checkpoints reached so far.
local reached = 0

-- The kinds come so far this mission: the first of each is announced by
-- its name and line in the enemy table.
local announced = {}

local function announce(kind)
  if announced[kind] then
    return
  end
  announced[kind] = true
  local _, name, _, _, line = GetEnemyData(kind)
  if name ~= "" then
    SendCommandByName("gamemenu", "mission_text", line ~= "" and name .. ": " .. line or name)
  end
end

local function place_checkpoint()
  local point = route and route[reached + 1]
  if point then
    ChangeCheckpointPosition(point[1], point[2])
  end
end

-- One enemy of the stretch's wave, when the wave has one left, fewer than
-- its number live and the last came long enough ago. It comes from a
-- source point of the stretch near the player, or else from a free place
-- out of sight around the player (ahead of the car while it drives).
local function send_enemy()
  if stretch > GetCheckPointsCount() then
    return
  end
  local total, at_once, _, interval = GetCheckPointInfo(stretch - 1)
  if not total or sent >= total or GetAICount() >= at_once then
    return
  end
  local kind, found, x, y = GetEnemyType(stretch, true)
  if kind == "" then
    return
  end
  if not found then
    found, x, y = GetPositionForEnemy(kind)
  end
  if found then
    AddEnemy(kind, x, y)
    announce(kind)
    sent = sent + 1
    wait = interval
  end
end

local handlers = {
  add_object = function(handle)
    level = StringToPointer(handle)
    due = nil
    finished = false
    stretch = 1
    sent = 0
    wait = 1.0
    route = nil
    reached = 0
    announced = {}
  end,
  -- The mission played, from 0: its time, and its first checkpoint.
  mission = function(number)
    local mission = missions[tonumber(number)] or missions[0]
    SetLevelTime(mission.time)
    route = mission.route
    place_checkpoint()
  end,
  -- The car became a wreck: the mission is lost.
  death = function()
    if level and not finished then
      finished = true
      SendCommandByName("main", "mission_lost", "dead")
    end
  end,
  -- The time ran out before the last checkpoint: the mission is lost.
  time_out = function()
    if level and not finished then
      finished = true
      SendCommandByName("gamemenu", "mission_text", GetString("time_up"))
      SendCommandByName("main", "mission_lost", "time")
    end
  end,
  delete_object = function(handle)
    if level then
      Release(StringToPointer(handle))
      level = nil
    end
    due = nil
  end,
  -- Its number, x, y and the stage: the checkpoints reached before it.
  check_point = function(number, x, y, stage)
    stage = tonumber(stage)
    if stage then
      -- The road beyond this checkpoint sends the next wave.
      stretch = stage + 2
      sent = 0
      reached = stage + 1
    end
    if stage and stage + 1 >= checkpoints then
      finished = true
      SendCommandByName("main", "level_done", "")
    else
      due = 1.0
    end
  end,
  -- Its kind and where it fell: a bonus may drop there, by the chances of
  -- the stretch it came on.
  enemy_death = function(kind, x, y, z)
    x, y = tonumber(x), tonumber(y)
    local records = GetCheckPointsCount()
    if x and y and records > 0 then
      SetBonus(x, y, math.min(stretch, records) - 1)
    end
  end,
  release_all = function()
    running = false
    if level then
      Release(level)
      level = nil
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
  if level and not finished then
    local dt = GetDeltaTime()
    if due then
      due = due - dt
      if due <= 0 then
        due = nil
        ShowCheckPoint()
        place_checkpoint()
      end
    end
    wait = wait - dt
    if wait <= 0 then
      send_enemy()
    end
  end
  if running then
    Update()
  end
end
