-- The levels' script (named by each level's own model). It plays the
-- mission that the main script loaded with the level: its file in
-- Data\Levels holds one line per stage, a stage being the way to the next
-- checkpoint and the fight there. As a stage begins it adds its seconds to
-- the clock, and its enemies come a few at a time. Its checkpoint stands in
-- a cage of force field that falls when the stage's targets around it are
-- destroyed (the level sees to that). Once the car has reached the
-- checkpoint and the stage's enemies are all sent and dead (or the last
-- of them have stayed away for fifteen seconds), the next checkpoint shows;
-- at the last one the mission is won. The clock is this script's own: the
-- mission is lost when it runs out, or when the car is wrecked. An enemy
-- that dies may leave a bonus where it fell.

local running = true
local level = nil
local finished = false

-- A normal game gives every stage this much more time than a hard one.
local normalTime = 1.3
-- Seconds between reaching a checkpoint and the next one showing.
local pause = 1.0
-- Seconds after which a wave that finds no place for its enemies near the
-- reached checkpoint sends no more.
local patience = 10.0
-- Seconds that the last of a wave may stay alive, none of them dying, once
-- the checkpoint is reached and the wave sent, before the next checkpoint
-- shows all the same: an enemy stuck where the car cannot reach it does not
-- end the mission.
local stragglers = 15.0

-- The mission's stages; the one being played (from 1) with its numbers:
-- seconds between two enemies, its enemies in all and how many may live
-- at once.
local stages = 0
local stage = 0
local interval, total, atOnce = 0, 0, 0
-- Its enemies sent so far, seconds until it may send the next, and the
-- seconds its wave has found no place since the checkpoint was reached.
local sent, wait, stuck = 0, 0, 0
-- Whether its checkpoint is reached, and the seconds still to wait then;
-- the enemies alive when last counted and the seconds since that changed.
local reached = false
local hold = 0
local alive, unchanged = 0, 0
-- Seconds left on the clock.
local left = 0

local function BeginStage(n)
  stage = n
  local seconds
  seconds, total, atOnce, interval = GetCheckPointInfo(n - 1)
  if GetDifficult() ~= 1 then
    seconds = seconds * normalTime
  end
  left = left + seconds
  SetLevelTime(left)
  sent, wait, stuck = 0, 1.0, 0
  reached = false
end

local function Lose(reason)
  finished = true
  if reason == "time" then
    SendCommandByName("gamemenu", "mission_text", GetString("time_up"))
  end
  SendCommandByName("main", "mission_lost", reason)
end

-- The stage's fight is over: the next checkpoint, or the mission won.
local function NextStage()
  if stage >= stages then
    finished = true
    SendCommandByName("main", "level_done", "")
  else
    ShowCheckPoint()
    BeginStage(stage + 1)
  end
end

-- The kinds come so far this mission: the first of each is announced by
-- its name and line in the enemy table.
local announced = {}

local function Announce(kind)
  if announced[kind] then
    return
  end
  announced[kind] = true
  local _, name, _, _, line = GetEnemyData(kind)
  if name ~= "" then
    SendCommandByName("gamemenu", "mission_text", line ~= "" and name .. ": " .. line or name)
  end
end

-- One enemy of the stage's wave, when the wave has one left, fewer than
-- its number live and the last came long enough ago. It comes from a
-- source point of the stage near the player, or else from a free place
-- out of sight around the player (ahead of the car while it drives).
-- "sent", "full" (it must wait) or "none" (no kind or no place for one).
local function SendEnemy()
  if sent >= total or GetAICount() >= atOnce then
    return "full"
  end
  local kind, found, x, y = GetEnemyType(stage, true)
  if kind == "" then
    return "none"
  end
  if not found then
    found, x, y = GetPositionForEnemy(kind)
  end
  if not found then
    return "none"
  end
  -- A kind the game does not know makes no enemy.
  local before = GetAICount()
  AddEnemy(kind, x, y)
  if GetAICount() <= before then
    return "none"
  end
  Announce(kind)
  sent = sent + 1
  return "sent"
end

local function Play(dt)
  left = left - dt
  if left <= 0 then
    Lose("time")
    return
  end
  wait = wait - dt
  if wait <= 0 and sent < total then
    local result = SendEnemy()
    if result == "sent" then
      -- At the checkpoint the rest of the wave comes twice as fast.
      wait = reached and interval * 0.5 or interval
      stuck = 0
    elseif result == "none" then
      -- Another try in a moment.
      wait = 0.5
      if reached then
        stuck = stuck + wait
        if stuck > patience then
          sent = total
        end
      end
    end
  end
  if reached then
    hold = hold - dt
    local count = GetAICount()
    if sent < total or count ~= alive then
      alive, unchanged = count, 0
    else
      unchanged = unchanged + dt
    end
    if hold <= 0 and sent >= total and (count == 0 or unchanged > stragglers) then
      NextStage()
    end
  end
end

local handlers = {
  add_object = function(handle)
    level = StringToPointer(handle)
    finished = false
    left = 0
    stage = 0
    announced = {}
    stages = GetCheckPointsCount()
    if stages > 0 then
      BeginStage(1)
    end
  end,
  -- The car became a wreck: the mission is lost.
  death = function()
    if level and not finished then
      Lose("dead")
    end
  end,
  delete_object = function(handle)
    if level then
      Release(StringToPointer(handle))
      level = nil
    end
  end,
  -- Its number, x, y and the stage: the checkpoints reached before it.
  check_point = function(number, x, y, before)
    if not level or finished then
      return
    end
    if stages == 0 then
      -- A level played without a mission: its first checkpoint wins it.
      finished = true
      SendCommandByName("main", "level_done", "")
      return
    end
    if tonumber(before) == stage - 1 then
      reached = true
      hold = pause
      alive, unchanged = GetAICount(), 0
      if sent < total or GetAICount() > 0 then
        SendCommandByName("gamemenu", "mission_text", GetString("clear_area"))
      end
    end
  end,
  -- Its kind and where it fell: a bonus may drop there, by the chances of
  -- the stage it came in.
  enemy_death = function(kind, x, y, z)
    x, y = tonumber(x), tonumber(y)
    if x and y and stage > 0 then
      SetBonus(x, y, stage - 1)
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
  if level and not finished and stage > 0 then
    Play(GetDeltaTime())
  end
  if running then
    Update()
  end
end
