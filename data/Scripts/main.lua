-- The main script: runs for the whole game, one frame per Update. It plays
-- the intro, then shows one screen at a time over the demo scene and runs
-- the game: a new or loaded game opens the shop, the shop the missions, a
-- mission its level. A mission won goes back to the shop (after the last
-- one, to the score table first); one lost (the car destroyed, or the time
-- run out) ends the game at the score table.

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

local function ReleaseModels()
  for _, model in ipairs(models) do
    Release(model)
  end
  models = {}
end

-- The screens over the scene, one at a time, each with its own script that
-- draws it and answers its buttons: "mainmenu", "options", "keys", "saves",
-- "scores", "shop" and "missions". Each is made once and kept.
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

-- Whether a game is under way: begun or loaded, and not over. The main
-- menu's Continue goes back to its shop.
local underway = false

-- The main menu's column closes up without Continue: the title and New
-- game, above it, come down a row into its place. Where they stand as laid
-- out, read when the menu is first shown.
local kMenuRow = 54
local menuPlaces = nil

local function PlaceMainMenu(menu, drop)
  if not menuPlaces then
    menuPlaces = {windows = {}, texts = {}}
    for _, name in ipairs({"banner", "new"}) do
      menuPlaces.windows[name] = {GetWindowPosition(menu, name)}
    end
    for _, name in ipairs({"title", "new"}) do
      menuPlaces.texts[name] = {GetTextPosition(menu, name)}
    end
  end
  for name, at in pairs(menuPlaces.windows) do
    SetWindowPosition(menu, name, at[1], at[2] + drop)
  end
  for name, at in pairs(menuPlaces.texts) do
    SetTextPosition(menu, name, at[1], at[2] + drop)
  end
  SetText(menu, "title", GetString("menu_title"))
  SetText(menu, "new", GetString("menu_new"))
end

local function ShowMainMenu()
  Show("mainmenu")
  local menu = faces.mainmenu
  SetWindowVisible(menu, "continue", underway)
  PlaceMainMenu(menu, underway and 0 or kMenuRow)
  UpdateInterfaceBuffers(menu)
  SetText(menu, "continue", underway and GetString("menu_continue") or "")
end

-- The shop. How it was reached decides what it does first (see shop.lua):
-- "new", "loaded", "won" and "left" take the car as it is now, "won" also
-- autosaves; "back" (from its own save slots or the missions) keeps the
-- shop's car as the player left it.
local function ShowShop(how)
  Show("shop")
  SendCommandByName("shop", "shop_open", how)
end

-- The save slots, for loading (from the main menu) or for saving (from the
-- shop), and the screen they go back to.
local savesFrom = "mainmenu"
local function ShowSaves(mode, from)
  savesFrom = from
  Show("saves")
  SendCommandByName("saves", "saves_mode", mode)
end

-- The score table; with a score, the game is over (won when how is "won",
-- else lost) and the score may take its place in the table.
local function ShowScores(score, how)
  Show("scores")
  if score then
    SendCommandByName("scores", "scores_enter", tostring(score) .. "," .. (how or "lost"))
  else
    SendCommandByName("scores", "scores_show", "")
  end
end

-- The mission in play: its number (from 0), whether it is the last one,
-- and, once it is lost, the seconds left before the level goes.
local playing = false
local mission = 0
-- The first mission not yet won, kept here while a level runs: the game's
-- current mission is then the mission being played (the display's
-- first-mission rules go by it), and in the menus the one reached.
local reached = 0
local lastMission = false
local losing = nil
-- Set while the score table shows after the last mission was won: the
-- game goes on in the shop from there, not in the main menu.
local complete = false
-- The in-game display, made at the first mission and kept; its own script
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
    -- The menus' music, at the options' music volume, until a mission.
    PlayMusic("menu.wav")
  end
end

-- The mission's level loaded with its enemies and started, the mission
-- the game's current one while it is played, its display shown before the
-- start, whose first words go to its script; then the level's script hears
-- which mission it runs.
local function StartMission(number, level, file, last)
  HideScreens()
  ReleaseModels()
  reached = GetCurrentMission()
  SetCurrentMission(number)
  InitLevel(level)
  LoadMissionInfo(file)
  if not hud then
    hud = CreateInterface("gamemenu", 0)
  end
  ActivateInterface(hud)
  PlayMusic("level.wav")
  StartLevel()
  SendCommandByName("level", "mission", tostring(number))
  playing = true
  mission = number
  lastMission = last
  losing = nil
end

-- Out of the level, and a frame later the scene: the level's own updates
-- of this frame have run by then, and no level loads in the frame that
-- stopped one. The menus offer the mission reached again.
local function LeaveLevel()
  playing = false
  losing = nil
  DeactivateInterface(hud)
  StopLevel()
  DeleteLevel()
  SetCurrentMission(reached)
  PlayMusic("menu.wav")
  Update()
  show_models()
end

local function MissionWon()
  local first = mission == reached
  if first then
    reached = mission + 1
  end
  LeaveLevel()
  if first and lastMission then
    -- The whole game done: the shop autosaves when the table is left.
    complete = true
    ShowScores(GetScore(), "won")
  else
    ShowShop("won")
  end
end

-- The car destroyed or the time run out: the wreck burns a little while,
-- then the game is over.
local function MissionLost()
  if playing and not losing then
    losing = 2.5
  end
end

-- Back from a screen (its Back button or Esc): the keys to the options,
-- the missions and the slots opened from the shop to the shop, the table
-- after the last mission won to the shop, the rest to the main menu.
local function Back()
  if shown == "keys" then
    Show("options")
  elseif shown == "missions" or (shown == "saves" and savesFrom == "shop") then
    ShowShop("back")
  elseif shown == "scores" and complete then
    complete = false
    ShowShop("won")
  elseif shown and shown ~= "mainmenu" then
    ShowMainMenu()
  end
end

local handlers = {
  -- A new game: the car of player.dat, the starting money, the first
  -- mission, no score; the difficulty the options chose.
  menu_new = function()
    SetDifficult(GetDifficulty())
    InitPlayer()
    SetMoney(2000)
    SetKills(0)
    SetCurrentMission(0)
    underway = true
    ShowShop("new")
  end,
  menu_continue = function()
    if underway then
      ShowShop("back")
    end
  end,
  menu_load = function()
    ShowSaves("load", "mainmenu")
  end,
  menu_options = function()
    Show("options")
  end,
  menu_keys = function()
    Show("keys")
  end,
  menu_scores = function()
    ShowScores()
  end,
  menu_back = Back,
  -- The saves' script loaded a slot: the game goes on in the shop.
  game_loaded = function(slot)
    underway = true
    ShowShop("loaded")
  end,
  -- The shop's buttons: its car is committed by then.
  shop_save = function()
    ShowSaves("save", "shop")
  end,
  shop_go = function()
    Show("missions")
  end,
  -- A mission chosen: its number, level, mission file and "1" for the last.
  play_mission = function(number, level, file, last)
    if not playing then
      StartMission(tonumber(number) or 0, level, file, last == "1")
    end
  end,
  -- The level's script saw the mission won: its last stage's fight over.
  level_done = function()
    if playing and not losing then
      MissionWon()
    end
  end,
  mission_lost = MissionLost,
  player_dead = MissionLost,
  -- The program is shutting down: the models and screens go back.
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
    ReleaseModels()
  end,
  video_end = end_intro,
  any_key = end_intro,
  -- An action and its state, "1" when pressed. Esc leaves a mission for the
  -- shop, unsaved; on a screen it goes back. The score table answers its
  -- own keys while a name is typed.
  key_action = function(action, state)
    if state ~= "1" then
      return
    end
    if intro then
      end_intro()
    elseif action == "menu" then
      if playing then
        if not losing then
          LeaveLevel()
          ShowShop("left")
        end
      elseif shown ~= "scores" then
        Back()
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
  if losing then
    losing = losing - GetDeltaTime()
    if losing <= 0 then
      LeaveLevel()
      underway = false
      ShowScores(GetScore())
    end
  end
  for _, model in ipairs(models) do
    DrawDynamicObject(model)
  end
  if running then
    Update()
  end
end
