-- The save slots' script: started when its interface is shown, it draws
-- the interface every frame and lists the thirteen slots. The main script
-- says whether the player loads (from the main menu) or saves (from the
-- shop) ("saves_mode"). A loaded game goes on in the shop; slot 13 is the
-- autosave's, written by the shop, and not saved into by hand.

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil
local slots = 13
local autosave = 13
-- "load" or "save".
local mode = "load"
-- The slots' descriptions: "" for an empty slot.
local descriptions = {}

-- The demo's missions, as many as the missions screen lists.
local kMissions = 11

-- A save's description counts its mission from 0 ("Mission 0: ..."), as
-- the save file keeps it; the missions screen counts from 1, and so does
-- what this screen shows. A game saved after the last mission was won
-- has gone past the missions (its description names no world): it reads
-- "Game won" and the time of the save.
local function Described(text)
  local prefix = GetString("mission") .. " "
  if string.sub(text, 1, string.len(prefix)) == prefix then
    local number, rest = string.match(string.sub(text, string.len(prefix) + 1), "^(%d+)(:.*)$")
    if number and tonumber(number) >= kMissions then
      return GetString("save_game_won") .. " " .. (string.match(rest, "^:%s*(.*)$") or "")
    elseif number then
      return prefix .. (tonumber(number) + 1) .. rest
    end
  end
  return text
end

local function show()
  local count
  count, descriptions = GetSaves()
  for i = 1, slots do
    local text = descriptions[i] or ""
    if text == "" then
      text = GetString("save_empty")
    end
    SetText(face, "slot" .. i, Described(text))
  end
end

local function hint(key)
  SetTextString(face, "hint", key)
end

local function choose(slot)
  local file = "save" .. slot .. ".sav"
  if mode == "load" then
    if descriptions[slot] == "" then
      hint("load_empty")
    elseif LoadGame(file) then
      SendCommandByName("main", "game_loaded", tostring(slot))
    else
      -- Damaged: the game stays as it was.
      hint("load_failed")
    end
  elseif slot == autosave then
    hint("save_autosave_slot")
  elseif SaveGame(file) then
    show()
    hint("save_done")
  else
    hint("save_failed")
  end
end

local buttons = {
  back = function()
    SendCommandByName("main", "menu_back", "")
  end,
}
for i = 1, slots do
  buttons["slot" .. i] = function()
    choose(i)
  end
end

local handlers = {
  add_object = function(handle)
    face = StringToPointer(handle)
    -- The backdrop takes no mouse: the buttons over it do.
    LockButton(face, "panel")
  end,
  delete_object = function(handle)
    if face then
      Release(StringToPointer(handle))
      face = nil
    end
  end,
  saves_mode = function(which)
    mode = which
    if face then
      if mode == "save" then
        SetTextString(face, "title", "saves_save_title")
      else
        SetTextString(face, "title", "saves_load_title")
      end
      SetText(face, "hint", "")
      show()
    end
  end,
  button = function(name)
    local action = buttons[name]
    if action and face then
      PlaySpecialSound("click")
      action()
    end
  end,
  -- Shutting down while shown: the interface's hold goes back.
  release_all = function()
    running = false
    if face then
      Release(face)
      face = nil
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
  if face then
    UpdateInterface(face)
  end
  if running then
    Update()
  end
end
