-- The intro's script: started when the intro's interface is shown, it draws
-- that interface every frame. Its one window shows the video the main
-- script plays; the main script ends the intro.

local running = true
-- The interface, held from its activation to its deactivation.
local intro = nil

local handlers = {
  add_object = function(handle)
    intro = StringToPointer(handle)
  end,
  delete_object = function(handle)
    if intro then
      Release(StringToPointer(handle))
      intro = nil
    end
  end,
  -- Shutting down while shown: the interface's hold goes back.
  release_all = function()
    running = false
    if intro then
      Release(intro)
      intro = nil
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
  if intro then
    UpdateInterface(intro)
  end
  if running then
    Update()
  end
end
