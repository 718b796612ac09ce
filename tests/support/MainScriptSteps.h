#pragma once

// The first lines of an end-to-end test's main script: a log of its steps
// in main.txt (note), a wait in game time (wait) and a look for the files
// the test writes to steer it (given).
inline constexpr const char* kMainScriptSteps = R"(
local out = io.open('main.txt', 'w')
local function note(text) out:write(text, '\n') out:flush() end
local function wait(seconds)
  local t = 0
  while t < seconds do Update() t = t + GetDeltaTime() end
end
local function given(name)
  local f = io.open(name)
  if f then f:close() return true end
  return false
end
)";
