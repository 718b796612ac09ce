// The .lvl reader and the placement of its records on arbitrary bytes,
// through CPLevel::Load as the game reaches it. No models exist, so every
// model record takes the loader's failure path; kinds, groups, checkpoints
// and source points are still parsed.
#include <cstdint>

#include "FuzzScratch.h"
#include "core/CPManagedObject.h"
#include "game/CPLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    static const bool made = [] {
        std::filesystem::create_directories("Data/Levels");
        return true;
    }();
    (void)made;
    fuzz::WriteInput("Data/Levels/f.lvl", data, size);
    {
        CPLevel level;
        level.Load("f");
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
