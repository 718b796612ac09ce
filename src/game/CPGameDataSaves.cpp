// The save games: thirteen slots, one scrambled file each, holding the
// progress between missions behind a description for the load menu.
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

#include "core/CPLog.h"
#include "core/TruncToInt.h"
#include "files/CPFileReader.h"
#include "files/CPFileWriter.h"
#include "files/StringUtils.h"
#include "game/CPGameData.h"

namespace {

const char* const kSavesFolder = "DATA\\Saves";

// A text of a save is shorter than this; a longer length marks a damaged file.
constexpr std::size_t kMaxSaveText = 4096;

// What one save file holds, in file order.
struct SavedGame {
    std::string description;
    std::int32_t money = 0;
    std::int32_t mission = 0;
    CarConfig car;  // the driven car: items, super weapon count, mine, upgrades
    std::int32_t score = 0;
    std::int32_t difficult = 0;
};

std::string SlotPath(int slot)
{
    return std::string(kSavesFolder) + "\\save" + std::to_string(slot) + ".sav";
}

void WriteSavedGame(const SavedGame& save, CPFileWriter& writer)
{
    const CarConfig& car = save.car;
    writer.WriteString(save.description);
    writer.WriteInt(save.money);
    writer.WriteInt(save.mission);
    for (const std::string& weapon : car.weapons) writer.WriteString(weapon);
    for (const std::string& item : car.equipment) writer.WriteString(item);
    writer.WriteString(car.bumper);
    writer.WriteString(car.engine);
    writer.WriteString(car.armour);
    writer.WriteString(car.superWeapon);
    writer.WriteInt(car.superWeaponCount);
    writer.WriteString(car.mine);
    writer.WriteInt(save.score);
    writer.WriteInt(save.difficult);
    for (std::int32_t level : car.upgradeLevels) writer.WriteInt(level);
}

// The whole file into a fresh record: every field within the data, every
// text short, nothing after the last field. False for anything else.
bool ReadSavedGame(CPFileReader& reader, SavedGame& save)
{
    bool textsFit = true;
    auto text = [&](std::string& out) {
        const std::size_t before = reader.GetPosition();
        out = reader.ReadString();
        if (reader.GetPosition() - before >= 4 + kMaxSaveText) textsFit = false;
    };
    CarConfig& car = save.car;
    text(save.description);
    save.money = reader.ReadInt();
    save.mission = reader.ReadInt();
    for (std::string& weapon : car.weapons) text(weapon);
    for (std::string& item : car.equipment) text(item);
    text(car.bumper);
    text(car.engine);
    text(car.armour);
    text(car.superWeapon);
    car.superWeaponCount = reader.ReadInt();
    text(car.mine);
    save.score = reader.ReadInt();
    save.difficult = reader.ReadInt();
    for (std::int32_t& level : car.upgradeLevels) level = reader.ReadInt();
    return textsFit && !reader.IsOverrun() && reader.GetRemaining() == 0;
}

// A text cut to what a save holds, at a character boundary.
std::string FitSaveText(std::string text)
{
    if (text.size() < kMaxSaveText) return text;
    std::size_t end = kMaxSaveText - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

bool SaveTextsFit(const SavedGame& save)
{
    const CarConfig& car = save.car;
    for (const std::string* text : {&save.description, &car.weapons[0], &car.weapons[1], &car.weapons[2],
                                    &car.equipment[0], &car.equipment[1], &car.bumper, &car.engine, &car.armour,
                                    &car.superWeapon, &car.mine})
        if (text->size() >= kMaxSaveText) return false;
    return true;
}

// The slot a script's file name stands for; 0, logged, for any other name:
// a name is never joined to the folder as it stands.
int SlotOfScriptName(const std::string& fileName)
{
    const int slot = CPGameData::SaveSlotOfName(fileName);
    if (!slot)
        GetLog()->Write(kLogWarning, "A save named \"%s\" is refused: saves are save1.sav to save13.sav\n",
                        fileName.c_str());
    return slot;
}

}  // namespace

int CPGameData::SaveSlotOfName(std::string_view fileName)
{
    const std::string name = ToLowerCopy(fileName);
    // "save" + 1 or 2 digits + ".sav"
    if (name.size() < 9 || name.size() > 10 || name.compare(0, 4, "save") != 0 ||
        name.compare(name.size() - 4, 4, ".sav") != 0)
        return 0;
    const std::string_view digits = std::string_view(name).substr(4, name.size() - 8);
    if (digits[0] == '0') return 0;
    int slot = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        slot = slot * 10 + (c - '0');
    }
    return slot <= kSaveSlots ? slot : 0;
}

std::string CPGameData::MakeSaveDescription(const std::string& fileName, std::time_t now)
{
    // Exactly this name, letter case included: the autosave's own.
    if (fileName == "save13.sav") return FitSaveText(GetText("autosave"));
    static const char* const kPlanets[] = {"moon",    "mars",    "mars",   "jupiter", "jupiter", "neptune",
                                           "neptune", "saturn", "saturn", "venus",   "venus"};
    const std::int32_t m = currentMission;
    const bool known = m >= 0 && m < static_cast<std::int32_t>(std::size(kPlanets));
    std::string text = GetText("mission") + " " + std::to_string(m) + ": " +
                       (known ? GetText(kPlanets[m]) : std::string());
    std::tm local{};
    if (localtime_r(&now, &local)) {
        char when[64];
        std::snprintf(when, sizeof when, " - %02d:%02d, %02d/%02d/%d", local.tm_hour, local.tm_min, local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900);
        text += when;
    }
    return FitSaveText(std::move(text));
}

bool CPGameData::SaveGame(const std::string& fileName)
{
    const int slot = SlotOfScriptName(fileName);
    if (!slot) return false;
    SavedGame save;
    save.description = MakeSaveDescription(fileName, std::time(nullptr));
    save.money = TruncToInt(money);
    save.mission = currentMission;
    save.car = currentCar;
    save.score = score;
    save.difficult = difficult ? 1 : 0;
    const std::string path = SlotPath(slot);
    // A save the loader would refuse is not written over a good one.
    if (!SaveTextsFit(save)) {
        GetLog()->Write(kLogError, "%s was not saved: an item name of the car is too long\n", path.c_str());
        return false;
    }
    if (!CPFileWriter::MakeFolder(kSavesFolder)) {
        GetLog()->Write(kLogError, "%s was not saved: the folder %s cannot be made\n", path.c_str(), kSavesFolder);
        return false;
    }
    CPFileWriter writer(path, true);
    WriteSavedGame(save, writer);
    if (FAILED(writer.Save())) {
        GetLog()->Write(kLogError, "%s could not be written; the slot keeps what it held\n", path.c_str());
        return false;
    }
    return true;
}

bool CPGameData::LoadGame(const std::string& fileName)
{
    const int slot = SlotOfScriptName(fileName);
    if (!slot) return false;
    const std::string path = SlotPath(slot);
    CPFileReader reader(path, true);
    if (FAILED(reader.Load())) {
        GetLog()->Write(kLogWarning, "%s could not be read; the game stays as it was\n", path.c_str());
        return false;
    }
    SavedGame save;
    if (!ReadSavedGame(reader, save)) {
        GetLog()->Write(kLogWarning, "%s is damaged; the game stays as it was\n", path.c_str());
        return false;
    }
    money = static_cast<float>(save.money);
    currentMission = save.mission;
    currentCar = save.car;
    score = save.score;
    difficult = save.difficult == 1;
    LoadCoefficients();  // they follow the difficult flag
    return true;
}

std::string CPGameData::GetSaveDescription(int slot)
{
    if (slot < 1 || slot > kSaveSlots) return {};
    CPFileReader reader(SlotPath(slot), true);
    if (FAILED(reader.Load())) return {};
    SavedGame save;
    if (!ReadSavedGame(reader, save)) return GetText("save_damaged");
    return save.description;
}
