// The animated mesh reader on arbitrary bytes, as the first and as a later
// animation file of one model description. No renderer: frames are read
// and checked but not baked.
#include <cstdint>
#include <filesystem>

#include "FuzzScratch.h"
#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "scene/CPAnimationCache.h"
#include "scene/CPModelLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    static const bool described = [] {
        std::filesystem::create_directories("Data/Meshes");
        const char text[] = "mesh = anim;run,a.msh;fire,b.msh;hit,a.msh\nscale = 2\n[walker]\nvertexeffect = fade 1\n";
        fuzz::WriteInput("Data/Meshes/m.rdf", reinterpret_cast<const std::uint8_t*>(text), sizeof text - 1);
        return true;
    }();
    (void)described;
    fuzz::WriteInput("Data/Meshes/a.msh", data, size);
    // The later file: the input's first half, so that the second reader
    // meets the same hierarchy cut short.
    fuzz::WriteInput("Data/Meshes/b.msh", data, size / 2);
    CPAnimationCache cache;
    CPModelLoader loader;
    {
        CPPtr<CPGameObject> model;
        loader.LoadModel(model, "m.rdf", 20);
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
