#pragma once
#include <string>

// Writes the default high-score table to <Data>/scores.dat, scrambled, as
// the game saves it; a table already there is the player's and stays.
// False when it cannot be written.
bool WriteDefaultScores(const std::string& dataDir);
