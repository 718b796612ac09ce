-- The main script: runs for the whole game, one frame per Update.

local running = true

local handlers = {
  -- The program is shutting down: nothing of ours is left to release yet.
  release_all = function()
    running = false
  end,
}

while running do
  while SetNextCommand(globalObject) do
    local handler = handlers[GetCurrentCommand(globalObject)]
    if handler then
      handler(GetCurrentParams(globalObject))
    end
  end
  if running then
    Update()
  end
end
