-- The main menu's script: started when its interface is shown, it draws the
-- interface every frame and answers its buttons. The main script changes
-- screens; each button but Exit asks it for one.

local running = true
-- The interface, held from its activation to its deactivation.
local menu = nil

local buttons = {
  new = function()
    SendCommandByName("main", "menu_new", "")
  end,
  continue = function()
    SendCommandByName("main", "menu_continue", "")
  end,
  load = function()
    SendCommandByName("main", "menu_load", "")
  end,
  options = function()
    SendCommandByName("main", "menu_options", "")
  end,
  scores = function()
    SendCommandByName("main", "menu_scores", "")
  end,
  exit = function()
    KillAllTasks()
  end,
}

local handlers = {
  add_object = function(handle)
    menu = StringToPointer(handle)
  end,
  delete_object = function(handle)
    if menu then
      Release(StringToPointer(handle))
      menu = nil
    end
  end,
  button = function(name)
    local action = buttons[name]
    if action and menu then
      PlaySpecialSound("click")
      action()
    end
  end,
  -- Shutting down while shown: the interface's hold goes back.
  release_all = function()
    running = false
    if menu then
      Release(menu)
      menu = nil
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
  if menu then
    UpdateInterface(menu)
  end
  if running then
    Update()
  end
end
