// A save game as the load menu and LoadGame meet it. The first byte picks
// how the rest reaches the file: scrambled as the game writes saves (so the
// fields are the input's own bytes), or as it stands. A save that loads
// lists with its description, saves again and reads back the same; one
// that does not changes nothing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "files/CPScramble.h"
#include "game/CPGameData.h"

namespace {

bool SameProgress(const CPGameData& a, const CPGameData& b)
{
    const CarConfig& x = a.currentCar;
    const CarConfig& y = b.currentCar;
    return a.money == b.money && a.currentMission == b.currentMission && a.score == b.score &&
           a.difficult == b.difficult && x.weapons == y.weapons && x.equipment == y.equipment &&
           x.bumper == y.bumper && x.engine == y.engine && x.armour == y.armour &&
           x.superWeapon == y.superWeapon && x.superWeaponCount == y.superWeaponCount && x.mine == y.mine &&
           x.upgradeLevels == y.upgradeLevels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) Scramble(bytes.data(), bytes.size());
    fuzz::InScratchFolder scratch;
    static const bool folder = std::filesystem::create_directories("Data/Saves");
    (void)folder;
    fuzz::WriteInput("Data/Saves/save5.sav", bytes.data(), bytes.size());

    CPGameData game;
    // Longer than any description a save holds, so it cannot be mistaken for one.
    const std::string damaged(5000, '!');
    game.texts["save_damaged"] = damaged;
    game.money = 17;
    game.currentCar.weapons[0] = "before";
    const std::string description = game.GetSaveDescription(5);
    if (!game.LoadGame("save5.sav")) {
        if (game.money != 17 || game.currentCar.weapons[0] != "before") std::abort();
        if (description != damaged) std::abort();
        return 0;
    }
    // Listed as damaged yet loaded: the list and the loader disagree.
    if (description == damaged) std::abort();
    if (!game.SaveGame("save6.sav")) std::abort();
    CPGameData again;
    if (!again.LoadGame("save6.sav") || !SameProgress(game, again)) std::abort();
    return 0;
}
