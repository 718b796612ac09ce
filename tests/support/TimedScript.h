#pragma once
#include <string>

// A script for the real program that holds the object it is handed (its
// level, its car) and, once, that many seconds after it was handed, runs
// action, which sees the object as "held". It gives the object back when it
// is taken away and ends at "release_all".
inline std::string TimedScript(const char* seconds, const std::string& action)
{
    return std::string(R"(
local held = nil
local t = 0
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "add_object" then
      held = StringToPointer(GetCurrentParams(globalObject))
      t = 0
    elseif command == "delete_object" and held then
      Release(held)
      held = nil
    elseif command == "release_all" then
      running = false
      if held then Release(held) end
    end
  end
  t = t + GetDeltaTime()
  if held and t > )") + seconds + R"( and t < 100 then
    t = 100
    )" + action + R"(
  end
  if running then Update() end
end
)";
}
