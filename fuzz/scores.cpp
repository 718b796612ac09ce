// scores.dat on arbitrary layouts: the input is scrambled into the file
// as the game would have written it. A table that was taken saves and
// reads back the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzScratch.h"
#include "files/CPScramble.h"
#include "game/CPGameData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    Scramble(bytes.data(), bytes.size());
    fuzz::InScratchFolder scratch;
    fuzz::WriteInput("Data/scores.dat", bytes.data(), bytes.size());
    CPGameData game;
    if (!game.LoadScores()) return 0;
    if (game.highScores.size() != CPGameData::kScoreCount) std::abort();
    if (!game.SaveScores()) std::abort();
    CPGameData again;
    if (!again.LoadScores()) std::abort();
    for (int i = 0; i < CPGameData::kScoreCount; ++i)
        if (again.highScores[i].name != game.highScores[i].name || again.highScores[i].score != game.highScores[i].score)
            std::abort();
    return 0;
}
