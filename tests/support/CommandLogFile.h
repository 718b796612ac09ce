#pragma once
#include <sstream>
#include <string>
#include <vector>

// A script for the real program that writes the commands it is told, of
// those named in commands (a Lua table's fields, "damage = true, ..."), to
// the file, one "command param,param" line each; of "change_money", told
// every frame for the car's income, only new amounts. It gives back the
// object it is handed when that is taken away, and ends at "release_all".
inline std::string CommandLogFile(const char* file, const char* commands)
{
    return std::string("local out = io.open('") + file + "', 'w')\n" + "local wanted = {" + commands + "}\n" +
           R"(local held, money = nil, nil
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local params = {GetCurrentParams(globalObject)}
    local line = command .. ' ' .. table.concat(params, ',')
    if wanted[command] and (command ~= 'change_money' or line ~= money) then
      out:write(line, '\n')
      out:flush()
      if command == 'change_money' then money = line end
    end
    if command == 'add_object' then
      held = StringToPointer(params[1])
    elseif command == 'delete_object' and held then
      Release(held)
      held = nil
    elseif command == 'release_all' then
      running = false
    end
  end
  if running then Update() end
end
if held then Release(held) end
out:close()
)";
}

// The amounts of money a log of this form has been told, in order: the one
// a level starts with ("set_money") and each change ("change_money").
inline std::vector<double> Money(const std::string& log)
{
    std::vector<double> amounts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* command : {"set_money ", "change_money "})
            if (line.rfind(command, 0) == 0) amounts.push_back(std::stod(line.substr(std::string(command).size())));
    return amounts;
}
