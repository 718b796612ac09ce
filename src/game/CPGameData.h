#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/CPStringMap.h"
#include "game/CarConfig.h"
#include "game/GameCatalogues.h"
#include "game/MissionInfo.h"

struct ScoreEntry {
    std::string name;
    std::int32_t score = 0;
};

// Whether the AI knows an enemy type; when it does and the type's
// prototype has no model yet, the model "<type>.rdf" is loaded for it.
bool PreloadEnemyModel(const std::string& kind);
// The AI task, which knows the enemy types, installs the preloader here.
// Until one is installed no type is known and no model is loaded.
using EnemyModelPreloader = bool (*)(const std::string& kind);
void SetEnemyModelPreloader(EnemyModelPreloader preloader);

// Everything the game keeps between levels and menus: the high scores, the
// shop's catalogues and presets, the car being fitted and the car being
// driven, the money, the current mission with its records, the texts, the
// difficulty coefficients, the score and the difficult flag. Scripts, the
// player and the level read and write the fields directly.
class RecordFaults;

class CPGameData {
public:
    static constexpr int kScoreCount = 12;
    // The longest name a high-score entry keeps, in bytes.
    static constexpr std::size_t kScoreNameLength = 64;

    CPGameData();
    virtual ~CPGameData();
    CPGameData(const CPGameData&) = delete;
    CPGameData& operator=(const CPGameData&) = delete;

    // The start-up load: coefficients, catalogues, the starting car, texts,
    // high scores and shop presets. A file that cannot be read leaves its
    // part as it was.
    void Load();

    void SetCarConfig(const CarConfig& config) { shopCar = config; }
    void CommitCarConfig() { currentCar = shopCar; }
    // money := value, and the menu is told.
    void SetMoney(float value);

    // The text of a key; a missing key is added with the empty text.
    const std::string& GetText(std::string_view key) { return texts[key]; }
    // Entry i of the high-score table, or null outside 0 to 11.
    ScoreEntry* GetScoreEntry(std::int32_t i);

    // The starting car from player.dat into both cars (a missing file
    // empties them).
    void LoadPlayer();
    // All 1.0 for the difficult game when the difficulty setting allows
    // it; else from coeff.dat, a line without a number keeping its value.
    void LoadCoefficients();
    // scores.dat, taken only when all twelve entries read whole.
    bool LoadScores();
    // scores.dat written whole or not at all; the table stays either way.
    bool SaveScores();
    // Makes room for a score: the index 0 to 11 where it belongs, the
    // entries below moved down one (the last lost), or -1 when it does not
    // enter. A score equal to an entry goes below it.
    std::int32_t MakeScoreSlot(std::int32_t score);

    // The save slots: the file "save<n>.sav" in Data\Saves for n = 1 to 13,
    // slot 13 the autosave.
    static constexpr int kSaveSlots = 13;
    // The slot a save's file name stands for: "save1.sav" to "save13.sav",
    // in any letter case, without leading zeros; 0 for any other name.
    static int SaveSlotOfName(std::string_view fileName);
    // Writes the progress (money, mission, the driven car, score, difficult
    // flag) behind a description into the named slot, whole or not at all;
    // the folder is made when missing. False, logged, when the name is no
    // slot or the file cannot be written (the old one then stays whole).
    bool SaveGame(const std::string& fileName);
    // Takes the progress from the named slot when its whole file reads as a
    // save, then reloads the coefficients; otherwise nothing changes and the
    // answer is false, logged.
    bool LoadGame(const std::string& fileName);
    // What the load menu shows for slot 1 to 13: the save's description, ""
    // when there is no file, the text of "save_damaged" when it is no save.
    std::string GetSaveDescription(int slot);
    // The description a save under this name gets at that time: the text of
    // "autosave" for exactly "save13.sav", else the mission, its planet and
    // the local date and time.
    std::string MakeSaveDescription(const std::string& fileName, std::time_t now);

    float GetCarPrice(const CarConfig& config) const;
    bool CanUpgradeAny() const;
    // slot is the player's current weapon slot, -1 without a weapon.
    bool CanUpgradeCurrentWeapon(std::int32_t slot) const;
    void UpgradeWeapon(std::int32_t slot);

    // Reads Data\Levels\<name> into the mission records and the enemy
    // sources; the sources take their positions from the level's points.
    void LoadMissionInfo(const std::string& name);
    void LoadMissionInfo(const std::string& name, const SourcePoints* points);
    // The mission file's text (LoadMissionInfo comes here).
    void ReadMissionInfo(std::string_view text, const SourcePoints* points, RecordFaults* faults = nullptr);

    // Mission record i (from 0); null outside the records.
    const CheckPointInfo* GetMissionRecord(std::int32_t i) const
    {
        return i >= 0 && static_cast<std::size_t>(i) < missionRecords.size() ? &missionRecords[static_cast<std::size_t>(i)]
                                                                             : nullptr;
    }

    // The text files of Load, from their text (Load comes here); the
    // readers of record files answer how many records they read, and
    // count in faults the lines that do not read as one.
    std::size_t ReadStrings(std::string_view text, RecordFaults* faults = nullptr);
    std::size_t ReadShop(std::string_view text, RecordFaults* faults = nullptr);
    void ReadPlayer(std::string_view text, RecordFaults* faults = nullptr);
    void ReadCoefficients(std::string_view text, RecordFaults* faults = nullptr);
    // The unscrambled bytes that SaveScores writes.
    std::vector<std::uint8_t> FormatScores() const;

    // A catalogue's record of that name; null when the catalogue lacks it.
    const MineInfo* FindMine(std::string_view name) const { return mines.Find(name); }
    const BumperInfo* FindBumper(std::string_view name) const { return bumpers.Find(name); }
    const EquipmentInfo* FindEquipment(std::string_view name) const { return equipment.Find(name); }
    const ArmorInfo* FindArmor(std::string_view name) const { return armour.Find(name); }
    const EngineInfo* FindEngine(std::string_view name) const { return engines.Find(name); }

    friend CPGameData* GetGameData();

    std::vector<ScoreEntry> highScores;
    CPCatalogue<WeaponInfo> weapons;
    CPCatalogue<MineInfo> mines;
    CPCatalogue<SuperWeaponInfo> superWeapons;
    CPCatalogue<BumperInfo> bumpers;
    CPCatalogue<EquipmentInfo> equipment;
    CPCatalogue<ArmorInfo> armour;
    CPCatalogue<EngineInfo> engines;
    CarConfig shopCar;
    CarConfig currentCar;
    float money = 0;
    std::vector<CheckPointInfo> missionRecords;
    CPStringMap<std::vector<EnemySource>> enemySources{100};
    CPStringMap<std::string> texts{100};
    // The mission being played, or in the menus the one offered (the first
    // not yet won), from 0.
    std::int32_t currentMission = 0;
    std::vector<CarConfig> shopPresets;
    // Lines 1 to 4 of coeff.dat; 1.0 until a file says otherwise.
    float enemyHealthCoefficient = 1.0f;
    float playerDamageCoefficient = 1.0f;
    float bonusChanceCoefficient = 1.0f;
    float levelTimeCoefficient = 1.0f;
    std::int32_t score = 0;  // also the kills counter of SetKills
    bool difficult = false;

private:
    static CPGameData* s_instance;
};

CPGameData* GetGameData();

// Posts a command to the in-game display's script "gamemenu".
void SendToMenu(const char* command, const std::string& params);
