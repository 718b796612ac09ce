-- The score table's script: started when its interface is shown, it draws
-- the interface every frame and shows the twelve best scores. At the end
-- of a game the main script hands it the score ("scores_enter"): a score
-- that enters the table takes its place at once and the player types a
-- name into that row; Enter (or Esc, or Back) keeps it, and the table is
-- written. Esc or Back then goes back.

local running = true
-- The interface, held from its activation to its deactivation.
local face = nil
local rows = 12
-- The longest name the row shows.
local kNameLength = 20
-- The row being typed into: {index (from 0), score, name}, or nil.
local entry = nil

local function show()
  for i = 1, rows do
    local name, score = GetScoreLine(i - 1)
    if entry and entry.index == i - 1 then
      name, score = entry.name .. "_", entry.score
    end
    SetText(face, "name" .. i, name or "")
    SetText(face, "score" .. i, string.format("%06d", score or 0))
  end
  SetWindowVisible(face, "mark", entry ~= nil)
  if entry then
    local x = GetWindowPosition(face, "mark")
    local _, y = GetTextPosition(face, "name" .. (entry.index + 1))
    SetWindowPosition(face, "mark", x, y - 2)
  end
  UpdateInterfaceBuffers(face)
end

-- The name typed is kept; none keeps the table's word for a nameless
-- player.
local function keep()
  local name = entry.name
  if name == "" then
    name = "noname"
  end
  SetScoreLine(name, entry.score, entry.index)
  entry = nil
  if face then
    SetTextString(face, "hint", "scores_kept")
    show()
  end
end

local function back()
  if entry then
    keep()
  end
  SendCommandByName("main", "menu_back", "")
end

-- A character typed: letters and the like join the name, Backspace takes
-- the last one off, Enter and Esc keep it; without a name to type, Esc
-- goes back. Every interface script hears every character, so the table
-- heeds them only while it is the screen shown.
local function typed(code)
  if not face then
    return
  end
  code = tonumber(code) or 0
  if not entry then
    if code == 27 then
      back()
    end
    return
  end
  if code == 13 or code == 27 then
    keep()
  elseif code == 8 then
    entry.name = string.sub(entry.name, 1, -2)
    show()
  elseif code >= 32 and code < 127 and string.len(entry.name) < kNameLength then
    entry.name = entry.name .. GetChar(code)
    show()
  end
end

local handlers = {
  add_object = function(handle)
    face = StringToPointer(handle)
    -- The backdrop takes no mouse: the buttons over it do.
    LockButton(face, "panel")
    show()
  end,
  delete_object = function(handle)
    if face then
      Release(StringToPointer(handle))
      face = nil
    end
  end,
  scores_show = function()
    entry = nil
    if face then
      SetText(face, "hint", "")
      show()
    end
  end,
  -- The game is over with this score: "won" after the last mission, else
  -- lost.
  scores_enter = function(score, how)
    score = GetInt(tonumber(score) or 0)
    entry = nil
    local index = AddScore(score)
    if index >= 0 then
      entry = {index = index, score = score, name = ""}
    end
    if face then
      local over = how == "won" and "scores_game_won" or "scores_game_over"
      SetTextString(face, "hint", entry and "scores_type_name" or over)
      show()
    end
  end,
  key = typed,
  button = function(name)
    if name == "back" and face then
      PlaySpecialSound("click")
      back()
    end
  end,
  -- Shutting down while a name is typed: the score is kept as it stands.
  release_all = function()
    running = false
    if entry then
      keep()
    end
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
