// A Data\Ai description on arbitrary bytes: attacks the text does not fill
// keep their unset values, and a second report frame comes only with a
// line long enough to hold one. Whether a line names an attack is judged on
// its first field as the data files are split (quoted spans joined, so
// mel"ee" is a melee line), not on the raw bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "AI/AI_Task.h"
#include "game/DataFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AI_AttackDesc melee1, melee2, fire;
    CPStringMap<std::string> sounds;
    AI_Task::ReadAIDescription(text, melee1, melee2, fire, sounds);
    bool hasMelee = false, hasFire = false;
    ForEachDataLine(text, [&](const std::string& line) {
        const DataFields fields(line, " ");
        const std::string& keyword = fields.Text(0);
        hasMelee = hasMelee || keyword == "melee";
        hasFire = hasFire || keyword == "fire";
    });
    for (const AI_AttackDesc* attack : {&melee1, &melee2, &fire}) {
        const bool mayBeSet = attack == &fire ? hasFire : hasMelee;
        if (!mayBeSet && (attack->firstReportFrame != -1 || attack->secondReportFrame != -1 || attack->damage != 0))
            std::abort();
    }
    // An attack keyword never becomes a sound key, but a second "fire" line does.
    if (sounds.Find("melee")) std::abort();
    return 0;
}
