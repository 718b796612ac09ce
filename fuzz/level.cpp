// The .lvl reader and the placement of its records on arbitrary bytes,
// through CPLevel::Load as the game reaches it. No models exist, so every
// model record takes the loader's failure path; kinds, groups, checkpoints
// and source points are still parsed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzScratch.h"
#include "core/CPManagedObject.h"
#include "game/CPLevel.h"
#include "game/LevelFile.h"

namespace {

// Loading works in proportion to the level's area (a tile per 10 x 10
// cell, eight rays per cell of the AI's 2 x 2 grid): the largest level the
// reader takes, 1,000 units a side, loads for seconds under the sanitizers
// (15 on a busy machine, past the 10 the test command allows an input).
// Half sizes the reader would take are brought down to this one, which
// still gives a grid of cells and fog along every edge; sizes it refuses
// pass unchanged.
constexpr float kLargestHalfSize = 25.0f;

void ShrinkHalfSizes(std::vector<std::uint8_t>& file)
{
    // The half width and height follow the header's two unused floats.
    for (const std::size_t at : {std::size_t{8}, std::size_t{12}}) {
        float half;
        if (at + sizeof half > file.size()) break;
        std::memcpy(&half, file.data() + at, sizeof half);
        if (half > kLargestHalfSize && half <= kMaxLevelHalfSize)
            std::memcpy(file.data() + at, &kLargestHalfSize, sizeof half);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    static const bool made = [] {
        std::filesystem::create_directories("Data/Levels");
        return true;
    }();
    (void)made;
    std::vector<std::uint8_t> file(data, data + size);
    ShrinkHalfSizes(file);
    fuzz::WriteInput("Data/Levels/f.lvl", file.data(), file.size());
    {
        CPLevel level;
        level.Load("f");
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
