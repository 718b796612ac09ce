// The text files of the game data's start-up load on arbitrary bytes; the
// first byte picks the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "game/CPGameData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is needed to choose the file, and an empty input has none.
    if (size == 0) return 0;
    static const char* const files[] = {"Data/w_info.dat", "Data/m_info.dat",  "Data/b_info.dat",  "Data/sw_info.dat",
                                        "Data/e_info.dat", "Data/a_info.dat",  "Data/d_info.dat",  "Data/strings.txt",
                                        "Data/shop.dat",   "Data/player.dat", "Data/coeff.dat"};
    // A first byte of 13 gives 13 % 11 = 2, which is Data/b_info.dat, and the remaining bytes
    // become its contents.
    const char* file = files[data[0] % (sizeof files / sizeof files[0])];
    fuzz::InScratchFolder scratch;
    fuzz::WriteInput(file, data + 1, size - 1);
    {
        CPGameData game;
        game.Load();
        // However many scores were read, the table must end with exactly kScoreCount entries.
        if (game.highScores.size() != CPGameData::kScoreCount) std::abort();
        game.GetCarPrice(game.shopCar);
        for (const CarConfig& preset : game.shopPresets) game.GetCarPrice(preset);
    }
    // The scratch folder persists across inputs, so the file is removed to keep its bytes from
    // being loaded by a later input that picks another file.
    std::remove(file);
    return 0;
}
