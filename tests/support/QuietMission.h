#pragma once
#include <sstream>
#include <string>
#include <vector>

// A mission file's text with no enemies: each stage line sends 0 of them
// and, when seconds is given, adds that many seconds to the clock. The
// comments and the sources stay as they are.
inline std::string QuietMission(const std::string& mission, const std::string& seconds = "")
{
    std::istringstream lines(mission);
    std::string quiet;
    bool stages = true;
    for (std::string line; std::getline(lines, line);) {
        stages = stages && line != "sources";
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (stages && w.size() > 4 && line.rfind("//", 0) != 0) {
            if (!seconds.empty()) w[1] = seconds;
            w[2] = "0";
            line.clear();
            for (const std::string& word : w) line += (line.empty() ? "" : " ") + word;
        }
        quiet += line + "\n";
    }
    return quiet;
}
