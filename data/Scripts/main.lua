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

-- The screens over the scene, one at a time: the main menu ("mainmenu"),
-- the options, the keys and the save slots. Each is made once and kept;
-- its own script draws it and answers its buttons.
local faces = {}
local shown = nil

local function Show(name)
  if shown then
    DeactivateInterface(faces[shown])
  end
  if not faces[name] then
    faces[name] = CreateInterface(name, 0)
  end
  shown = name
  ActivateInterface(faces[name])
end

local function HideScreens()
  if shown then
    DeactivateInterface(faces[shown])
    shown = nil
  end
end

-- Whether a game was started or loaded: there is progress to save.
local underway = false

-- The main menu, with its Save button once a game is under way and a line
-- of news below. "Play" starts the first level.
local function ShowMainMenu(hint)
  Show("mainmenu")
  local menu = faces.mainmenu
  SetWindowVisible(menu, "save", underway)
  UpdateInterfaceBuffers(menu)
  SetText(menu, "save", underway and GetString("menu_save") or "")
  SetText(menu, "hint", hint or "")
end

-- The save slots, for loading or for saving.
local function ShowSaves(mode)
  Show("saves")
  SendCommandByName("saves", "saves_mode", mode)
end

-- Whether a level is being played.
local playing = false
-- The in-game display, made at the first level and kept; its own script
-- (gamemenu.lua) fills it while it is shown.
local hud = nil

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
local function LeaveLevel(hint)
  playing = false
  DeactivateInterface(hud)
  StopLevel()
  DeleteLevel()
  Update()
  show_models()
  ShowMainMenu(hint)
end

-- Back from a screen over the main menu: the keys go back to the options.
local function Back()
  if shown == "keys" then
    Show("options")
  elseif shown and shown ~= "mainmenu" then
    ShowMainMenu()
  end
end

local handlers = {
  menu_play = function()
    if playing then
      return
    end
    HideScreens()
    ReleaseModels()
    InitLevel("level1")
    -- The mission after the level: its sources stand at the level's points.
    LoadMissionInfo("level1.mis")
    -- Shown before the start, whose first words go to its script.
    if not hud then
      hud = CreateInterface("gamemenu", 0)
    end
    ActivateInterface(hud)
    StartLevel()
    playing = true
    underway = true
  end,
  menu_load = function()
    ShowSaves("load")
  end,
  menu_save = function()
    ShowSaves("save")
  end,
  menu_options = function()
    Show("options")
  end,
  menu_keys = function()
    Show("keys")
  end,
  menu_back = Back,
  -- The saves' script loaded a slot.
  game_loaded = function(slot)
    underway = true
    ShowMainMenu(GetString("game_loaded") .. " " .. slot)
  end,
  -- The level's script saw the last checkpoint: the progress goes to the
  -- autosave's slot.
  level_done = function()
    if playing then
      SaveGame("save13.sav")
      LeaveLevel(GetString("level_autosaved"))
    end
  end,
  -- The program is shutting down: the models go back.
  release_all = function()
    running = false
    if intro then
      Release(intro)
      intro = nil
    end
    for _, face in pairs(faces) do
      Release(face)
    end
    faces = {}
    if hud then
      Release(hud)
      hud = nil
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
      elseif action == "menu" and not intro then
        Back()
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
