#pragma once
#include <string>
#include <vector>

// One command posted to a script: its name and its parameters.
struct ScriptCommand {
    std::string name;
    std::vector<std::string> params;
};

// Quotes a parameter text that holds "," or a double quote, so that a
// receiver splitting the parameter text at "," gets it back whole.
std::string QuoteScriptParam(const std::string& param);
