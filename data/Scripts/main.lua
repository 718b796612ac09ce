-- The main script: runs for the whole game, one frame per Update.

local running = true

-- The intro plays first; its end, a key or a click ends it.
local intro = true
PlayVideo("intro.avi")

local function end_intro()
  if intro then
    intro = false
    StopVideo()
  end
end

local handlers = {
  -- The program is shutting down: nothing of ours is left to release yet.
  release_all = function()
    running = false
  end,
  video_end = end_intro,
  any_key = end_intro,
  key_action = function(params)
    if string.find(params or "", ",1$") then
      end_intro()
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
  if running then
    Update()
  end
end
