-- The main script: runs for the whole game, one frame per Update.

local running = true

-- The demo models, lit and textured under the default camera: a flat
-- layout seen from above, x to the right and y down the screen.
local models = {}
-- turn: radians about the up axis (the roll of the rotation).
local function place(file, x, y, z, turn)
  local model = LoadRenderObject(file, 20)
  SetPTransformation(model, x, y, z, 0, 0, turn or 0)
  models[#models + 1] = model
end

local function show_models()
  SetDefaultCamera()
  place("testground.rdf", 0, 0, -0.01)
  place("crate.rdf", -9, -5, 0, 0.3)
  place("jeep.rdf", 0, -4, 2.17, 0.5)
  place("house.rdf", 8, -4, 0)
  place("tree.rdf", -9, 5, 0)
  place("lamp.rdf", -3, 4, 0)
  place("tower.rdf", 9, 5, 0)
  -- Moving things: a walker running in vertex frames, a door swinging on its
  -- part animation and a camp fire; the last two play while active.
  place("walker.rdf", 4, 1, 1.2, 1.2)
  place("door.rdf", -5, -1, 0)
  ActivateObject(models[#models], 100)
  place("campfire.rdf", 3, -2, 0)
  ActivateObject(models[#models], 100)
end

-- The main menu over the scene; its own script draws it and answers its
-- buttons. "Play" starts the first level.
local menu = nil
local function ShowMainMenu()
  if menu then
    Release(menu)
  end
  menu = CreateInterface("mainmenu", 0)
  ActivateInterface(menu)
end

-- Whether a level is being played.
local playing = false

-- The intro plays first, shown by an interface of its own; its end, a key
-- or a click ends it, and the models and the menu follow.
local intro = CreateInterface("intro", 0)
ActivateInterface(intro)
PlayVideo("intro.avi")

local function end_intro()
  if intro then
    StopVideo()
    DeactivateInterface(intro)
    Release(intro)
    intro = nil
    show_models()
    ShowMainMenu()
  end
end

local function ReleaseModels()
  for _, model in ipairs(models) do
    Release(model)
  end
  models = {}
end

-- Out of the level and back to the menu, a frame later: the level's own
-- updates of this frame have run by then.
local function LeaveLevel()
  playing = false
  StopLevel()
  DeleteLevel()
  Update()
  show_models()
  ShowMainMenu()
end

local handlers = {
  menu_play = function()
    if playing then
      return
    end
    DeactivateInterface(menu)
    ReleaseModels()
    InitLevel("level1")
    StartLevel()
    playing = true
  end,
  -- The level's script saw the last checkpoint.
  level_done = function()
    if playing then
      LeaveLevel()
    end
  end,
  -- The program is shutting down: the models go back.
  release_all = function()
    running = false
    if intro then
      Release(intro)
      intro = nil
    end
    if menu then
      Release(menu)
      menu = nil
    end
    for _, model in ipairs(models) do
      Release(model)
    end
    models = {}
  end,
  video_end = end_intro,
  any_key = end_intro,
  -- An action and its state, "1" when pressed.
  key_action = function(action, state)
    if state == "1" then
      if playing and action == "menu" then
        LeaveLevel()
      else
        end_intro()
      end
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
  for _, model in ipairs(models) do
    DrawDynamicObject(model)
  end
  if running then
    Update()
  end
end
