#pragma once

// A script that logs every command it gets, as name(param|param);, in the
// order they arrive, in its global "log".
inline constexpr const char* kCommandLogScript = R"(
log = ''
while true do
  while SetNextCommand(globalObject) do
    local p = {GetCurrentParams(globalObject)}
    log = log .. GetCurrentCommand(globalObject) .. '(' .. table.concat(p, '|') .. ');'
  end
  Update()
end)";
