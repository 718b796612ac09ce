#pragma once
// A save game read back with the game's own reader, field by field, for the
// end-to-end tests that look at what the game wrote, and written as the
// game writes it for those that hand the game a save.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/CPFileReader.h"
#include "files/CPFileWriter.h"
#include "files/CPScramble.h"

struct SaveFile {
    bool read = false;  // whole, nothing left over
    std::string description;
    std::int32_t money = 0, mission = 0;
    // The car: weapons 1 to 3, equipment 1 and 2, bumper, engine, armour,
    // super weapon, its charges (as text), mine.
    std::vector<std::string> car;
    std::int32_t score = 0, difficult = 0;
    std::vector<std::int32_t> upgrades;
};

// path as the game names it, "Data\\Saves\\save1.sav", from the working folder.
inline SaveFile ReadSaveFile(const std::string& path)
{
    SaveFile save;
    CPFileReader reader(path, true);
    if (FAILED(reader.Load())) return save;
    save.description = reader.ReadString();
    save.money = reader.ReadInt();
    save.mission = reader.ReadInt();
    for (int i = 0; i < 9; ++i) save.car.push_back(reader.ReadString());
    save.car.push_back(std::to_string(reader.ReadInt()));
    save.car.push_back(reader.ReadString());
    save.score = reader.ReadInt();
    save.difficult = reader.ReadInt();
    for (int i = 0; i < 3; ++i) save.upgrades.push_back(reader.ReadInt());
    save.read = !reader.IsOverrun() && reader.GetRemaining() == 0;
    return save;
}

// The bytes of a save as they stand on disk, scrambled; a car of fewer than
// eleven fields is filled with empty items and no charges.
inline std::vector<std::uint8_t> SaveFileBytes(const SaveFile& save)
{
    CPFileWriter writer("unused", false);
    writer.WriteString(save.description);
    writer.WriteInt(save.money);
    writer.WriteInt(save.mission);
    for (std::size_t i = 0; i < 11; ++i) {
        const std::string field = i < save.car.size() ? save.car[i] : std::string();
        if (i == 9) writer.WriteInt(std::atoi(field.c_str()));
        else writer.WriteString(field);
    }
    writer.WriteInt(save.score);
    writer.WriteInt(save.difficult);
    for (std::size_t i = 0; i < 3; ++i) writer.WriteInt(i < save.upgrades.size() ? save.upgrades[i] : 0);
    std::vector<std::uint8_t> bytes = writer.GetBytes();
    Scramble(bytes.data(), bytes.size());
    return bytes;
}
