// The mission file: what each checkpoint spawns and drops, then after a
// "sources" line where enemies come from.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/CPLog.h"
#include "core/TruncToInt.h"
#include "files/StringUtils.h"
#include "files/CPFileReader.h"
#include "files/RecordFaults.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/DataFields.h"

namespace {

EnemyModelPreloader s_preloader = nullptr;

// Groups "name,count;name,count;...": consecutive ranges from 0, the
// running total kept wide so that large counts saturate instead of
// wrapping round.
std::vector<EnemyGroup> ReadGroups(const std::string& field, bool preload)
{
    std::vector<EnemyGroup> groups;
    const DataFields parts(field, ";");
    std::int64_t total = 0;
    for (std::size_t i = 0; i < parts.Count(); ++i) {
        const DataFields group(parts.Text(i), ",");
        EnemyGroup g;
        g.name = group.Text(0);
        if (preload) PreloadEnemyModel(g.name);
        g.low = SaturateToInt(total);
        total += group.Int(1);
        g.high = SaturateToInt(total);
        groups.push_back(std::move(g));
    }
    return groups;
}

// The level's named source points, once a level provides them; without a
// level there are none.
const SourcePoints* LevelSourcePoints()
{
    CPLevel* level = GetLevel();
    return level ? &level->sourcePoints : nullptr;
}

}  // namespace

bool PreloadEnemyModel(const std::string& kind)
{
    return s_preloader ? s_preloader(kind) : false;
}

void SetEnemyModelPreloader(EnemyModelPreloader preloader)
{
    s_preloader = preloader;
}

void CPGameData::LoadMissionInfo(const std::string& name)
{
    LoadMissionInfo(name, LevelSourcePoints());
}

void CPGameData::LoadMissionInfo(const std::string& name, const SourcePoints* points)
{
    missionRecords.clear();
    const std::string path = "Data\\Levels\\" + name;
    const std::string shown = "Data\\Levels\\" + NameForMessage(name);
    CPFileReader reader(path, false);
    if (FAILED(reader.Load())) {
        GetLog()->Write(kLogWarning, "%s could not be read: the mission has no checkpoints and no enemies\n",
                        shown.c_str());
        // The old sources belong to another mission, maybe another level.
        enemySources.Clear();
        return;
    }
    RecordFaults faults(shown);
    ReadMissionInfo(reader.GetText(), points, &faults);
    if (missionRecords.empty()) LogNoRecords(shown);
    else faults.Report();
}

void CPGameData::ReadMissionInfo(std::string_view text, const SourcePoints* points, RecordFaults* faults)
{
    missionRecords.clear();
    enemySources.Clear();
    bool inSources = false;
    // Groups "name,count;...": every count a number.
    auto groupsRead = [](const std::string& field) {
        const DataFields parts(field, ";");
        for (std::size_t i = 0; i < parts.Count(); ++i)
            if (!DataFields(parts.Text(i), ",").Reads(2, {1})) return false;
        return true;
    };
    ForEachDataLine(text, [&](const std::string& line) {
        if (!inSources && line == "sources") {
            inSources = true;
            return;
        }
        const DataFields f(line, " ");
        if (faults) {
            faults->Add(inSources ? f.Reads(5, {1, 2, 3}) && groupsRead(f.Text(4))
                                  : f.Reads(6, {0, 1, 2, 3, 5}) && groupsRead(f.Text(4)) && groupsRead(f.Text(6)),
                        line);
        }
        if (!inSources) {
            CheckPointInfo record;
            record.value = f.Float(0);
            record.number1 = f.Int(1);
            record.number2 = f.Int(2);
            record.number3 = f.Int(3);
            record.enemyGroups = ReadGroups(f.Text(4), true);
            record.bonusChance = f.Int(5);
            record.bonusGroups = ReadGroups(f.Text(6), false);
            missionRecords.push_back(std::move(record));
            return;
        }
        // A source needs a point of the level to stand at; without one it
        // is left out rather than put somewhere made up.
        const plat::Vec3* position = points ? points->Find(f.Text(0)) : nullptr;
        if (!position) return;
        EnemySource source;
        source.position = *position;
        source.kind = f.Text(2) != "0";
        source.enemyGroups = ReadGroups(f.Text(4), true);
        enemySources[f.Text(1)].push_back(std::move(source));
    });
}
