// All fuzz targets in one program, linked once: each fuzz/<name>.cpp's
// entry point is compiled under the name VexmoorFuzz_<name>, and the
// program runs the target it is started as (fuzz_<name>, a link to it),
// so that libFuzzer's own runs of argv[0] stay on that target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define VEXMOOR_FUZZ_TARGET(name) extern "C" int VexmoorFuzz_##name(const std::uint8_t*, std::size_t);
#include "FuzzTargets.inc"
#undef VEXMOOR_FUZZ_TARGET

namespace {

struct FuzzTarget {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};

const FuzzTarget kTargets[] = {
#define VEXMOOR_FUZZ_TARGET(name) {"fuzz_" #name, VexmoorFuzz_##name},
#include "FuzzTargets.inc"
#undef VEXMOOR_FUZZ_TARGET
};

const FuzzTarget* s_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv)
{
    const char* program = (*argv)[0];
    if (const char* slash = std::strrchr(program, '/')) program = slash + 1;
    for (const FuzzTarget& target : kTargets)
        if (std::strcmp(program, target.name) == 0) s_target = &target;
    if (!s_target) {
        std::fprintf(stderr, "%s: start this program through the link named after a target:", program);
        for (const FuzzTarget& target : kTargets) std::fprintf(stderr, " %s", target.name);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return s_target->run(data, size);
}
