// A mission file on arbitrary bytes, against a level with four source
// points; every group list covers consecutive ranges.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/CPGameData.h"

namespace {

void CheckRanges(const std::vector<EnemyGroup>& groups)
{
    for (std::size_t i = 1; i < groups.size(); ++i)
        if (groups[i].low != groups[i - 1].high) std::abort();
    if (!groups.empty() && groups.front().low != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once and kept for the process: four named source points, 60 units out along each axis.
    static SourcePoints* const points = [] {
        auto* p = new SourcePoints();
        (*p)["north"] = plat::Vec3{0, 60, 0};
        (*p)["south"] = plat::Vec3{0, -60, 0};
        (*p)["east"] = plat::Vec3{60, 0, 0};
        (*p)["west"] = plat::Vec3{-60, 0, 0};
        return p;
    }();
    // Made once and reused, so each input is read into a game object that earlier inputs have
    // already filled.
    static CPGameData* const game = new CPGameData();
    game->ReadMissionInfo(std::string_view(reinterpret_cast<const char*>(data), size), points);
    for (const CheckPointInfo& record : game->missionRecords) {
        CheckRanges(record.enemyGroups);
        CheckRanges(record.bonusGroups);
    }
    // Each source's enemy groups must chain in the same way as the checkpoint records' groups.
    game->enemySources.ForEach([](const std::string&, std::vector<EnemySource>& sources) {
        for (const EnemySource& source : sources) CheckRanges(source.enemyGroups);
    });
    return 0;
}
