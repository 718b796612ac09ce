// A part-animation file on arbitrary bytes, through the model loader as a
// model section's animation key would reach it; every part read is then
// played for a few long and short frames, looping and not.
#include <cstdint>
#include <filesystem>

#include "FuzzScratch.h"
#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "scene/CPModelLoader.h"
#include "scene/CPPartAnimation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    static const bool made = [] {
        std::filesystem::create_directories("Data/Animations");
        return true;
    }();
    (void)made;
    fuzz::WriteInput("Data/Animations/f.anm", data, size);
    CPModelLoader loader;
    {
        PartAnimationTable table(100);
        loader.LoadPartAnimations("f.anm", table);
        CPPtr<CPGameObject> target = new CPGameObject("part");
        bool loop = false;
        table.ForEach([&](const std::string&, CPPtr<CPPartAnimation>& animation) {
            animation->SetTarget(target.Get());
            animation->SetLoop(loop = !loop);
            animation->Start();
            for (float dt : {0.016f, 0.5f, 1e-7f, 1e9f, 0.016f}) {
                g_frameTime = dt;
                if (animation->IsRunning()) animation->Update();
            }
        });
    }
    g_frameTime = 0;
    CPManagedObject::CollectGarbage();
    return 0;
}
