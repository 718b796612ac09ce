/*
 * Fills the single game-data object at start-up and keeps the high-score table, car prices and
 * weapon upgrades. Load reads the coefficients first, then the seven catalogues, then the starting
 * car, the texts, the high scores and the shop presets, each record file through ReadRecordFile.
 * ReadRecordFile logs any file that cannot be read or holds no records, and the game goes on
 * without it. The constructor publishes the object through s_instance, which GetGameData returns.
 * Menu changes go out through SendToMenu to the "gamemenu" script.
 */
#include "game/CPGameData.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/TruncToInt.h"
#include "files/CPFileReader.h"
#include "files/CPFileWriter.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "game/CPLevel.h"
#include "game/DataFields.h"
#include "script/CPScriptManager.h"

// The most recently constructed object; the destructor clears it only while it still points at the
// object being destroyed.
CPGameData* CPGameData::s_instance = nullptr;

CPGameData* GetGameData()
{
    return CPGameData::s_instance;
}

void SendToMenu(const char* command, const std::string& params)
{
    // Without a script manager the command is dropped without a log.
    if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByName("gamemenu", command, params);
}

namespace {

const char* const kScoresFile = "Data\\scores.dat";

// The meaningful lines of a text: a file of values, one a line, that has
// none holds nothing the game can use.
std::size_t CountDataLines(std::string_view text)
{
    std::size_t count = 0;
    // ForEachDataLine decides what counts as a data line; player.dat and coeff.dat use this count
    // so that ReadRecordFile can warn when they hold nothing.
    ForEachDataLine(text, [&](const std::string&) { ++count; });
    return count;
}

// Reads a file of records, one a line; read (text, faults) answers how
// many it took. A file that cannot be read or yields none is named in one
// warning, and so is one with lines that do not read: the game goes on
// without them, as far as they do not read. False when the file cannot be
// read.
template <class F>
bool ReadRecordFile(const std::string& fileName, F&& read)
{
    CPFileReader reader(fileName, false);
    if (FAILED(reader.Load())) {
        GetLog()->Write(kLogWarning, "%s could not be read; the game goes on without it\n", fileName.c_str());
        return false;
    }
    RecordFaults faults(fileName);
    // A file with no records gets the no-records warning instead of its fault report, so its bad
    // lines are not listed separately.
    if (read(reader.GetText(), &faults) == 0) LogNoRecords(fileName);
    else faults.Report();
    return true;
}

// Twelve entries, each a name (length and bytes) and a score; no header.
void WriteScores(const std::vector<ScoreEntry>& table, CPFileWriter& writer)
{
    for (const ScoreEntry& entry : table) {
        writer.WriteString(entry.name);
        writer.WriteInt(entry.score);
    }
}

}  // namespace

CPGameData::CPGameData()
{
    s_instance = this;
    // Descending order matters: MakeScoreSlot assumes each entry is no lower than the one below
    // it.
    static const std::int32_t defaults[kScoreCount] = {4000, 3500, 3000, 2500, 2000, 1800,
                                                       1600, 1400, 1200, 1000, 500,  200};
    // The table holds kScoreCount entries even when scores.dat is absent, so GetScoreEntry and
    // MakeScoreSlot always find twelve.
    for (std::int32_t value : defaults) highScores.push_back({"PLAYER", value});
}

CPGameData::~CPGameData()
{
    if (s_instance == this) s_instance = nullptr;
}

void CPGameData::Load()
{
    score = 0;
    LoadCoefficients();
    ReadRecordFile("Data\\w_info.dat", [&](std::string_view text, RecordFaults* faults) { return ReadCatalogue(text, weapons, faults); });
    ReadRecordFile("Data\\m_info.dat", [&](std::string_view text, RecordFaults* faults) { return ReadCatalogue(text, mines, faults); });
    ReadRecordFile("Data\\b_info.dat", [&](std::string_view text, RecordFaults* faults) { return ReadCatalogue(text, bumpers, faults); });
    ReadRecordFile("Data\\sw_info.dat", [&](std::string_view text, RecordFaults* faults) { return ReadCatalogue(text, superWeapons, faults); });
    ReadRecordFile("Data\\e_info.dat", [&](std::string_view text, RecordFaults* faults) { return ReadCatalogue(text, equipment, faults); });
    ReadRecordFile("Data\\a_info.dat", [&](std::string_view text, RecordFaults* faults) { return ReadCatalogue(text, armour, faults); });
    ReadRecordFile("Data\\d_info.dat", [&](std::string_view text, RecordFaults* faults) { return ReadCatalogue(text, engines, faults); });
    // Comes after the catalogues because ReadPlayer's fault check looks every item name up in
    // them.
    LoadPlayer();
    ReadRecordFile("Data\\strings.txt", [&](std::string_view text, RecordFaults* faults) { return ReadStrings(text, faults); });
    LoadScores();
    ReadRecordFile("Data\\shop.dat", [&](std::string_view text, RecordFaults* faults) { return ReadShop(text, faults); });
}

void CPGameData::SetMoney(float value)
{
    money = value;
    char text[64];
    // "%f" gives six decimals, so 1500 is sent as "1500.000000".
    std::snprintf(text, sizeof text, "%f", value);
    SendToMenu("change_money", text);
}

ScoreEntry* CPGameData::GetScoreEntry(std::int32_t i)
{
    // Checks the vector's size as well as the constant, so a table shorter than twelve yields null
    // rather than an element past its end.
    if (i < 0 || i >= kScoreCount || static_cast<std::size_t>(i) >= highScores.size()) return nullptr;
    return &highScores[static_cast<std::size_t>(i)];
}

std::size_t CPGameData::ReadStrings(std::string_view text, RecordFaults* faults)
{
    std::size_t read = 0;
    ForEachDataLine(text, [&](const std::string& line) {
        const DataFields fields(line, "~");
        // A line without '~' or with an empty key is counted as a fault but still stored; a
        // repeated key overwrites the earlier text, and every line adds to the count.
        if (faults) faults->Add(line.find('~') != std::string::npos && !fields.Text(0).empty(), line);
        texts[fields.Text(0)] = fields.Text(1);
        ++read;
    });
    return read;
}

std::size_t CPGameData::ReadShop(std::string_view text, RecordFaults* faults)
{
    const std::size_t before = shopPresets.size();
    ForEachDataLine(text, [&](const std::string& line) {
        const DataFields f(line, ";");
        // Each preset line should have ten fields, with field 8 a number.
        if (faults) faults->Add(f.Reads(10, {8}), line);
        CarConfig preset;
        for (std::size_t i = 0; i < 3; ++i) preset.weapons[i] = f.Name(i);
        preset.equipment[0] = f.Name(3);
        preset.equipment[1] = f.Name(4);
        preset.bumper = f.Name(5);
        preset.engine = f.Name(6);
        preset.armour = f.Name(7);
        preset.superWeaponCount = f.Int(8);
        preset.mine = f.Name(9);
        // A preset gets the super weapon "super" only with a positive count, so a zero count
        // leaves it without one.
        if (preset.superWeaponCount > 0) preset.superWeapon = "super";
        shopPresets.push_back(std::move(preset));
    });
    // Only the presets added by this call are counted, because a repeated read appends to the
    // existing list.
    return shopPresets.size() - before;
}

void CPGameData::ReadPlayer(std::string_view text, RecordFaults* faults)
{
    // One value a line, in this order; a line the file lacks stays empty.
    CarConfig config;
    std::string* const names[] = {&config.weapons[0], &config.weapons[1], &config.weapons[2], &config.mine,
                                  &config.armour,     &config.bumper,     &config.engine,     &config.superWeapon};
    // Line order: 0 to 7 the names set through the names array, 8 the super weapon count, 9 and 10
    // the equipment, 11 to 13 the upgrade levels.
    std::string lines[14];
    CPLineReader reader(text.data(), text.size());
    std::size_t present = 0;
    for (std::string& line : lines) {
        // Lines the text lacks stay empty; present limits the fault check to lines that exist, so
        // a short file is not faulted for them.
        if (!reader.ReadLine(line)) break;
        ++present;
    }
    if (faults) {
        // Every line a value: a name of its catalogue (or "none"), or a number.
        auto known = [](const auto& catalogue, const std::string& line) {
            return line == "none" || catalogue.Find(line) != nullptr;
        };
        const bool names[] = {known(weapons, lines[0]),  known(weapons, lines[1]),      known(weapons, lines[2]),
                              known(mines, lines[3]),    known(armour, lines[4]),       known(bumpers, lines[5]),
                              known(engines, lines[6]),  known(superWeapons, lines[7]), known(equipment, lines[9]),
                              known(equipment, lines[10])};
        for (std::size_t i = 0; i < present; ++i) {
            const bool number = i == 8 || i >= 11;
            const std::size_t nameIndex = i < 8 ? i : i - 1;
            faults->Add(number ? RecordFaults::IsNumberField(lines[i]) : names[nameIndex], lines[i]);
        }
    }
    // "none" becomes the empty name, which GetCarPrice treats as no item.
    auto name = [](const std::string& line) { return line == "none" ? std::string() : line; };
    for (std::size_t i = 0; i < 8; ++i) *names[i] = name(lines[i]);
    config.superWeaponCount = ParseInt(lines[8]);
    config.equipment[0] = name(lines[9]);
    config.equipment[1] = name(lines[10]);
    for (std::size_t i = 0; i < 3; ++i) config.upgradeLevels[i] = ParseInt(lines[11 + i]);
    // The same configuration goes into both shopCar and currentCar.
    SetCarConfig(config);
    CommitCarConfig();
}

void CPGameData::LoadPlayer()
{
    // A missing file empties both cars.
    const bool read = ReadRecordFile("Data\\player.dat", [&](std::string_view text, RecordFaults* faults) {
        ReadPlayer(text, faults);
        return CountDataLines(text);
    });
    // With empty text every line stays empty, so both cars lose all their items; no faults are
    // collected.
    if (!read) ReadPlayer({});
}

void CPGameData::ReadCoefficients(std::string_view text, RecordFaults* faults)
{
    float* const coefficients[] = {&enemyHealthCoefficient, &playerDamageCoefficient, &bonusChanceCoefficient,
                                   &levelTimeCoefficient};
    CPLineReader reader(text.data(), text.size());
    std::string line;
    for (float* coefficient : coefficients) {
        if (!reader.ReadLine(line)) break;
        // Lines past the fourth are never read or checked, and a file with fewer lines leaves the
        // remaining coefficients unchanged.
        if (faults) faults->Add(RecordFaults::IsNumberField(line), line);
        ParseLeadingFloat(line, *coefficient);  // no number: the value stays
    }
}

void CPGameData::LoadCoefficients()
{
    // When the difficulty setting is nonzero and the difficult flag is set, all four coefficients
    // become 1.0 and coeff.dat is not read.
    if (difficulty != 0 && difficult) {
        enemyHealthCoefficient = playerDamageCoefficient = bonusChanceCoefficient = levelTimeCoefficient = 1.0f;
        return;
    }
    // LoadGame also calls this, so the file may be read again; a coefficient the file does not set
    // keeps its previous value.
    ReadRecordFile("Data\\coeff.dat", [&](std::string_view text, RecordFaults* faults) {
        ReadCoefficients(text, faults);
        return CountDataLines(text);
    });
}

bool CPGameData::LoadScores()
{
    CPFileReader reader(kScoresFile, true);
    if (FAILED(reader.Load())) return false;
    // Reads into a local table so that a damaged file leaves highScores untouched.
    std::vector<ScoreEntry> table(kScoreCount);
    for (ScoreEntry& entry : table) {
        entry.name = reader.ReadString();
        // A longer name is cut to kScoreNameLength bytes.
        CutAtCharacter(entry.name, kScoreNameLength);
        entry.score = reader.ReadInt();
    }
    // Part of a table would mix with the defaults: all twelve or nothing.
    if (reader.IsOverrun()) {
        GetLog()->Write(0, "%s is damaged; the high scores stay as they were\n", kScoresFile);
        return false;
    }
    highScores = std::move(table);
    return true;
}

std::vector<std::uint8_t> CPGameData::FormatScores() const
{
    // Produces the same bytes as SaveScores, returned instead of written to disk.
    CPFileWriter writer(kScoresFile, true);
    WriteScores(highScores, writer);
    return writer.GetBytes();
}

bool CPGameData::SaveScores()
{
    CPFileWriter writer(kScoresFile, true);
    WriteScores(highScores, writer);
    if (FAILED(writer.Save())) {
        GetLog()->Write(0, "%s could not be written; the high scores are kept until the next save\n",
                        kScoresFile);
        return false;
    }
    return true;
}

std::int32_t CPGameData::MakeScoreSlot(std::int32_t newScore)
{
    // The table must hold twelve entries in descending order. For example, 200 does not beat the
    // last entry (200) and gets -1. For 1700, entries 10 down to 6 shift one place down, and at i
    // = 5 (1800) the answer is 6; entry 6 still holds a copy of the old 1600 until the caller
    // overwrites it.
    if (newScore <= highScores[kScoreCount - 1].score) return -1;
    for (int i = kScoreCount - 2; i >= 0; --i) {
        if (newScore <= highScores[i].score) return i + 1;
        highScores[i + 1] = highScores[i];
    }
    // A score above every entry takes slot 0; entry 0 still holds its old value, which has already
    // been copied to 1.
    return 0;
}

float CPGameData::GetCarPrice(const CarConfig& c) const
{
    float price = 0;
    auto add = [&price](const auto& catalogue, const std::string& name) {
        if (name.empty()) return;
        // A name the catalogue lacks costs nothing.
        if (const auto* item = catalogue.Find(name)) price += static_cast<float>(item->price);
    };
    for (const std::string& weapon : c.weapons) add(weapons, weapon);
    for (const std::string& item : c.equipment) add(equipment, item);
    add(armour, c.armour);
    add(bumpers, c.bumper);
    add(engines, c.engine);
    add(mines, c.mine);
    if (!c.superWeapon.empty()) {
        // Price times count is computed in 64 bits and saturated to int: a price of 1000 with
        // count 3 adds 3000.
        if (const SuperWeaponInfo* item = superWeapons.Find(c.superWeapon))
            price += static_cast<float>(SaturateToInt(std::int64_t{item->price} * c.superWeaponCount));
    }
    return price;
}

bool CPGameData::CanUpgradeAny() const
{
    // Upgrading is over only when all three weapons are at level 4 or above and the super weapon
    // is "super3".
    const bool allAtTop = std::all_of(currentCar.upgradeLevels.begin(), currentCar.upgradeLevels.end(),
                                      [](std::int32_t level) { return level >= 4; });
    return !(allAtTop && currentCar.superWeapon == "super3");
}

bool CPGameData::CanUpgradeCurrentWeapon(std::int32_t slot) const
{
    // The caller passes -1 when the player has no weapon.
    if (slot < 0 || slot > 2) return false;  // no weapon to upgrade
    return !(currentCar.upgradeLevels[static_cast<std::size_t>(slot)] >= 4 && currentCar.superWeapon == "super3");
}

void CPGameData::UpgradeWeapon(std::int32_t slot)
{
    if (slot < 0 || slot > 2) return;
    const auto s = static_cast<std::size_t>(slot);
    std::int32_t& level = currentCar.upgradeLevels[s];
    if (level >= 4) {
        // A weapon at its top level upgrades the super weapon instead.
        std::string& super = currentCar.superWeapon;
        // Only "super" and "super2" advance; "super3" or any other name stays as it is, and no
        // message is sent.
        if (super != "super" && super != "super2") return;
        super = super == "super" ? "super2" : "super3";
        SendToMenu("mission_text2", GetText("nu"));
        return;
    }
    ++level;
    GetLog()->Write(kLogVerbose, "Weapon in slot %d upgraded to level %d\n", slot, level);
    struct Step {
        const char* from;
        const char* to;
        const char* textKey;
    };
    static const Step toLevel2[] = {
        {"hmgun", "hmgun2", "lgu"}, {"firethrower", "firethrower2", "pgu"}, {"ssrlauncher", "ssrlauncher2", "rlu"}};
    static const Step toLevel4[] = {
        {"hmgun2", "hmgun3", "lgu"}, {"firethrower2", "firethrower3", "pgu"}, {"ssrlauncher2", "ssrlauncher3", "rlu"}};
    // The weapon model changes only on reaching level 2 or 4: "hmgun" becomes "hmgun2" at level 2,
    // while the step to level 3 only raises the count.
    if (level != 2 && level != 4) return;
    std::string& weapon = currentCar.weapons[s];
    // A weapon named in neither table keeps its name and no message is sent, though the level
    // still rises.
    for (const Step& step : level == 2 ? toLevel2 : toLevel4) {
        if (weapon == step.from) {
            weapon = step.to;
            SendToMenu("mission_text2", GetText(step.textKey));
            break;
        }
    }
    // Match or not, the player takes its weapon again: the new model and
    // fire mode take effect.
    if (CPLevel* level = GetLevel(); level && level->player) level->player->SelectWeapon();
}
