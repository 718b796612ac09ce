-- The first level's script (named by level1.rdf): a second after each
-- checkpoint the next one shows; after the last one the level is over.

local running = true
local level = nil
-- The level's checkpoints, in the order they are reached.
local checkpoints = 3
-- Seconds until the next checkpoint shows; nil while none is due.
local due = nil
local finished = false

local handlers = {
  add_object = function(handle)
    level = StringToPointer(handle)
    due = nil
    finished = false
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
    if stage and stage + 1 >= checkpoints then
      finished = true
      SendCommandByName("main", "level_done", "")
    else
      due = 1.0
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
  if due and level and not finished then
    due = due - GetDeltaTime()
    if due <= 0 then
      due = nil
      ShowCheckPoint()
    end
  end
  if running then
    Update()
  end
end
